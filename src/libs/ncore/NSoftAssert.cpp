#include "NSoftAssert.h"

#include <QDebug>
#include <QString>

namespace {

// The log names the source by its path below the source root and without suffix, so
// the line reads the same whatever folder the build ran in.
QString sourcePath(const char* file) {
    QString path = QString::fromUtf8(file);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype src = path.lastIndexOf(QLatin1String("/src/"));
    if (src >= 0) path = path.mid(src + 1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash) path.truncate(dot);
    return path;
}

}  // namespace

void nSoftAssertionFailed(const char* condition, const char* function, const char* file, int line) {
    qDebug().noquote() << "soft assertion: \"" << condition << "\" failed in function: " << function
                       << "\n in file: " << sourcePath(file) << "\n line: " << line << "\n";
}
