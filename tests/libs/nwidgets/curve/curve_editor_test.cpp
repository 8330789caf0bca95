// The editor widget: zoom to fit on first show, curve colours and widths, style changes and the
// context menu's target.

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include "curve_support.h"

namespace {

// Notes the targets it was asked about.
class RecordingAction : public NCurveView2::ContextAction {
public:
    explicit RecordingAction(std::vector<NCurveView2::ContextTarget>* seen) : seen_(seen) {}
    bool isEnabled(const NCurveView2::ContextTarget& target) const override {
        seen_->push_back(target);
        return target.vertex.isValid();
    }
    void trigger(const NCurveView2::ContextTarget&) override {}
    QString text() const override { return QStringLiteral("Record"); }

private:
    std::vector<NCurveView2::ContextTarget>* seen_;
};

// Opens the context menu at a viewport point and closes it again at once; the menu's enabled
// states are handed back.
std::vector<bool> openContextMenu(NCurveView2* editor, QPoint at) {
    std::vector<bool> enabled;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) enabled.push_back(a->isEnabled());
            menu->close();
        }
    });
    emit editor->view()->customContextMenuRequested(at);
    return enabled;
}

}  // namespace

TEST(CurveEditor, ZoomsToFitOnFirstShowOnly) {
    SoftAsserts log;
    ShownEditor flat(smoothCurve({{0, 2}, {4, 2}}));
    flat.editor->setVisibleArea(QRectF(0, 0, -1, 1));
    EXPECT_EQ(log.count(QStringLiteral("sceneSection.isValid()")), 1);
    ASSERT_TRUE(flat.show());
    const QRectF area = flat.editor->visibleArea();
    EXPECT_NEAR(area.left(), -0.2, 0.02);
    EXPECT_NEAR(area.right(), 4.2, 0.02);
    EXPECT_NEAR(area.top(), 1.95, 0.01);
    EXPECT_NEAR(area.bottom(), 3.05, 0.01);

    flat.editor->setVisibleArea(QRectF(1, 1, 2, 2));
    const QRectF chosen = flat.editor->visibleArea();
    flat.editor->hide();
    flat.editor->show();
    EXPECT_EQ(flat.editor->visibleArea(), chosen);

    NCurveView2 empty;
    empty.resize(400, 300);
    empty.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
    const QRectF none = empty.visibleArea();
    EXPECT_NEAR(none.left(), -0.05, 0.01);
    EXPECT_NEAR(none.width(), 1.1, 0.01);
    EXPECT_NEAR(none.top(), -0.05, 0.01);
    EXPECT_NEAR(none.height(), 1.1, 0.01);
}

TEST(CurveEditor, CurveColoursAndStyleChanges) {
    ShownEditor shown(smoothCurve({{0, 0}, {1, 1}}));
    QSignalSpy styleChanged(shown.editor.get(), &NCurveView2::styleChanged);
    shown.editor->setCurveColor(&shown.model, QColor(9, 8, 7));
    shown.editor->setCurveWidth(&shown.model, 3.0f);
    EXPECT_EQ(styleChanged.size(), 2);
    EXPECT_EQ(shown.curve()->pathItem()->pen().color(), QColor(9, 8, 7));
    EXPECT_EQ(shown.curve()->pathItem()->pen().width(), 3);
    shown.editor->clearCurves();
    EXPECT_TRUE(shown.editor->getStyle().curveColors.isEmpty());
    EXPECT_TRUE(shown.editor->getStyle().curveWidths.isEmpty());
    EXPECT_EQ(styleChanged.size(), 2);
    QApplication::processEvents();
    shown.editor->addCurve(&shown.model);
    EXPECT_EQ(shown.curve()->pathItem()->pen().color(), testStyle().defaultCurveColor);

    const NCurveView2Style same = shown.editor->getStyle();
    shown.editor->setStyle(&same);
    EXPECT_EQ(styleChanged.size(), 3);
}

TEST(CurveEditor, ContextActionsGetTheVertexUnderThePointer) {
    ShownEditor shown(smoothCurve({{0, 0}, {2, 1}, {4, 0}}));
    ASSERT_TRUE(shown.show(QRectF(-0.5, -0.5, 5, 2)));
    std::vector<NCurveView2::ContextTarget> seen;
    shown.editor->addContextMenuAction(std::make_unique<RecordingAction>(&seen));
    shown.editor->addContextMenuAction(std::make_unique<RecordingAction>(&seen));

    EXPECT_EQ(openContextMenu(shown.editor.get(), shown.pixel(QPointF(2, 1))),
              (std::vector<bool>{true, true}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].vertex, shown.item(1)->handle());
    EXPECT_EQ(seen[1].vertex, shown.item(1)->handle());
    EXPECT_EQ(seen[0].datum, 0);

    seen.clear();
    const QPoint tangent = shown.pixel(shown.item(1)->anchor(2)->pos());
    openContextMenu(shown.editor.get(), tangent);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].vertex, shown.item(1)->handle());
    EXPECT_EQ(seen[0].datum, 2);

    seen.clear();
    const QPoint background = shown.pixel(QPointF(3, 0.9));
    EXPECT_EQ(openContextMenu(shown.editor.get(), background), (std::vector<bool>{false, false}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].vertex.isValid());
    EXPECT_EQ(seen[0].datum, 0);
    EXPECT_NEAR(seen[0].scenePos.x(), 3.0, 0.02);
}
