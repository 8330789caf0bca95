#include "nstylesheets.h"

#include <NSettings.h>

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>
#include <nlohmann/json.hpp>

#include "globaleventfilter.h"
#include "iconcolortheme.h"
#include "nbasicwidgets.h"
#include "nfontmetrics.h"
#include "nhyperlinkstyler.h"
#include "nverifystylesheetwidget.h"
#include "nwidgetsconstants.h"
#include "stylesheetchangeprogress.h"

const QString NStyleSheets::defaultStyleSheetPath = QStringLiteral(":/res/vantor.style");
const QString NStyleSheets::paletteMarker = QStringLiteral("// BEGIN STYLESHEET SECTION");
const QString NStyleSheets::fontSizeHeaderPrefix = QStringLiteral("QWidget{font-size    :");

namespace {

const QString darkIconTheme = QStringLiteral(":res/icon_themes/dark_theme.json");
const QString lightIconTheme = QStringLiteral(":res/icon_themes/light_theme.json");
const QString uiGroup = QStringLiteral("ui");
const QString colorThemeKey = QStringLiteral("colortheme");

// True until the first sheet of the process has been applied.
bool firstApplication = true;

bool readResource(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

QString withoutBlockComments(QString text) {
    text.remove(nwidgets::blockCommentPattern());
    return text;
}

// Reads the palette section into `palette`; on an error the themes read before it stay.
void readPalette(const QString& section, nwidgets::ColorPalette& palette) {
    palette.clear();
    const QString cleaned = withoutBlockComments(section.simplified()).simplified();
    try {
        const nlohmann::json doc = nlohmann::json::parse(cleaned.toUtf8().toStdString());
        const auto themes = doc.get<std::map<std::string, nlohmann::json>>();
        for (const auto& [name, variables] : themes)
            palette[name] = variables.get<std::map<std::string, std::string>>();
    } catch (const nlohmann::json::exception& e) {
        qCritical().noquote() << QStringLiteral("Error in JSON Color Palette in stylesheet: ") +
                                     QString::fromUtf8(e.what());
    }
}

bool continuesName(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// Replaces every occurrence of `name` that isn't the start of a longer name.
void substitute(QString& text, const QString& name, const QString& value) {
    qsizetype pos = 0;
    while ((pos = text.indexOf(name, pos)) >= 0) {
        const qsizetype end = pos + name.size();
        if (end < text.size() && continuesName(text.at(end))) {
            pos = end;
            continue;
        }
        text.replace(pos, name.size(), value);
        pos += value.size();
    }
}

int headerFontSize() {
    int size = NFontMetrics::getVantorFontSizeSetting();
    if (size <= 0) size = NFontMetrics::getApplicationFontSize();
    return NFontMetrics::adjustFontSize(size);
}

}  // namespace

QString NStyleSheets::parseFullStyleSheet(const QString& theme, QString text) {
    if (text.isEmpty()) {
        if (!readResource(defaultStyleSheetPath, text)) return QString();
        const qsizetype p = text.indexOf(QLatin1String(".svg"));
        if (p >= 0) {
            const qsizetype from = std::max<qsizetype>(0, p - 70);
            const qsizetype to = std::min<qsizetype>(text.size(), p + 30);
            qCritical().noquote() << QStringLiteral(
                                         "StyleSheet has plain .svg file rather than .nsvg here ") +
                                         text.mid(from, to - from);
        }
    }

    IconColorTheme::instance().loadThemeFile(
        theme.toLower().contains(QLatin1String("dark")) ? darkIconTheme : lightIconTheme);

    const qsizetype marker = text.indexOf(paletteMarker);
    if (marker >= 0) {
        nwidgets::ColorPalette& palette = nwidgets::lastColorPalette();
        readPalette(text.left(marker), palette);
        text = text.mid(marker + paletteMarker.size());

        const auto found = palette.find(theme.toUtf8().toStdString());
        if (found != palette.end()) {
            for (const auto& [name, value] : found->second) {
                // An empty name would match everywhere and never advance.
                if (name.empty()) continue;
                substitute(text, QString::fromStdString(name), QString::fromStdString(value));
            }
        }
    }

    // A sheet parsed before gets its header replaced rather than a second one stacked on it.
    if (text.startsWith(fontSizeHeaderPrefix)) {
        QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
        lines.removeFirst();
        text = lines.join(QLatin1Char('\n'));
    }

    return QStringLiteral("QWidget{font-size    : %1pt; } \n").arg(headerFontSize()) + text;
}

void NStyleSheets::parseAllStyleSheets() {
    QString text;
    if (!readResource(defaultStyleSheetPath, text)) {
        qCritical() << "Could not load stylesheet";
        return;
    }
    text = withoutBlockComments(text);
    const qsizetype marker = text.indexOf(paletteMarker);
    const QString section = marker >= 0 ? text.left(marker) : text;
    const nlohmann::json doc = nlohmann::json::parse(section.toUtf8().toStdString());
    if (doc.is_null()) return;
    const auto themes = doc.get<std::map<std::string, nlohmann::json>>();
    for (const auto& entry : themes) parseFullStyleSheet(QString::fromStdString(entry.first), text);
}

bool NStyleSheets::parseStyleSheetAndSetAsAppRoot(const QString& theme, const QString& text,
                                                  bool fontsChange) {
    const QString sheet = parseFullStyleSheet(theme, text);
    if (sheet.isEmpty() && !theme.isEmpty()) return false;
    applyStyleSheetToApplication(sheet, fontsChange);
    return true;
}

bool NStyleSheets::updateColorTheme(bool fontsChange) {
    return parseStyleSheetAndSetAsAppRoot(colorThemeFromSettings(), QString(), fontsChange);
}

QString NStyleSheets::colorThemeFromSettings() {
    return NSettings(uiGroup).value(colorThemeKey, QStringLiteral("Dark")).toString();
}

QList<QPair<QString, QString>> NStyleSheets::colorThemeList() {
    return {
        {tr("Dark"), QStringLiteral("Dark")},
        {tr("Light"), QStringLiteral("Light")},
    };
}

void NStyleSheets::updateColorThemeSettings(const QString& theme) {
    NSettings ui(uiGroup);
    ui.setValue(colorThemeKey, theme, QString());
    // The icon cache and the application style tell the theme by the style sheet they would load.
    ui.setValue(QStringLiteral("stylesheet"),
                theme == QLatin1String("Light") ? QStringLiteral(":/res/vantor_light.style")
                                                : QStringLiteral(":/res/vantor.style"),
                QString());
}

void NStyleSheets::appendStylesheetCheck(QString& styleSheet, const QString& styleName) {
    styleSheet +=
        QStringLiteral("QWidget#NVerifyStyleSheetWidget {qProperty-stylename: \"%1\";}").arg(styleName);
}

int NStyleSheets::getRemovedLineCount(int lineCount) {
    QString text;
    readResource(defaultStyleSheetPath, text);
    return int(text.split(QLatin1Char('\n'), Qt::KeepEmptyParts).size()) - lineCount;
}

bool NStyleSheets::verifyStylesheetApplied(const QString& styleSheet, const QString& styleName) {
    NVerifyStyleSheetWidget probe;
    if (probe.hasStyleName(styleName)) return true;
    QStringList lines = styleSheet.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    const int n = int(lines.size());
    int lastGood = 0;
    int i = 0;
    for (; i < n; ++i) {
        lines[i].remove(QLatin1Char('\r'));
        if (!lines[i].isEmpty()) continue;
        lines[i] = QStringLiteral("QWidget#NVerifyStyleSheetWidget {qProperty-errorLine: %1;} ").arg(i);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            app->setStyleSheet(lines.mid(0, i + 1).join(QString()));
        if (probe.polishedErrorLine() != i) break;
        lastGood = i;
    }
    showStylesheetError(i, lastGood, getRemovedLineCount(n), lines);
    return false;
}

void NStyleSheets::showStylesheetError(int failingLine, int lastGoodLine, int removedLines,
                                       const QStringList& lines) {
    QDialog dialog(nullptr, Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(QStringLiteral("Error in stylesheet"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QTextEdit(&dialog);
    text->setText(QStringLiteral("An error has occured between line %1 and line %2 in the stylesheet.\n\n")
                      .arg(lastGoodLine + removedLines)
                      .arg(failingLine + removedLines));
    for (int line = qMax(0, lastGoodLine); line < failingLine && line < lines.size(); ++line)
        text->append(lines.at(line));
    layout->addWidget(text);
    auto* ok = new NPushButton(QStringLiteral("OK, I will fix it."), &dialog);
    layout->addWidget(ok);
    QObject::connect(ok, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
}

void NStyleSheets::applyStyleSheetToApplication(const QString& styleSheet, bool fontsChange) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        qWarning() << "NStyleSheets: no application to apply the style sheet to";
        return;
    }
    GlobalEventFilter* filter = GlobalEventFilter::instance();
    std::unique_ptr<StyleSheetChangeProgress> progress;
    // The start-up's own sheet comes before any window: no progress window for it.
    if (!firstApplication) {
        progress = std::make_unique<StyleSheetChangeProgress>(styleSheet);
        if (filter) filter->setStyleChangeMode(true, !fontsChange);
    }
    firstApplication = false;

    app->setStyleSheet(styleSheet);

    if (filter) filter->setStyleChangeMode(false, false);
    NHyperLinkStyler::updateApplicationPalette();
}
