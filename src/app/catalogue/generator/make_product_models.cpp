// Regenerates the catalogue's product table and models:
//   build/bin/make_product_models src/app/catalogue/res

#include <QCoreApplication>
#include <cstdio>

#include "product_models_writer.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_product_models <resource folder>\n");
        return 2;
    }
    QString error;
    if (!catalogue::write_product_models(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
