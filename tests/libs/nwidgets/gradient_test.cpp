/*
 * Checks the gradient model without any widget: colour and opacity stops are added through
 * handles, changed, and then read back as single colours, single opacities or a painted strip one
 * pixel high. Handles refer to stops owned by a gradient, so a change made through a handle shows
 * in the gradient's next result, and a handle turns null when its stop or its gradient is gone.
 * The tests also fix which changes are announced and which values are clamped or refused.
 */
#include <NGammaPolicy.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "ngradient.h"

namespace {

// Black at 0 and white at 1, both slopes 1.
struct BlackToWhite {
    BlackToWhite() {
        black = gradient.addColorStop(0.0f, NColor::fromRgb(0, 0, 0));
        white = gradient.addColorStop(1.0f, NColor::fromRgb(1, 1, 1));
    }
    NGradient gradient;
    NGradientStop black, white;
};

// The display gamma at its defaults while it lives.
struct DefaultGamma {
    // The policy is shared by the whole process, so tests that compare exact pixels set both
    // values first.
    DefaultGamma() {
        NGammaPolicy::get()->setGamma(1.0f);
        NGammaPolicy::get()->setEnableGammaCorrection(true);
    }
};

TEST(Gradient, LinearStripAndItsEnds) {
    DefaultGamma gamma;
    BlackToWhite g;
    const QImage strip = g.gradient.paint(5);
    ASSERT_EQ(strip.size(), QSize(5, 1));
    // Pixel i lies at i / 4. At 0.25 the channel is 63.75, rounded to 0x40, and at 0.75 it is
    // 191.25, rounded to 0xBF.
    const QRgb expected[] = {0xFF000000, 0xFF404040, 0xFF808080, 0xFFBFBFBF, 0xFFFFFFFF};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(strip.pixel(i, 0), expected[i]) << i;
    // A strip needs two pixels, one for each end, so smaller sizes give a null image.
    EXPECT_TRUE(g.gradient.paint(1).isNull());
    EXPECT_TRUE(g.gradient.paint(0).isNull());
    const QImage two = g.gradient.paint(2);
    EXPECT_EQ(two.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(two.pixel(1, 0), 0xFFFFFFFFu);
    // Positions outside 0 to 1 take the colour of the nearer end.
    EXPECT_FLOAT_EQ(g.gradient.computeColor(-1.0f).rgb()[0], 0.0f);
    EXPECT_FLOAT_EQ(g.gradient.computeColor(2.0f).rgb()[0], 1.0f);
}

TEST(Gradient, SlopesShapeTheCurveAndStayInRange) {
    BlackToWhite g;
    g.black.setSlopeOut(0.0f);
    g.white.setSlopeIn(0.0f);
    // Zero slopes at both ends turn the line into an S-curve: at 0.25 the result is 0.1875 -
    // 0.03125 = 0.15625, not 0.25.
    for (float u : {0.1f, 0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(g.gradient.computeColor(u).rgb()[1], 3 * u * u - 2 * u * u * u, 1e-6) << u;
    // Slopes are clamped to 0 to 4 rather than refused.
    g.black.setSlopeOut(7.0f);
    EXPECT_FLOAT_EQ(g.black.slopeOut(), 4.0f);
    g.black.setSlopeIn(-2.0f);
    EXPECT_FLOAT_EQ(g.black.slopeIn(), 0.0f);
}

TEST(Gradient, NewStopsFindTheirPlace) {
    NGradient gradient(NGradient::Alpha);
    NGradientStop first = gradient.addColorStop();
    EXPECT_FLOAT_EQ(first.location(), 0.0f);
    EXPECT_TRUE(first.color().isSameColor(NColor()));
    gradient.addColorStop(0.2f, NColor::fromRgb(1, 0, 0));
    gradient.addColorStop(1.0f, NColor::fromRgb(0, 0, 1));
    // Without arguments the stop lands in the wider gap, halfway between 0.2 and 1.0, and takes
    // the mix of red and blue found there.
    NGradientStop middle = gradient.addColorStop();
    EXPECT_FLOAT_EQ(middle.location(), 0.6f);
    EXPECT_TRUE(middle.color().isSameColor(NColor::fromRgb(0.5f, 0, 0.5f)));

    // Same location: a new colour stop after the old one, a new opacity stop before it.
    NGradientStop again = gradient.addColorStop(0.2f, NColor::fromRgb(0, 1, 0));
    EXPECT_EQ(gradient.colorStop(1).color().rgb()[0], 1.0f);
    EXPECT_EQ(gradient.colorStop(2), again);
    NGradientStop a1 = gradient.addAlphaStop(0.5f, 0.3f);
    NGradientStop a2 = gradient.addAlphaStop(0.5f, 0.7f);
    EXPECT_EQ(gradient.alphaStop(0), a2);
    EXPECT_EQ(gradient.alphaStop(1), a1);
    EXPECT_EQ(gradient.alphaStops(), 2);
    // Neighbours are looked up among stops of the same kind: a2 has nothing before it although
    // colour stops lie at 0 and 0.2.
    EXPECT_EQ(gradient.before(a1), a2);
    EXPECT_FALSE(gradient.before(a2));
    EXPECT_FALSE(gradient.after(a1));
    EXPECT_EQ(gradient.after(first), gradient.colorStop(1));
    EXPECT_FALSE(gradient.colorStop(99));

    // A gradient built without the Alpha flag refuses opacity stops, whether added directly or
    // cloned from another gradient.
    NGradient plain;
    EXPECT_FALSE(plain.addAlphaStop(0.5f, 1.0f));
    EXPECT_FALSE(plain.addAlphaStop());
    EXPECT_FALSE(a1.clone(&plain));
    EXPECT_EQ(plain.stops().size(), 0);
}

TEST(Gradient, GainAndSignals) {
    BlackToWhite g;
    QSignalSpy changed(&g.gradient, &NGradient::gradientChanged);
    // A negative gain is ignored, not clamped to 0, so nothing changes and nothing is signalled.
    g.black.setGain(-0.5f);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FLOAT_EQ(g.black.gain(), 1.0f);
    // Setting the gain signals even when the value stays the same, whereas setting an unchanged
    // location below does not.
    g.black.setGain(1.0f);
    EXPECT_EQ(changed.count(), 1);
    g.black.setLocation(0.0f);
    EXPECT_EQ(changed.count(), 1);
    g.black.setLocation(1.5f);
    EXPECT_FLOAT_EQ(g.black.location(), 1.0f);
    EXPECT_EQ(changed.count(), 2);
}

TEST(Gradient, ResetRemoveAndDeadHandles) {
    NGradient source(NGradient::Alpha | NGradient::HdrColors);
    source.addColorStop(0.0f, NColor::fromRgb(1, 0, 0));
    source.addAlphaStop(0.4f, 0.5f);
    source.setBlend(false);
    NGradient target;
    QSignalSpy selection(&target, &NGradient::selectionChanged);
    // reset() copies the alpha flag, the blend mode and the stops, but not the HDR flag. The stops
    // are copies, so handles of source and target differ.
    target.reset(source);
    EXPECT_TRUE(target.hasAlpha());
    EXPECT_FALSE(target.hasHdrColors());
    EXPECT_FALSE(target.blend());
    EXPECT_EQ(target.alphaStops(), 1);
    EXPECT_EQ(target.colorStops(), 1);
    EXPECT_NE(target.colorStop(0), source.colorStop(0));
    EXPECT_GE(selection.count(), 1);

    NGradientStop chosen = target.colorStop(0);
    target.setSelected(chosen);
    // Drops the signals recorded so far, so the count below covers the removal alone.
    selection.clear();
    target.removeStop(chosen);
    // Removing the selected stop clears the selection without selectionChanged, so a listener
    // cannot rely on that signal here.
    EXPECT_TRUE(target.selected().isNull());
    EXPECT_EQ(target.getIndexOfSelected(), -1);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(chosen.isNull());

    NGradientStop kept;
    {
        // The inner scope destroys the gradient while a handle to its stop lives on.
        NGradient gone;
        kept = gone.addColorStop(0.5f, NColor::fromRgb(0, 1, 0));
        EXPECT_FALSE(kept.isNull());
    }
    EXPECT_TRUE(kept.isNull());
    // An empty handle answers a new record's values and changes nothing.
    NGradientStop empty;
    EXPECT_FLOAT_EQ(empty.location(), 0.0f);
    EXPECT_FLOAT_EQ(empty.slopeIn(), 1.0f);
    EXPECT_TRUE(empty.color().isSameColor(NColor()));
    empty.setLocation(0.3f);
    EXPECT_FLOAT_EQ(empty.alpha(), 0.0f);
}

TEST(Gradient, FewStopsAndSteps) {
    DefaultGamma gamma;
    NGradient empty;
    EXPECT_TRUE(empty.computeColor(0.3f).isSameColor(NColor()));
    EXPECT_FLOAT_EQ(empty.computeAlpha(0.3f), 1.0f);
    // With no stops the strip is opaque white.
    EXPECT_EQ(empty.paint(4).pixel(2, 0), 0xFFFFFFFFu);

    NGradient one;
    one.addColorStop(0.5f, NColor::fromRgb(1, 0, 0));
    // One stop is not enough for computeColor(), which answers the default colour, but paint()
    // fills the whole strip with that stop's colour, blended or stepped.
    EXPECT_TRUE(one.computeColor(0.5f).isSameColor(NColor()));
    EXPECT_EQ(one.paint(4).pixel(0, 0), 0xFFFF0000u);
    one.setBlend(false);
    EXPECT_EQ(one.paint(4).pixel(3, 0), 0xFFFF0000u);

    // Stepped: a pixel exactly at a stop still shows the previous step.
    NGradient steps;
    steps.addColorStop(0.0f, NColor::fromRgb(0, 0, 0));
    steps.addColorStop(0.5f, NColor::fromRgb(1, 1, 1));
    steps.setBlend(false);
    const QImage strip = steps.paint(5);  // positions 0, 0.25, 0.5, 0.75, 1
    EXPECT_EQ(strip.pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(strip.pixel(3, 0), 0xFFFFFFFFu);

    NGradient transparent(NGradient::Alpha);
    transparent.addAlphaStop(0.0f, 0.0f);
    transparent.addAlphaStop(1.0f, 1.0f);
    // Both slopes are 1 by default, so opacity runs in a straight line and equals the position.
    EXPECT_FLOAT_EQ(transparent.computeAlpha(0.25f), 0.25f);
    EXPECT_EQ(qAlpha(transparent.paint(3).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(transparent.paint(3).pixel(2, 0)), 255);
}

}  // namespace
