/*
 * Checks the frame's size hint and disabled hatch, the flip label's size, painting, state and
 * stored open flag, and the editable label's double-click editing. The painting tests grab a
 * widget into an image and probe single pixels, so they depend on exact geometry and need no
 * visible window. The tests driven by mouse clicks show a window first and wait for its exposure.
 * The helpers leave their changes on the widget they are given: a font in one case, a style sheet
 * in the other.
 */
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "nfontmetrics.h"
#include "nframe.h"
#include "test_support.h"

namespace {

TEST(Frame, SizeHintGrowsBySixEachWay) {
    NFrame frame;
    QWidget plain;
    EXPECT_EQ(frame.sizeHint(), plain.sizeHint() + QSize(6, 6));
}

// The hatch grey, allowing for the antialiased edges of the strokes.
bool isHatch(const QColor& c) {
    // Each channel may lie between 107 and 131, so a blended stroke edge still counts while the
    // plain background should not.
    return std::abs(c.red() - 119) <= 12 && std::abs(c.green() - 119) <= 12 && std::abs(c.blue() - 119) <= 12;
}

// Columns of the top row painted in the hatch grey.
QList<int> greyColumns(NFrame& frame) {
    const QImage image = frame.grab().toImage();
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (isHatch(image.pixelColor(x, 0))) columns << x;
    return columns;
}

TEST(Frame, DisabledFrameIsHatchedAtItsLeftEnd) {
    NFrame frame;
    frame.resize(120, 40);
    // The enabled frame is the baseline: grey found later can then only come from disabling it.
    EXPECT_TRUE(greyColumns(frame).isEmpty());

    frame.setEnabled(false);
    const QImage image = frame.grab().toImage();
    // Six strokes start on the top edge at x = 12, 21, ..., 57 and fall to the left.
    for (int x = 12; x <= 57; x += 9) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(isHatch(image.pixelColor(x, 0))) << image.pixelColor(x, 0).name().toStdString();
        // The slant is checked 19 rows down, where the stroke starting at x = 12 must have reached
        // x = 8.
        EXPECT_TRUE(isHatch(image.pixelColor(x - 4, 19)));
    }
    // Column 16 lies in the gap between the strokes at 12 and 21, so a solid grey fill would fail
    // here.
    EXPECT_FALSE(isHatch(image.pixelColor(16, 0)));
    for (int x = 64; x < 120; ++x) EXPECT_FALSE(isHatch(image.pixelColor(x, 0))) << x;
}

// A font whose line height is `height` pixels, when the machine has one.
bool fontWithHeight(QWidget& widget, int height) {
    // The first matching size from 4 to 19 stays set on the widget, and the caller measures with
    // it. When none matches, size 19 remains.
    for (int px = 4; px < 20; ++px) {
        QFont font = widget.font();
        font.setPixelSize(px);
        widget.setFont(font);
        if (NFontMetrics(&widget).height() == height) return true;
    }
    return false;
}

TEST(FlipLabel, HeightWithAndWithoutArrow) {
    NFlipLabel label(QStringLiteral("ab"), false);
    if (!fontWithHeight(label, 9)) GTEST_SKIP() << "no font of line height 9";
    EXPECT_EQ(label.sizeHint().height(), 11);
    label.setArrowVisible(false);
    EXPECT_EQ(label.sizeHint().height(), 9);
}

// The leftmost column holding dark text pixels.
int firstTextColumn(NFlipLabel& label) {
    // Black on white keeps the threshold of 160 clear of the background. Faint antialiased edges
    // above it are passed over.
    label.setStyleSheet(QStringLiteral("NFlipLabel { background: white; color: black; }"));
    const QImage image = label.grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 160) return x;
    return -1;
}

