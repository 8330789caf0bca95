#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>

#include "nfontsizedwidget.h"
#include "test_support.h"

namespace {

TEST(FontSizedWidget, HintsInMWidthsAndLines) {
    NFontSizedWidget widget;
    QWidget plain;
    const NFontMetrics metrics(widget.font(), &widget);
    EXPECT_EQ(widget.sizeHint(), plain.sizeHint());
    widget.setSizeHint(20, std::nullopt);
    EXPECT_EQ(widget.sizeHint(), QSize(20 * metrics.widthM(), plain.sizeHint().height()));
    widget.setSizeHint(std::nullopt, 3);
    EXPECT_EQ(widget.sizeHint(), QSize(plain.sizeHint().width(), 3 * metrics.height()));
    widget.setMinimumSizeHint(2, 1);
    EXPECT_EQ(widget.minimumSizeHint(), QSize(2 * metrics.widthM(), metrics.height()));
}

TEST(MetricWidget, HintLiesOnePixelInsideTheFontHeight) {
    NMetricWidget widget(NFontMetrics::Text);
    QWidget plain;
    const NFontMetrics metrics(widget.font(), &widget);
    EXPECT_EQ(widget.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(widget.sizeHint(), QSize(plain.sizeHint().width() - 1, metrics.height() - 1));
    widget.setExtraSize(QSize(0, 0));
    EXPECT_EQ(widget.sizeHint().height(), metrics.height());
    widget.setHeightType(NFontMetrics::Editor);
    EXPECT_EQ(widget.sizeHint().height(), metrics.editorHeight());
    widget.setMinSize(QSize(0, 200));
    EXPECT_EQ(widget.sizeHint().height(), 200);
}

TEST(MetricWidget, CentredChild) {
    NMetricWidget widget(NFontMetrics::Text);
    auto* child = new QLabel(QStringLiteral("x"));
    widget.setChildWidget(child, true);
    auto* layout = qobject_cast<QHBoxLayout*>(widget.layout());
    ASSERT_NE(layout, nullptr);
    // Spacing, stretch, child, stretch.
    ASSERT_EQ(layout->count(), 4);
    EXPECT_EQ(layout->itemAt(2)->widget(), child);
    EXPECT_EQ(layout->stretch(1), 1);
    EXPECT_EQ(layout->stretch(3), 1);
}

class FixedHint : public QWidget {
public:
    explicit FixedHint(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint / 2; }
    QSize m_hint;
};

TEST(SameSizeController, CommonHintPerDirection) {
    struct Case {
        Qt::Orientations direction;
        QSize expected;
    };
    for (const Case c :
         {Case{Qt::Horizontal, QSize(120, 25)}, Case{Qt::Horizontal | Qt::Vertical, QSize(120, 30)},
          Case{Qt::Vertical, QSize(100, 30)}}) {
        SameSizeController controller;
        FixedHint a(QSize(80, 30));
        FixedHint b(QSize(120, 20));
        controller.addUnaffectedChild(&a);
        controller.addUnaffectedChild(&b);
        controller.setSameSizeDirection(c.direction);
        EXPECT_EQ(controller.szHint(QSize(100, 25)), c.expected);
    }
}

TEST(SameSizeController, DestroyedChildNoLongerCounts) {
    SameSizeController controller;
    FixedHint a(QSize(80, 30));
    auto* b = new FixedHint(QSize(120, 20));
    controller.addUnaffectedChild(&a);
    controller.addUnaffectedChild(b);
    EXPECT_EQ(controller.minSzHint(QSize(10, 10)), QSize(60, 15));
    delete b;
    EXPECT_EQ(controller.szHint(QSize(10, 10)), QSize(80, 30));
}

TEST(SameSizeController, EmptyFunctionIsRefused) {
    SameSizeController controller;
    QWidget child;
    MessageCapture capture;
    controller.addChildInf(SameSizeController::SizeFunction(), &child);
    EXPECT_TRUE(capture.contains(QStringLiteral("soft assertion: ")));
    EXPECT_EQ(controller.szHint(QSize(5, 6)), QSize(5, 6));
}

TEST(SpacerCreator, HiddenLabelKeepsTheRoomOfItsText) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* spacer = NSpacerCreator::createSpacerLabel(QStringLiteral("Illuminance"));
    layout->addWidget(spacer);
    layout->addStretch(1);
    EXPECT_TRUE(spacer->isHidden());
    EXPECT_TRUE(spacer->sizePolicy().retainSizeWhenHidden());
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(NSpacerCreator::createExpandingLabel(QStringLiteral("a"))->sizePolicy().horizontalPolicy(),
              QSizePolicy::MinimumExpanding);
    QLabel visible(QStringLiteral("Illuminance"));
    window.resize(400, 50);
    window.show();
    layout->activate();
    EXPECT_EQ(spacer->width(), visible.sizeHint().width());
}

}  // namespace
