#include <NColor.h>
#include <NColorManagement.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QVariant>
#include <cmath>

#include "test_support.h"

namespace {

void expectNear(const NColor::Float3& got, const NColor::Float3& want, float tol) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

}  // namespace

TEST(NColor, DefaultIsRgbWhite) {
    const NColor white;
    EXPECT_EQ(white.space(), NColor::RGB);
    EXPECT_EQ(white.name(), "");
    expectNear(white.toRgb(), {1, 1, 1}, 0);
    expectNear(white.toXyz(), {95.0456f, 100.0f, 108.8754f}, 2e-3f);
    const auto lab = white.toLab();
    EXPECT_NEAR(lab[0], 100.0f, 1e-3f);
    EXPECT_NEAR(lab[1], 0.0f, 0.005f);
    EXPECT_NEAR(lab[2], 0.0f, 0.005f);
}

TEST(NColor, HsvToRgb) {
    const struct {
        float h, s, v;
        NColor::Float3 rgb;
    } cases[] = {
        {0, 1, 1, {1, 0, 0}},
        {120, 1, 1, {0, 1, 0}},
        {240, 1, 1, {0, 0, 1}},
        {60, 1, 1, {1, 1, 0}},
        {300, 0.5f, 0.8f, {0.8f, 0.4f, 0.8f}},
        {360, 1, 1, {1, 0, 0}},
        {-30, 1, 1, {1, 0, 0.5f}},                  // like 330
        {200, 0.00005f, 0.3f, {0.3f, 0.3f, 0.3f}},  // no saturation: grey whatever the hue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        expectNear(NColor::fromHsv(c.h, c.s, c.v).toRgb(), c.rgb, 1e-5f);
    }
}

TEST(NColor, RoundTripsThroughEverySpace) {
    const NColor::Float3 samples[] = {{0.2f, 0.5f, 0.8f}, {0.9f, 0.1f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}};
    for (const auto& s : samples) {
        const NColor rgb = NColor::fromRgb(s);
        const auto xyz = rgb.toXyz();
        expectNear(NColor::fromXyz(xyz[0], xyz[1], xyz[2]).toRgb(), s, 1e-4f);
        const auto lab = rgb.toLab();
        expectNear(NColor::fromLab(lab[0], lab[1], lab[2]).toRgb(), s, 1e-3f);
        const auto hsv = rgb.toHsv();
        expectNear(NColor::fromHsv(hsv[0], hsv[1], hsv[2]).toRgb(), s, 1e-5f);
        const auto cmyk = rgb.toCmyk();
        expectNear(NColor::fromCmyk(cmyk[0], cmyk[1], cmyk[2], cmyk[3]).toRgb(), s, 1e-5f);
    }
}

TEST(NColor, EdgeCasesOfConversions) {
    const auto grey = NColor::fromRgb(0.4f, 0.4f, 0.4f).toHsv();
    EXPECT_EQ(grey[0], 0.0f);
    EXPECT_EQ(grey[1], 0.0f);
    const auto black = NColor::fromRgb(0, 0, 0).toCmyk();
    EXPECT_EQ(black, (NColor::Float4{0, 0, 0, 1}));
    // RGB keeps out-of-range values; XYZ outside the gamut comes back clamped.
    expectNear(NColor::fromRgb(1.5f, -0.2f, 0.5f).toRgb(), {1.5f, -0.2f, 0.5f}, 0);
    expectNear(NColor::fromXyz(0, 100, 0).toRgb(), {0, 1, 0}, 0);
    const QColor q = toQColor(NColor::fromRgb(1.5f, -0.2f, NAN));
    EXPECT_EQ(q, QColor::fromRgbF(1, 0, 0, 1));
    expectNear(NColor::fromCmyk(1, 0, 0, 0.5f).toRgb(), {0, 0.5f, 0.5f}, 1e-6f);
}

TEST(NColor, ComparisonTolerances) {
    const NColor rgb = NColor::fromRgb(0.3f, 0.6f, 0.9f);
    const auto xyz = rgb.toXyz();
    EXPECT_TRUE(rgb.isSameColor(NColor::fromXyz(xyz[0], xyz[1], xyz[2])));
    EXPECT_TRUE(rgb.isDifferentColor(NColor::fromXyz(xyz[0] + 0.002f, xyz[1], xyz[2])));
    const auto hsv = rgb.toHsv();
    EXPECT_TRUE(rgb == NColor::fromHsv(hsv[0], hsv[1], hsv[2]));
    EXPECT_TRUE(NColor::fromHsv(359.99995f, 1, 1).isDifferentColor(NColor::fromHsv(0, 1, 1)));
    // A difference right at the tolerance is neither the same nor different.
    const NColor a = NColor::fromHsv(0.0f, 0.5f, 0.5f);
    const NColor b = NColor::fromHsv(0.0001f, 0.5f, 0.5f);
    EXPECT_FALSE(a.isSameColor(b));
    EXPECT_FALSE(a.isDifferentColor(b));
    QVariant v = QVariant::fromValue(rgb);
    EXPECT_EQ(QString(v.typeName()), "NColor");
    EXPECT_EQ(v, QVariant::fromValue(NColor::fromXyz(xyz[0], xyz[1], xyz[2])));
}

TEST(NColor, NameAndQColorBridge) {
    ensureApp();
    NColor c = colorFromQColor(QColor(255, 0, 0, 10), "Rot");
    EXPECT_EQ(c.name(), "Rot");
    expectNear(c.toRgb(), {1, 0, 0}, 0);
    NColor copy = c;
    EXPECT_EQ(copy.name(), "Rot");
    NColor three(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(three.space(), NColor::RGB);
    EXPECT_EQ(three.name(), "");
}

TEST(NColor, ColorTemperature) {
    EXPECT_EQ(colorTemperatureFromXyz({0, 0, 0}), 0.0f);
    // D65 white lies near 6504 K; illuminant A near 2856 K.
    EXPECT_NEAR(colorTemperatureFromXyz({95.047f, 100.0f, 108.883f}), 6504.0f, 15.0f);
    EXPECT_NEAR(colorTemperatureFromXyz({109.85f, 100.0f, 35.585f}), 2856.0f, 10.0f);
    // The sRGB blue primary is too far from the Planckian locus to be bracketed.
    EXPECT_EQ(colorTemperatureFromXyz({18.04f, 7.22f, 95.05f}), 0.0f);
}

TEST(NColorManagement, SwitchSignalsAndTemporaryDisable) {
    ensureApp();
    NColorManagement cm;
    QSignalSpy changed(&cm, &NColorManagement::changed);
    EXPECT_TRUE(cm.colorManagementEnabled());
    {
        auto off = cm.temporaryDisableColorManagement();
        EXPECT_FALSE(cm.colorManagementEnabled());
        {
            auto again = cm.temporaryDisableColorManagement();  // records "off"
            EXPECT_FALSE(cm.colorManagementEnabled());
        }
        EXPECT_FALSE(cm.colorManagementEnabled());
    }
    EXPECT_TRUE(cm.colorManagementEnabled());
    EXPECT_EQ(changed.count(), 2);
    cm.setColorManagementEnabled(true);  // no change, no signal
    EXPECT_EQ(changed.count(), 2);

    QScreen* screen = QGuiApplication::primaryScreen();
    cm.setActiveScreen(screen);
    EXPECT_EQ(cm.activeScreen(), screen);
    EXPECT_EQ(changed.count(), screen ? 3 : 2);
}
