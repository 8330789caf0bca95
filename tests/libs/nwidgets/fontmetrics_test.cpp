#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QWidget>

#include "nfontmetrics.h"

namespace {

class FontMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_font = QApplication::font();
        NSettings("ui").removeKey("FontSize");
        nwidgets::resetFontSizeSettingCache();
    }
    void TearDown() override {
        QApplication::setFont(m_font);
        NSettings("ui").removeKey("FontSize");
        nwidgets::resetFontSizeSettingCache();
    }
    QFont m_font;
};

TEST_F(FontMetricsTest, EditorHeightAndWidthM) {
    QWidget widget;
    const NFontMetrics metrics(&widget);
    const int bounding = metrics.boundingRect("Wgj").height();
    EXPECT_EQ(metrics.editorHeight(), bounding * 12 / 10 + 6);
    EXPECT_EQ(metrics.widthM(), metrics.boundingRect("M").width());
    EXPECT_EQ(metrics.getHeight(NFontMetrics::Text), metrics.height());
    EXPECT_EQ(metrics.getHeight(NFontMetrics::Editor), metrics.editorHeight());
    EXPECT_EQ(metrics.getHeight(static_cast<NFontMetrics::HeightType>(2)), -1);
    EXPECT_EQ(metrics.getHeight(static_cast<NFontMetrics::HeightType>(-1)), -1);

    const NFontMetrics copy(metrics);
    EXPECT_EQ(copy.editorHeight(), metrics.editorHeight());
}

TEST_F(FontMetricsTest, MissingSettingReadsMinusOneOnce) {
    EXPECT_EQ(NFontMetrics::getVantorFontSizeSetting(), -1);
    // The value is cached: a later change of the store is not seen.
    NSettings("ui").setValue("FontSize", 14);
    EXPECT_EQ(NFontMetrics::getVantorFontSizeSetting(), -1);
}

TEST_F(FontMetricsTest, StoredSizeIsTruncated) {
    NSettings("ui").setValue("FontSize", 9.7);
    EXPECT_EQ(NFontMetrics::getVantorFontSizeSetting(), 9);
}

TEST_F(FontMetricsTest, WriteUpdatesCacheAndStore) {
    EXPECT_EQ(NFontMetrics::getVantorFontSizeSetting(), -1);
    NFontMetrics::setVantorFontSizeSetting(11);
    EXPECT_EQ(NFontMetrics::getVantorFontSizeSetting(), 11);
    EXPECT_EQ(NSettings("ui").value("FontSize").toInt(), 11);
}

TEST_F(FontMetricsTest, ApplicationFontSizeRules) {
    struct Case {
        int pointSize;
        int pixelSize;
        int expected;
    };
    for (const Case& c : {Case{12, 0, 12}, Case{8, 0, 8}, Case{6, 0, 8}, Case{0, 14, 9}}) {
        QFont font = m_font;
        if (c.pixelSize > 0)
            font.setPixelSize(c.pixelSize);
        else
            font.setPointSize(c.pointSize);
        QApplication::setFont(font);
        EXPECT_EQ(NFontMetrics::getApplicationFontSize(), c.expected) << c.pointSize << " " << c.pixelSize;
    }
}

TEST_F(FontMetricsTest, AdjustFontSizeFollowsDevicePixelRatio) {
    // Our own screen has ratio 1.
    EXPECT_EQ(NFontMetrics::adjustFontSize(10), 10);

    struct Case {
        const char* scale;
        int expected;
    };
    for (const Case& c : {Case{"2", 8}, Case{"1.99", 10}, Case{"3", 8}}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_SCALE_FACTOR", c.scale);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--print-adjusted-font-size", "10"});
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(QString::fromLatin1(child.readAllStandardOutput()).trimmed().toInt(), c.expected)
            << c.scale;
    }
}

TEST_F(FontMetricsTest, ActualSizeFollowsApplicationStyleSheet) {
    qApp->setStyleSheet("QWidget{font-size    : 17pt; } \n");
    EXPECT_EQ(NFontMetrics::actualVantorFontSize(), 17);
    qApp->setStyleSheet(QString());
}

}  // namespace
