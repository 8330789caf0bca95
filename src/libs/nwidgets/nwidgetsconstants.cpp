#include "nwidgetsconstants.h"

#include <QRegularExpression>

namespace nwidgets {

namespace {
// The character class holds a real carriage return and a real line feed.
const QRegularExpression commentPattern(QStringLiteral("/\\*(.|[\r\n])*?\\*/"));
ColorPalette palette;
}  // namespace

ColorPalette& lastColorPalette() {
    return palette;
}

const QRegularExpression& blockCommentPattern() {
    return commentPattern;
}

}  // namespace nwidgets
