#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "NsgParameter.h"
#include "german_locale.h"

using namespace nsg;
using Builder = Parameter::Builder;

namespace {
Parameter floatParameter(const char* annotation) {
    return Parameter(Builder("p", "P").type(Type::Float).annotation(annotation));
}
}  // namespace

TEST(Parameter, LimitsAndSliderRangeFromHints) {
    const Parameter p = floatParameter("-limits,0,inf--spin,0,1,0.1--section,Shape-:");
    float lo = -1, hi = -1;
    ASSERT_TRUE(p.limits(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(p.sliderRange(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);

    const Parameter r = floatParameter("-range,-1,1-");
    EXPECT_FALSE(r.limits(lo, hi));
    ASSERT_TRUE(r.sliderRange(lo, hi));
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 1.0f);

    const Parameter i(Builder("i", "I").type(Type::Integer).annotation("-range,-1,1-"));
    EXPECT_FALSE(i.sliderRange(lo, hi));

    // A spin hint that does not parse hides a valid range hint.
    EXPECT_FALSE(floatParameter("-spin,0,x--range,0,1-").sliderRange(lo, hi));
    EXPECT_FALSE(floatParameter("-limits,3-").limits(lo, hi));
}

// A German LC_NUMERIC makes scanf read "0,25" as one number; hints must not care.
TEST(Parameter, HintsIgnoreTheLocale) {
    float lo = 0, hi = 0, scanned = 0;
    bool ok = false;
    {
        const test_locale::GermanNumbers german;
        ASSERT_TRUE(german.usable()) << "no German locale: localedef and the locales package make one";
        ok = floatParameter("-spin,0.25,0.75,0.1-").sliderRange(lo, hi);
        std::sscanf("0,5", "%g", &scanned);  // the locale really is in force
    }
    EXPECT_EQ(scanned, 0.5f);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lo, 0.25f);
    EXPECT_EQ(hi, 0.75f);
}

TEST(Parameter, ExplicitLimitsWin) {
    const Parameter p(Builder("p", "P").type(Type::Float).limits(0, 100).annotation("-limits,5,6-"));
    float lo = 0, hi = 0;
    ASSERT_TRUE(p.limits(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 100.0f);
    int ilo = 0, ihi = 0;
    EXPECT_FALSE(p.limits(ilo, ihi));

    const Parameter i(Builder("i", "I").type(Type::Integer).annotation("-limits,-2.7,inf-"));
    ASSERT_TRUE(i.limits(ilo, ihi));
    EXPECT_EQ(ilo, -2);
    EXPECT_EQ(ihi, std::numeric_limits<int>::max());
}

TEST(Parameter, PureShaderInput) {
    const Parameter p(Builder("n", "N").type(Type::ShaderSurface));
    EXPECT_TRUE(p.isValid());
    EXPECT_TRUE(p.isPure());
    const uint32_t bits = uint32_t(p.flags().toInt());
    EXPECT_EQ(bits & 0xE00u, 0xE00u);
    EXPECT_EQ(p.variant(), nullptr);
    std::ostringstream os;
    os << p;
    EXPECT_EQ(os.str(), "Parameter('n', ShaderSurface (pure))");

    const Parameter explicitPure(Builder("q", "Q")
                                     .type(Type::Float)
                                     .flags(Parameter::Flags::fromInt(uint32_t(Parameter::Pure) | 0x1000u)));
    EXPECT_EQ(explicitPure.flags().toInt() & 0x1A00, 0x1A00);
}

TEST(Parameter, ConnectionOnlyBitNeedsItsPartner) {
    const Parameter p(Builder("x", "X").type(Type::Float).flags(Parameter::Flags::fromInt(0x1000)));
    EXPECT_EQ(p.flags().toInt() & 0x1000, 0);
}

TEST(Parameter, NullHolderMakesItInvalid) {
    const Parameter p(Builder("x", "X").type(Type::Float).value(nullptr));
    EXPECT_FALSE(p.isValid());
    EXPECT_NE(p.variant(), nullptr);  // construction still made a Float holder
    float lo, hi;
    EXPECT_FALSE(p.sliderRange(lo, hi));

    const Parameter node(Builder("y", "Y").type(Type::Node));
    EXPECT_FALSE(node.isValid());
    std::ostringstream os;
    os << node;
    EXPECT_EQ(os.str(), "Parameter('y', Node (no value))");
    const Parameter none;
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.useKelvin());
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.type(), Type::Null);
    EXPECT_FALSE(none.isModified());
    os.str("");
    os << none;
    EXPECT_EQ(os.str(), "Parameter()");
}

TEST(Parameter, WritesMarkModified) {
    Parameter p(Builder("w", "W").value(new ValueVariant<float>(0.0f)));
    EXPECT_EQ(p.type(), Type::Float);
    EXPECT_FALSE(p.isModified());
    EXPECT_TRUE(p.setValue(2.5f));
    EXPECT_FALSE(p.setValue(2.5f));
    EXPECT_TRUE(p.isModified());
    EXPECT_FALSE(p.setValue(3));  // not its type
    float v = 0;
    ASSERT_TRUE(p.getValue(v));
    EXPECT_EQ(v, 2.5f);
    std::ostringstream os;
    os << p;
    EXPECT_EQ(os.str(), "Parameter('w', Float 2.5)");
}

TEST(Parameter, CopiesShareData) {
    Parameter a(Builder("s", "S").type(Type::String).toolTip("tip").quantity(Quantity::Length));
    Parameter b = a;
    EXPECT_TRUE(b.setValue(QString("hello")));
    QString text;
    ASSERT_TRUE(a.getValue(text));
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(a.isModified());
    a.setMetaData(7);
    EXPECT_EQ(b.metaData().toInt(), 7);
    EXPECT_EQ(b.toolTip(), "tip");
    EXPECT_EQ(b.quantity(), Quantity::Length);
}

TEST(Parameter, Flags) {
    const Parameter p(Builder("f", "F").type(Type::Float));
    EXPECT_TRUE(p.isEnabled());
    EXPECT_FALSE(p.hasFlag(Parameter::NoFlag));
    EXPECT_TRUE(p.hasFlag(Parameter::Enabled));
    EXPECT_TRUE(p.hasFlags({}));
    EXPECT_FALSE(p.hasFlags(Parameter::Enabled | Parameter::Pure));
    EXPECT_TRUE(p.containsFlags(Parameter::Enabled | Parameter::Pure));
    const Parameter off(Builder("g", "G").type(Type::Float).enabled(false));
    EXPECT_TRUE(off.hasFlag(Parameter::NoFlag));
}

TEST(Parameter, KelvinHint) {
    EXPECT_TRUE(floatParameter("-kelvin--range,1000,12000-:Temperature").useKelvin());
    EXPECT_FALSE(floatParameter("-kelvinish-").useKelvin());
    EXPECT_FALSE(floatParameter(nullptr).useKelvin());
}

TEST(Parameter, Colours) {
    Parameter c(Builder("c", "C").type(Type::Color));
    EXPECT_TRUE(c.setValue(Color(0.1f, 0.2f, 0.3f)));
    EXPECT_EQ(c.getColor().getActive().toRgb()[1], 0.2f);
    Parameter a(Builder("a", "A").type(Type::ColorAlpha));
    EXPECT_TRUE(a.setValue(ColorAlpha(0.1f, 0.2f, 0.3f, 0.5f)));
    EXPECT_EQ(a.getColor().rgba().a, 0.5f);
}
