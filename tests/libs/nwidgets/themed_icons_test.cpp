/*
 * Puts three auto-raised buttons with the same themed icon into a shown tool bar, switches the
 * application style sheet, and reads the icon colour back from grabbed pixels. The fixture builds
 * bar and buttons once; after that the test changes just the style sheet and the hover or enabled
 * state, so a new colour has to come from the icon the button already holds. The style sheet is
 * application-wide, which is why TearDown clears it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>

#include "nstyleicon.h"
#include "nstylesheets.h"
#include "ntabwidget.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

// The program's own icon colour themes under the program's style sheet switch, end to end:
// a tool bar of themed icons in a real window follows "Dark" and "Light" without being rebuilt.
class ThemedToolBar : public ::testing::Test {
protected:
    void SetUp() override {
        bar = new NToolBar;
        bar->setIconSizeMode(NToolBar::Small);
        for (int i = 0; i < 3; ++i) {
            auto* button = new QToolButton;
            button->setAutoRaise(true);
            button->setIcon(NStyleIcon(QStringLiteral(":ui/icons/tool.nsvg")));
            bar->addWidget(button);
            buttons << button;
        }
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(bar);
        window.resize(200, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // The colour at the centre of the button's icon.
    QString iconColour(QToolButton* button) {
        // Coordinates come from the grabbed image and not from the widget, so the centre stays
        // right if the grab has a device pixel ratio above 1.
        const QImage image = button->grab().toImage();
        return rgbName(image, image.width() / 2, image.height() / 2);
    }

    void hover(QToolButton* button) {
        QTest::mouseMove(button, button->rect().center());
        QApplication::processEvents();
        // A synthetic mouse move may not mark the button as hovered, so the attribute is then set
        // by hand.
        if (!button->underMouse()) button->setAttribute(Qt::WA_UnderMouse, true);
        button->update();
    }

    // Members are destroyed in reverse order, so the window and its buttons go before these two
    // resource objects.
    TestResources themes{"program_themes.rcc"};
    TestResources icons{"icons.rcc"};
    QWidget window;
    NToolBar* bar = nullptr;
    QList<QToolButton*> buttons;
};

TEST_F(ThemedToolBar, IconsFollowDarkAndLightWithoutRebuilding) {
    const QIcon before = buttons[0]->icon();
    ASSERT_TRUE(NStyleSheets::parseStyleSheetAndSetAsAppRoot(QStringLiteral("Dark"), QString(), false));
    QApplication::processEvents();
    EXPECT_EQ(iconColour(buttons[0]), QStringLiteral("#EDEDED"));
    EXPECT_EQ(iconColour(buttons[2]), QStringLiteral("#EDEDED"));
    hover(buttons[1]);
    EXPECT_EQ(iconColour(buttons[1]), QStringLiteral("#0099FF"));
    saveShot(window, "themed_toolbar_dark.png");
    // A hover flag set by hand gets no Leave event to clear it.
    buttons[1]->setAttribute(Qt::WA_UnderMouse, false);

    ASSERT_TRUE(NStyleSheets::parseStyleSheetAndSetAsAppRoot(QStringLiteral("Light"), QString(), false));
    QApplication::processEvents();
    EXPECT_EQ(iconColour(buttons[0]), QStringLiteral("#333333"));
    hover(buttons[2]);
    EXPECT_EQ(iconColour(buttons[2]), QStringLiteral("#0077CC"));
    saveShot(window, "themed_toolbar_light.png");
    // Equal cache keys show that the button still holds the icon it had before both switches.
    EXPECT_EQ(buttons[0]->icon().cacheKey(), before.cacheKey());

    buttons[0]->setEnabled(false);
    EXPECT_EQ(iconColour(buttons[0]), QStringLiteral("#A0A0A0"));
}

}  // namespace
