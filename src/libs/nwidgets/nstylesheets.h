#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>

#include "nwidgets_export.h"

// Turns a themed style-sheet text (a JSON colour palette, the marker line, then Qt style-sheet
// rules that use the palette's variables) into the application style sheet, applies it, and
// keeps the user's colour theme.
class NWIDGETS_EXPORT NStyleSheets {
    Q_DECLARE_TR_FUNCTIONS(NStyleSheets)

public:
    NStyleSheets() = delete;

    // The finished sheet: variables of `theme` substituted, font-size header in front. An empty
    // `text` reads the default resource; the result is empty when that can't be read.
    static QString parseFullStyleSheet(const QString& theme, QString text);
    // Parses the default resource once per theme of its palette (for the log and the icon theme).
    // Malformed palette JSON reaches the caller as the JSON library's exception.
    static void parseAllStyleSheets();
    // Parses and applies to the application; false (and nothing applied) when a non-empty
    // theme produced no sheet.
    static bool parseStyleSheetAndSetAsAppRoot(const QString& theme, const QString& text, bool fontsChange);
    static bool updateColorTheme(bool fontsChange);

    static QString colorThemeFromSettings();
    // (translated label, theme name) of every selectable theme, in menu order.
    static QList<QPair<QString, QString>> colorThemeList();
    // Stores the theme ("ui"/"colortheme") and the style sheet that goes with it ("ui"/"stylesheet":
    // the light sheet for "Light", the dark one otherwise).
    static void updateColorThemeSettings(const QString& theme);

    // Appends the rule that names the sheet to the hidden verification widget.
    static void appendStylesheetCheck(QString& styleSheet, const QString& styleName);
    // Lines of the default resource minus `lineCount`.
    static int getRemovedLineCount(int lineCount);
    // True when the application's sheet set the verification widget's name to `styleName`.
    // Otherwise finds the stretch of `styleSheet` that failed to parse with line markers,
    // shows it (showStylesheetError) and returns false; the last partial sheet stays applied.
    static bool verifyStylesheetApplied(const QString& styleSheet, const QString& styleName);
    // A modal dialog with the lines from lastGoodLine up to failingLine, numbered as in the
    // default resource (plus removedLines).
    static void showStylesheetError(int failingLine, int lastGoodLine, int removedLines,
                                    const QStringList& lines);

    static const QString defaultStyleSheetPath;  // ":/res/vantor.style"
    static const QString paletteMarker;          // "// BEGIN STYLESHEET SECTION"
    static const QString fontSizeHeaderPrefix;   // "QWidget{font-size    :"

private:
    static void applyStyleSheetToApplication(const QString& styleSheet, bool fontsChange);
};
