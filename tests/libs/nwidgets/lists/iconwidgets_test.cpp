#include <gtest/gtest.h>
#include <niconwidgets.h>

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>

namespace {

QIcon solidIcon(const QColor& colour, int side = 16) {
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Remembers the pixel metrics asked for.
class MetricStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        asked.append(metric);
        return metric == PM_SmallIconSize ? 21 : QProxyStyle::pixelMetric(metric, option, widget);
    }
    mutable QList<PixelMetric> asked;
};

int imageRules(const QString& sheet) {
    return int(sheet.count(QStringLiteral("image: url(")));
}

}  // namespace

TEST(IconButton, TextUnderIconAndUserData) {
    NIconButton button;
    EXPECT_EQ(button.objectName(), QStringLiteral("FlatButton"));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(button.autoRaise());
    EXPECT_FALSE(button.userData().isValid());
    button.setUserData(42);
    EXPECT_EQ(button.userData().toInt(), 42);
}

TEST(IconCheckBox, IndicatorSheetFromThePrefix) {
    NIconCheckBox box(QStringLiteral("Sun"), nullptr);
    box.setSvgButtonIcon(QStringLiteral(":/icons/sun"));
    const QString first = box.styleSheet();
    EXPECT_TRUE(first.startsWith(QStringLiteral("QCheckBox::indicator { width: "))) << first.toStdString();
    EXPECT_EQ(imageRules(first), 5);
    EXPECT_TRUE(first.contains(QStringLiteral("indicator:checked { image: url(:/icons/sun_active.svg); }")));
    EXPECT_TRUE(first.contains(
        QStringLiteral("indicator:checked:disabled { image: url(:/icons/sun_disabled.svg); }")));
    EXPECT_EQ(box.property("svgButtonIcon").toString(), QStringLiteral(":/icons/sun"));

    box.setSvgButtonIcon(QStringLiteral(":/icons/moon"));
    const QString second = box.styleSheet();
    EXPECT_EQ(imageRules(second), 5);
    EXPECT_FALSE(second.contains(QStringLiteral("width")));
    EXPECT_TRUE(second.contains(QStringLiteral("url(:/icons/moon_hover.svg)")));

    box.setSvgButtonIcon(QString());
    EXPECT_TRUE(box.styleSheet().isEmpty());
    EXPECT_TRUE(box.svgButtonIcon().isEmpty());

    NIconCheckBox fresh;
    fresh.setSvgButtonIcon(QString());
    EXPECT_EQ(imageRules(fresh.styleSheet()), 5);
    EXPECT_TRUE(fresh.styleSheet().contains(QStringLiteral("url(_active.svg)")));
}

TEST(PrivateIconLabel, NullIconPaintsNothingAndAsksForTheSmallIconSize) {
    MetricStyle style;
    PrivateIconLabel label;
    label.setStyle(&style);
    EXPECT_EQ(label.sizeHint(), QSize(21, 21));
    EXPECT_TRUE(style.asked.contains(QStyle::PM_SmallIconSize));
    label.resize(20, 20);
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
    label.setIcon(solidIcon(Qt::red));
    image.fill(Qt::transparent);
    label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    label.setStyle(nullptr);
}

TEST(IconLabel, IconOrTextClickEmitsOnce) {
    NIconLabel label(solidIcon(Qt::blue), QStringLiteral("Open the folder"));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &NIconLabel::labelClicked);
    QSignalSpy right(&label, &NIconLabel::labelRightClicked);
    QTest::mouseClick(label.iconLabel(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(label.textLabel(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    QTest::mouseClick(label.textLabel(), Qt::RightButton);
    QTest::mouseClick(label.iconLabel(), Qt::RightButton);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(right.count(), 0);
}

TEST(IconLabel, WrappedTextKeepsTheIconAtTheTop) {
    NIconLabel label(solidIcon(Qt::blue), QStringLiteral("first line<br>second line<br>third line"));
    label.setWordWrap(true);
    label.resize(200, 120);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    label.layout()->activate();
    EXPECT_EQ(label.iconLabel()->y(), 0);
    EXPECT_GT(label.textLabel()->height(), 2 * label.iconLabel()->height());
    EXPECT_EQ(label.iconSpacer()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    label.setWordWrap(false);
    label.layout()->activate();
    EXPECT_EQ(label.iconSpacer()->sizeHint(), QSize(1, 0));
    EXPECT_EQ(label.iconSpacer()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(label.iconSpacer()->geometry().height(), 0);
}
