#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "nlabel.h"

namespace {

struct ClickSpies {
    explicit ClickSpies(NLabel* label)
        : click(label, &NLabel::click), right(label, &NLabel::rightClick), dbl(label, &NLabel::doubleClick) {}
    QSignalSpy click;
    QSignalSpy right;
    QSignalSpy dbl;
};

TEST(Label, NewLabelIsInertAndReportsClicks) {
    NLabel label("some text");
    label.resize(200, 30);
    label.show();
    EXPECT_EQ(label.textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_FALSE(label.elideMode());
    EXPECT_FALSE(label.customWordWrap());

    ClickSpies spies(&label);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(spies.click.count(), 1);
    EXPECT_EQ(spies.right.count(), 0);

    QTest::mousePress(&label, Qt::RightButton);
    EXPECT_EQ(spies.right.count(), 1);
    QTest::mouseRelease(&label, Qt::RightButton);
    EXPECT_EQ(spies.click.count(), 1);

    QTest::mouseDClick(&label, Qt::LeftButton);
    EXPECT_EQ(spies.dbl.count(), 1);
    EXPECT_FALSE(label.hasSelectedText());
}

TEST(Label, LinksAccessibleLabelStillClicksButIgnoresRightPress) {
    NLabel label("<a href=\"x\">link</a>");
    label.setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label.resize(200, 30);
    label.show();
    ClickSpies spies(&label);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(spies.click.count(), 1);
    QTest::mousePress(&label, Qt::RightButton);
    EXPECT_EQ(spies.right.count(), 0);
}

TEST(Label, BoldAndItalic) {
    std::unique_ptr<NLabel> bold(NLabel::makeBold("Title"));
    EXPECT_EQ(bold->text(), "Title");
    EXPECT_EQ(bold->font().weight(), 700);
    EXPECT_EQ(bold->parent(), nullptr);

    NLabel label("x");
    label.setBold(true);
    EXPECT_EQ(label.font().weight(), 700);
    label.setBold(false);
    EXPECT_EQ(label.font().weight(), 400);
    label.setItalic(true);
    EXPECT_EQ(label.font().style(), QFont::StyleItalic);
    label.setItalic(false);
    EXPECT_EQ(label.font().style(), QFont::StyleNormal);
}

QImage render(QWidget& w) {
    return w.grab().toImage();
}

TEST(Label, ElideModePaintsLikeQLabelWhenTextFits) {
    const QString text = "Short";
    NLabel label(text);
    QLabel plain(text);
    for (QLabel* l : {static_cast<QLabel*>(&label), &plain}) l->resize(300, 30);
    label.setElideMode(true);
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(render(label), render(plain));

    label.setElideMode(false);
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

TEST(Label, NarrowElidingLabelCutsTextAndShowsItAsToolTip) {
    const QString text = "A rather long text that cannot fit into a narrow label";
    NLabel label(text);
    QLabel plain(text);
    label.setElideMode(true);
    label.resize(60, 30);
    plain.resize(60, 30);
    label.show();
    EXPECT_NE(render(label), render(plain));

    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &tip);
    EXPECT_EQ(QToolTip::text(), text);
    QToolTip::hideText();
}

TEST(Label, ElideModeWithWordWrapSwitchesCustomWrapOn) {
    NLabel label("text");
    label.setWordWrap(true);
    label.setElideMode(true);
    EXPECT_TRUE(label.customWordWrap());
    EXPECT_EQ(label.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

TEST(Label, CustomWordWrapWidthHint) {
    NLabel short9("abcdefghi");
    short9.enableCustomWordWrap(true);
    const int advance = QFontMetrics(short9.font()).horizontalAdvance("abcdefghi");
    EXPECT_EQ(short9.sizeHint().width(), std::min(25, advance));

    NLabel tiny("ii");
    tiny.enableCustomWordWrap(true);
    EXPECT_EQ(tiny.sizeHint().width(), QFontMetrics(tiny.font()).horizontalAdvance("ii"));

    NLabel ten("abcdefghij");
    ten.enableCustomWordWrap(true);
    EXPECT_EQ(ten.sizeHint().width(), 25);
    EXPECT_EQ(ten.minimumSizeHint(), ten.sizeHint());

    ten.enableCustomWordWrap(false);
    EXPECT_EQ(ten.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(ten.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_FALSE(ten.wordWrap());
}

TEST(Label, WrappingHeightIgnoresRequestedWidth) {
    NWordWrapLabel label("Several words that would wrap in a narrow label, but are measured wide.");
    EXPECT_TRUE(label.customWordWrap());
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.heightForWidth(50), label.heightForWidth(500));
}

TEST(Label, WrappingHeightHintIsCappedAt1000) {
    QStringList words;
    for (int i = 0; i < 400; ++i) words << "word";
    NWordWrapLabel label(words.join(' '));
    label.resize(40, 20);
    EXPECT_EQ(label.sizeHint().height(), 1000);
}

TEST(Label, ResizeSetsMinimumHeightFromHint) {
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    auto* label = new NWordWrapLabel("one two three four five six seven eight nine ten");
    layout->addWidget(label);
    parent.resize(100, 200);
    parent.show();
    label->resize(60, 40);
    EXPECT_EQ(label->minimumHeight(), label->sizeHint().height());
}

}  // namespace