TEST(FlipLabel, TextMovesLeftWhenTheArrowHides) {
    // Without the icon bundle the arrow paints nothing; only the text is dark.
    NFlipLabel label(QStringLiteral("MMM"), false);
    label.setAutoFillBackground(true);
    label.resize(60, 20);
    const int withArrow = firstTextColumn(label);
    label.setArrowVisible(false);
    const int without = firstTextColumn(label);
    // A label without dark pixels gives -1, and 10 - (-1) would also make 11, so this must hold
    // before the difference means anything.
    ASSERT_GE(without, 0);
    EXPECT_EQ(withArrow - without, 11);
    EXPECT_LE(without, 3);
}

TEST(FlipLabel, ArrowIsPaintedAtTheLeft) {
    TestResources icons{"icons.rcc"};
    NFlipLabel label(QStringLiteral("MMM"), false);
    label.setStyleSheet(QStringLiteral("NFlipLabel { background: white; color: black; }"));
    label.setAutoFillBackground(true);
    label.resize(60, 20);
    EXPECT_NE(label.grab().toImage().pixelColor(4, 8), QColor(Qt::white));
    label.setOpen(true);
    EXPECT_NE(label.grab().toImage().pixelColor(4, 7), QColor(Qt::white));
    label.setArrowVisible(false);
    EXPECT_EQ(label.grab().toImage().pixelColor(0, 4), QColor(Qt::white));
}

TEST(FlipLabel, PressEmitsClickedWithoutToggling) {
    NFlipLabel label(QStringLiteral("Section"), false);
    label.resize(100, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &NFlipLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // The click only reports; whoever listens decides whether to call setOpen, as the gallery's
    // basics page does.
    EXPECT_FALSE(label.isOpen());
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(FlipLabel, DynamicPropertiesFollowTheState) {
    NFlipLabel label(QStringLiteral("Section"), true);
    EXPECT_EQ(label.objectName(), QStringLiteral("NFlipLabel"));
    EXPECT_EQ(label.property("hover"), QVariant(false));
    EXPECT_EQ(label.property("open"), QVariant(true));
    EXPECT_EQ(label.property("disabled"), QVariant(false));
    label.setOpen(false);
    EXPECT_EQ(label.property("open"), QVariant(false));
    label.setDisabled(true);
    EXPECT_EQ(label.property("disabled"), QVariant(true));
    EXPECT_FALSE(label.isEnabled());
    // The label is still disabled here, so hover has to follow the pointer in that state too.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.property("hover"), QVariant(true));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.property("hover"), QVariant(false));
}

TEST(FlipLabel, StoredStateWinsAndIsWrittenBack) {
    const QString key = QStringLiteral("flipLabelTestOpen");
    // The stored value is the opposite of the constructor's default of false, so an open label
    // proves that the store was read.
    NSettings(QString()).setValue(key, true);
    {
        NFlipLabel label(QStringLiteral("Section"), key, false);
        EXPECT_TRUE(label.isOpen());
        EXPECT_EQ(label.property("open"), QVariant(true));
        label.setOpen(false);
    }
    EXPECT_EQ(NSettings(QString()).value(key), QVariant(false));
    // Without this the key would outlive the test in the settings.
    NSettings(QString()).removeKey(key);
}

TEST(EditableLabel, DoubleClickEditsOnlyWhenEditable) {
    QWidget window;
    auto* label = new NEditableLabel(QStringLiteral("Room 1"), &window);
    label->resize(120, 24);
    window.resize(200, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    label->setEditable(false);
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(label->currentIndex(), 0);

    label->setEditable(true);
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(label->currentIndex(), 1);
    EXPECT_EQ(label->lineEdit()->selectedText(), QStringLiteral("Room 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->lineEdit()->hasFocus(); }));

    QSignalSpy finished(label, &NEditableLabel::editingFinished);
    // Opening the editor selects the whole text, so typing at once would replace "Room 1" with
    // "b". End drops the selection first.
    QTest::keyClick(label->lineEdit(), Qt::Key_End);
    QTest::keyClicks(label->lineEdit(), QStringLiteral("b"));
    QTest::keyClick(label->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(label->currentIndex(), 0);
    EXPECT_EQ(label->label()->text(), QStringLiteral("Room 1b"));
    // A line edit can finish on Return and again on losing focus. Running the pending events first
    // lets a second signal show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

}  // namespace
