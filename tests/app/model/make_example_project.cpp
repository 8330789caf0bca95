// Writes the example project kept in examples/ with the program's own writer.

#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "model/project_file.h"
#include "model/scene.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_project <out.vuo>\n");
        return 2;
    }
    scene s;
    s.set_step_flags(3);
    s.visible_width = 24.0f;
    s.visible_height = 15.0f;
    s.x_offset = -2.0f;
    s.y_offset = -2.0f;
    s.building.wall_height = 2.6f;
    s.building.the_roof.type = 0;
    s.render.quality = 5.0f;
    s.render.result_type = 1;
    if (!project_file::write(QString::fromLocal8Bit(argv[1]), &s)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
