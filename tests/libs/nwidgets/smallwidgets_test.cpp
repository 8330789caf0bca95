#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "nsmallwidgets.h"

namespace {

TEST(CheckBox, ClickWritesTheVariableOnce) {
    bool value = false;
    NCheckBox box(QStringLiteral("Daylight"), &value);
    EXPECT_FALSE(box.isChecked());
    box.show();
    QSignalSpy updated(&box, &NCheckBox::valueUpdated);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box.height() / 2));
    EXPECT_TRUE(value);
    EXPECT_EQ(updated.count(), 1);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box.height() / 2));
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box.height() / 2));
    EXPECT_TRUE(value);
    EXPECT_EQ(updated.count(), 3);

    value = false;
    box.updateValue();
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(updated.count(), 3);

    box.resetValue();
    EXPECT_FALSE(value);
}

TEST(CheckBox, ResetRestoresTheConstructionValue) {
    bool value = true;
    QWidget parent;
    NCheckBox box(&parent, &value);
    EXPECT_TRUE(box.isChecked());
    box.setChecked(false);
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_FALSE(value);
    box.resetValue();
    EXPECT_TRUE(value);
    EXPECT_FALSE(box.isChecked());
    box.updateValue();
    EXPECT_TRUE(box.isChecked());
}

TEST(CheckBox, ActionFormMirrorsTheAction) {
    QAction action(QStringLiteral("Shadows"));
    action.setCheckable(true);
    action.setToolTip(QStringLiteral("Cast shadows"));
    NCheckBox box(&action);
    EXPECT_EQ(box.text(), QStringLiteral("Shadows"));
    EXPECT_EQ(box.toolTip(), QStringLiteral("Cast shadows"));
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box.height() / 2));
    EXPECT_TRUE(action.isChecked());
    action.setChecked(false);
    EXPECT_FALSE(box.isChecked());
    // Nothing is bound: these do nothing.
    box.updateValue();
    box.resetValue();
    EXPECT_FALSE(box.isChecked());
}

QPixmap thumbnail() {
    QPixmap pixmap(400, 100);
    pixmap.fill(Qt::red);
    return pixmap;
}

TEST(AspectRatioLabel, HintsAndPaintsTheThumbnailFitted) {
    NAspectRatioLabel label;
    EXPECT_EQ(label.sizeHint(), QSize(10, 10));
    EXPECT_EQ(label.minimumSizeHint(), QSize(10, 10));
    label.setThumbnail(thumbnail());
    EXPECT_EQ(label.sizeHint(), QSize(400, 100));
    EXPECT_EQ(label.minimumSizeHint(), QSize(30, 30));
    EXPECT_EQ(label.maximumHeight(), 101);

    label.setMaximumHeight(100);
    label.resize(200, 100);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    label.setPalette(palette);
    const QImage image = label.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 24), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, 25), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(199, 74), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100, 75), QColor(Qt::white));
}

TEST(ButtonAction, ButtonInAMenuTriggersAndCloses) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    QMenu menu;
    auto* action = new NButtonAction(pixmap, QStringLiteral("Render"), QStringLiteral("RenderButton"), &menu);
    menu.addAction(action);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("RenderButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Render"));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }));
}

TEST(BorderDialog, ShadowOnlyWhenEnabled) {
    NBorderDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Viewer"));
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(dialog.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->isEnabled());
    EXPECT_FALSE(dialog.property("dropshadow").toBool());
    dialog.setProperty("dropshadow", true);
    EXPECT_TRUE(effect->isEnabled());
    dialog.setProperty("shadowBlurRadius", 12.0);
    dialog.setShadowOffsetX(3);
    dialog.setShadowOffsetY(4);
    dialog.setShadowColor(QColor(1, 2, 3));
    EXPECT_EQ(effect->blurRadius(), 12.0);
    EXPECT_EQ(effect->offset(), QPointF(3, 4));
    EXPECT_EQ(dialog.property("shadowColor").value<QColor>(), QColor(1, 2, 3));
    dialog.enableDropShadow(false);
    EXPECT_FALSE(dialog.isDropShadowEnabled());
}

Qt::CursorShape overrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor;
}

TEST(ClickableLineEdit, HandBetweenEnterAndLeaveAndClickOnRelease) {
    NClickableLineEdit edit;
    edit.setText(QStringLiteral("project.obr"));
    EXPECT_TRUE(edit.isReadOnly());
    edit.show();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&edit, &enter);
    EXPECT_EQ(overrideShape(), Qt::PointingHandCursor);
    QSignalSpy clicked(&edit, &NClickableLineEdit::clicked);
    QTest::mouseClick(&edit, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&edit, &leave);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ClickableLineEdit, HiddenOrDeletedUnderThePointerTakesTheHandBack) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    {
        NClickableLineEdit edit;
        edit.show();
        QApplication::sendEvent(&edit, &enter);
        ASSERT_EQ(overrideShape(), Qt::PointingHandCursor);
        edit.hide();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        edit.show();
        QApplication::sendEvent(&edit, &enter);
        ASSERT_EQ(overrideShape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
