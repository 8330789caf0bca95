#include <NSettings.h>
#include <gtest/gtest.h>
#include <nbasicwidgets.h>
#include <ndoubleedit.h>
#include <ndoubleslideredit.h>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "editor_support.h"

namespace {

// A pixmap label that records the drags it would run instead of entering a drag loop.
class RecordingPixmapLabel : public NPixmapLabel {
public:
    using NPixmapLabel::NPixmapLabel;
    QStringList formats;
    QByteArray data;
    int drags = 0;

protected:
    void execDrag(QDrag* drag) override {
        ++drags;
        formats = drag->mimeData()->formats();
        if (!formats.isEmpty()) data = drag->mimeData()->data(formats.first());
        drag->deleteLater();
    }
};

}  // namespace

TEST(PushButton, CarriesTheStyleSheetProperties) {
    NPushButton plain;
    NPushButton text(QStringLiteral("OK"));
    NPushButton icon(QIcon(), QStringLiteral("OK"));
    for (NPushButton* b : {&plain, &text, &icon}) {
        EXPECT_EQ(b->property("rank").toString(), QStringLiteral("Secondary"));
        EXPECT_EQ(b->property("dimension").toString(), QStringLiteral("Medium"));
    }
}

TEST(PixmapLabel, FixedFrameAndScaledPixmap) {
    NPixmapLabel label(QSize(64, 48));
    EXPECT_EQ(label.minimumSize(), QSize(66, 50));
    EXPECT_EQ(label.maximumSize(), QSize(66, 50));
    QPixmap square(128, 128);
    square.fill(Qt::red);
    label.setPixmap(square);
    EXPECT_EQ(label.pixmap().size(), QSize(48, 48));
    label.setPixmap(QPixmap());
    EXPECT_FALSE(label.pixmap().isNull());
}

TEST(PixmapLabel, DragStartsOnlyWithDataAndBeyondTheDragDistance) {
    RecordingPixmapLabel label(QSize(64, 48));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    const int d = QApplication::startDragDistance();
    const QPoint start(10, 10);

    // Without drag data no move starts a drag.
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&label, start + QPoint(d + 10, 0));
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, start + QPoint(d + 10, 0));
    EXPECT_EQ(label.drags, 0);

    label.setDragMimeData(QStringLiteral("application/x-solmere-material"), QByteArray("glass"));
    // Manhattan distance below the drag distance: diagonal steps that are short on each axis.
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&label, start + QPoint((d - 1) / 2, (d - 1) - (d - 1) / 2));
    EXPECT_EQ(label.drags, 0);
    QTest::mouseMove(&label, start + QPoint(d, 1));
    EXPECT_EQ(label.drags, 1);
    EXPECT_EQ(label.formats, QStringList{QStringLiteral("application/x-solmere-material")});
    EXPECT_EQ(label.data, QByteArray("glass"));
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, start + QPoint(d, 1));

    label.clear();
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&label, start + QPoint(d + 10, 0));
    EXPECT_EQ(label.drags, 1);
}

