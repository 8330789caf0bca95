#include <gtest/gtest.h>
#include <nbasicwidgets.h>
#include <nstylesheets.h>
#include <nverifystylesheetwidget.h>

#include <QApplication>
#include <QDialog>
#include <QTextEdit>
#include <QTimer>

#include "test_support.h"

namespace {

// Answers the next error dialog through its button and keeps its title and text.
struct DialogAnswer {
    DialogAnswer() {
        QTimer::singleShot(0, [this] { answer(); });
    }
    void answer() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this] { answer(); });
            return;
        }
        title = dialog->windowTitle();
        if (auto* edit = dialog->findChild<QTextEdit*>()) text = edit->toPlainText();
        for (NPushButton* button : dialog->findChildren<NPushButton*>())
            if (button->text() == QStringLiteral("OK, I will fix it.")) button->click();
        shown = true;
    }
    bool shown = false;
    QString title;
    QString text;
};

class StyleSheetVerification : public ::testing::Test {
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }
    TestResources resources{"styles.rcc"};
};

}  // namespace

TEST_F(StyleSheetVerification, ProbeWithoutARule) {
    qApp->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    NVerifyStyleSheetWidget probe;
    EXPECT_EQ(probe.objectName(), QStringLiteral("NVerifyStyleSheetWidget"));
    EXPECT_EQ(probe.polishedErrorLine(), -1);
    EXPECT_FALSE(probe.hasStyleName(QStringLiteral("vantor")));
    EXPECT_TRUE(probe.hasStyleName(QString()));
}

TEST_F(StyleSheetVerification, ASheetThatParsedChangesNothing) {
    QString sheet = QStringLiteral("QLabel { color: red; }\n\nQPushButton { color: blue; }\n");
    NStyleSheets::appendStylesheetCheck(sheet, QStringLiteral("Dark"));
    qApp->setStyleSheet(sheet);
    EXPECT_TRUE(NStyleSheets::verifyStylesheetApplied(sheet, QStringLiteral("Dark")));
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(StyleSheetVerification, AFailureWithoutEmptyLinesShowsTheWholeSheet) {
    const QStringList lines{
        QStringLiteral("QLabel { color: red; }"), QStringLiteral("QPushButton { color: blue; "),
        QStringLiteral("QWidget#NVerifyStyleSheetWidget {qProperty-stylename: \"Dark\";}")};
    const QString sheet = lines.join(QLatin1Char('\n'));
    qApp->setStyleSheet(sheet);
    DialogAnswer dialog;
    EXPECT_FALSE(NStyleSheets::verifyStylesheetApplied(sheet, QStringLiteral("Dark")));
    ASSERT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.title, QStringLiteral("Error in stylesheet"));
    const int removed = NStyleSheets::getRemovedLineCount(3);
    EXPECT_TRUE(dialog.text.startsWith(
        QStringLiteral("An error has occured between line %1 and line %2 in the stylesheet.")
            .arg(removed)
            .arg(3 + removed)))
        << dialog.text.toStdString();
    int from = 0;
    for (const QString& line : lines) {
        const int at = int(dialog.text.indexOf(line, from));
        EXPECT_GE(at, 0) << line.toStdString();
        from = at;
    }
}

TEST_F(StyleSheetVerification, EmptyLinesNarrowTheStretch) {
    // Lines 1 and 3 are empty (3 holds a carriage return only); the fault lies after line 3.
    const QString sheet = QStringLiteral(
        "QLabel { color: red; }\n\nQLabel { color: green; }\n\r\nQPushButton { color: blue; \n\nQLabel { "
        "}\n");
    qApp->setStyleSheet(sheet);
    DialogAnswer dialog;
    EXPECT_FALSE(NStyleSheets::verifyStylesheetApplied(sheet, QStringLiteral("Dark")));
    ASSERT_TRUE(dialog.shown);
    const int removed = NStyleSheets::getRemovedLineCount(8);
    EXPECT_TRUE(dialog.text.startsWith(
        QStringLiteral("An error has occured between line %1 and line %2 in the stylesheet.")
            .arg(3 + removed)
            .arg(5 + removed)))
        << dialog.text.toStdString();
    // The carriage-return line became a marker and is shown; the earlier lines are not.
    EXPECT_TRUE(dialog.text.contains(QStringLiteral("{qProperty-errorLine: 3;}")));
    EXPECT_TRUE(dialog.text.contains(QStringLiteral("QPushButton { color: blue;")));
    EXPECT_FALSE(dialog.text.contains(QStringLiteral("color: green")));
}
