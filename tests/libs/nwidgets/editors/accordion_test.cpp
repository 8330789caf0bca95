// The accordion: its stored open state, the custom check box, open and close, minimum width and
// the separator's orientation property.

#include <NSettings.h>
#include <gtest/gtest.h>
#include <naccordion.h>

#include <QLabel>
#include <QTest>

TEST(Accordion, EmptyKeyNeverTouchesTheSettings) {
    const QStringList before = NSettings(QString()).keys();
    NAccordionWidget accordion(QStringLiteral("Plain"), QString(), Accordion::Open);
    accordion.resize(300, 200);
    accordion.show();
    QTest::mouseClick(accordion.button(), Qt::LeftButton);
    accordion.close();
    EXPECT_EQ(NSettings(QString()).keys(), before);
}

TEST(Accordion, StoredStateWinsOverTheDefault) {
    NSettings(QString()).setValue(QStringLiteral("accordion.stored"), false);
    NAccordionWidget accordion(QStringLiteral("Stored"), QStringLiteral("accordion.stored"), Accordion::Open);
    accordion.addWidget(new QLabel(QStringLiteral("content")));
    EXPECT_FALSE(accordion.button()->isChecked());
    accordion.resize(300, 200);
    accordion.show();
    EXPECT_FALSE(accordion.content()->isVisible());
    // A click opens it and stores the state.
    QTest::mouseClick(accordion.button(), Qt::LeftButton);
    EXPECT_TRUE(accordion.content()->isVisible());
    EXPECT_TRUE(NSettings(QString()).value(QStringLiteral("accordion.stored")).toBool());
}

TEST(Accordion, CustomCheckBoxOnlyOpens) {
    NAccordionWidget accordion(QStringLiteral("Checked"), QString(), Accordion::Closed);
    accordion.button()->addCustomCheckBox();
    EXPECT_TRUE(accordion.button()->text().isEmpty());
    EXPECT_EQ(accordion.button()->customCheckBox()->text(), QStringLiteral("Checked"));
    accordion.resize(300, 200);
    accordion.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&accordion));
    QCheckBox* box = accordion.button()->customCheckBox();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_TRUE(accordion.button()->isCustomChecked());
    EXPECT_TRUE(accordion.button()->isOpen());
    EXPECT_TRUE(accordion.content()->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_FALSE(accordion.button()->isCustomChecked());
    EXPECT_TRUE(accordion.button()->isOpen());
}

TEST(Accordion, CloseKeepsTheArrowUntilTheNextClick) {
    NAccordionWidget accordion(QStringLiteral("Closing"), QStringLiteral("accordion.closing"),
                               Accordion::Open);
    auto* wide = new QLabel(QStringLiteral("a rather wide piece of content for the accordion"));
    accordion.addWidget(wide);
    accordion.resize(300, 200);
    accordion.show();
    EXPECT_TRUE(accordion.content()->isVisible());
    accordion.close();
    EXPECT_FALSE(accordion.content()->isVisible());
    EXPECT_TRUE(accordion.button()->isChecked());
    EXPECT_FALSE(NSettings(QString()).value(QStringLiteral("accordion.closing")).toBool());
    EXPECT_GE(accordion.minimumSizeHint().width(), wide->minimumSizeHint().width());
    QTest::mouseClick(accordion.button(), Qt::LeftButton);
    EXPECT_FALSE(accordion.button()->isChecked());
    EXPECT_FALSE(accordion.content()->isVisible());
}

TEST(Accordion, SeparatorOrientation) {
    EXPECT_EQ(NAccordionSeparator().property("Orientation").toString(), QStringLiteral("Horizontal"));
    EXPECT_EQ(NAccordionSeparator(nullptr, Qt::Vertical).property("Orientation").toString(),
              QStringLiteral("Vertical"));
    EXPECT_EQ(NAccordionSeparator(nullptr, Qt::Vertical).frameShape(), QFrame::VLine);
}