namespace {

struct ShownScaleWidget {
    ShownScaleWidget() : scale(new NScaleWidget(QStringLiteral("Scale"))) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(scale);
        window.resize(320, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    NScaleWidget* scale;
};

}  // namespace

TEST(ScaleWidget, SetChoosesTheUniformOrTheSeparateSliders) {
    ShownScaleWidget s;
    s.scale->set(2, 2, 1);
    EXPECT_TRUE(s.scale->uniformSlider()->isVisible());
    EXPECT_FALSE(s.scale->xyPanel()->isVisible());
    EXPECT_FALSE(s.scale->keepAspectRatio());
    s.scale->set(2, 3, 1);
    EXPECT_FALSE(s.scale->uniformSlider()->isVisible());
    EXPECT_TRUE(s.scale->xyPanel()->isVisible());
    EXPECT_TRUE(s.scale->keepAspectRatio());
    s.scale->set(2, 6, 3);
    EXPECT_FLOAT_EQ(s.scale->y(), 2.0f);
    EXPECT_TRUE(s.scale->uniformSlider()->isVisible());

    QSignalSpy updated(s.scale, &NScaleWidget::scaleUpdated);
    s.scale->set(2, 6, 3);
    EXPECT_FLOAT_EQ(s.scale->y(), 2.0f);
    EXPECT_TRUE(s.scale->uniformSlider()->isVisible());

    // Values equal to the stored ones return at once: the panel opened by hand stays open.
    s.scale->set(2, 2, 1);
    s.scale->open(true);
    s.scale->set(2, 2, 1);
    EXPECT_TRUE(s.scale->xyPanel()->isVisible());
    EXPECT_EQ(updated.count(), 0);
}

TEST(ScaleWidget, ZeroOrInfiniteAspectRatioIsIgnored) {
    ShownScaleWidget s;
    s.scale->set(2, 3, 1);
    s.scale->set(4, 4, 0.0f);
    s.scale->set(4, 4, std::numeric_limits<float>::infinity());
    s.scale->set(4, 4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.scale->x(), 2.0f);
    EXPECT_FLOAT_EQ(s.scale->y(), 3.0f);
}

TEST(ScaleWidget, UniformRangeFollowsTheXyRatio) {
    struct Case {
        float y;
        double lo, hi;
    };
    for (const Case& c : {Case{2.0f, 0.05, 5.0}, Case{0.5f, 0.1, 10.0}}) {
        ShownScaleWidget s;
        s.scale->set(1, c.y, 1);
        s.scale->setLimits(true, 0.1f, 0.2f, 10, 20);
        EXPECT_NEAR(s.scale->uniformSlider()->sliderMinimum(), c.lo, 1e-6) << c.y;
        EXPECT_NEAR(s.scale->uniformSlider()->sliderMaximum(), c.hi, 1e-6) << c.y;
        EXPECT_NEAR(s.scale->xSlider()->sliderMinimum(), 0.1, 1e-6);
        EXPECT_NEAR(s.scale->ySlider()->sliderMaximum(), 20.0, 1e-6);
    }
}

TEST(ScaleWidget, UniformSliderKeepsTheXyRatio) {
    ShownScaleWidget s;
    s.scale->set(1, 2, 1);
    s.scale->open(false);
    QSignalSpy updated(s.scale, &NScaleWidget::scaleUpdated);
    typeInto(s.scale->uniformSlider()->edit(), QStringLiteral("3"));
    ASSERT_EQ(updated.count(), 1);
    EXPECT_FLOAT_EQ(updated.at(0).at(0).toFloat(), 3.0f);
    EXPECT_FLOAT_EQ(updated.at(0).at(1).toFloat(), 6.0f);
}

TEST(ScrollArea, LeavesRoomForTheVerticalBar) {
    auto* content = new QLabel(QStringLiteral("A line of text that has some width"));
    content->setMinimumWidth(240);
    NScrollArea area(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(area.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(area.widgetResizable());
    const int needed = area.verticalScrollBar()->sizeHint().width() + content->minimumSizeHint().width() + 2;
    EXPECT_GE(area.minimumSizeHint().width(), needed);
    EXPECT_GE(area.sizeHint().width(), needed);
}

namespace {

QList<int> storedSplitterSizes(const QString& name) {
    QList<int> sizes;
    for (const QVariant& v : NSettings(QStringLiteral("ui")).value(name).toList()) sizes.append(v.toInt());
    return sizes;
}

NPersistentSplitter* makeSplitter(const QString& name, QWidget* window) {
    auto* splitter = new NPersistentSplitter(name, Qt::Horizontal, window);
    splitter->addWidget(new QLabel(QStringLiteral("left")));
    splitter->addWidget(new QLabel(QStringLiteral("right")));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    window->resize(400, 100);
    return splitter;
}

}  // namespace

TEST(PersistentSplitter, StoresAtDestructionAndRestoresAtEveryShow) {
    const QString name = QStringLiteral("persistentSplitterRoundTrip");
    QList<int> expected;
    {
        QWidget window;
        NPersistentSplitter* splitter = makeSplitter(name, &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        splitter->setSizes({120, 280});
        expected = splitter->sizes();
        EXPECT_FALSE(NSettings(QStringLiteral("ui")).hasKey(name));
    }
    EXPECT_EQ(storedSplitterSizes(name), expected);

    QWidget window;
    NPersistentSplitter* splitter = makeSplitter(name, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(splitter->sizes(), expected);
    splitter->setSizes({300, 100});
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(splitter->sizes(), expected);
}

TEST(PersistentSplitter, KeepsItsDefaultsForDamagedValues) {
    const QList<QVariant> damaged = {QVariant(QStringLiteral("120,280")),
                                     QVariant(QVariantList{QStringLiteral("a"), QVariant()})};
    int i = 0;
    for (const QVariant& value : damaged) {
        const QString name = QStringLiteral("persistentSplitterDamaged%1").arg(i++);
        NSettings(QStringLiteral("ui")).setValue(name, value);
        QWidget window;
        NPersistentSplitter* splitter = makeSplitter(name, &window);
        splitter->setSizes({50, 350});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(splitter->sizes().first(), 50) << value.toString().toStdString();
    }
}
