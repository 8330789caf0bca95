// Circle pins, falloffs and pin brushes, alone and painted over an environment file.

#include "pins.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "background.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::hdri;
namespace fs = std::filesystem;
// Checks pins from their angular geometry up to painted pixels. The first tests feed hand-built
// packets to shapes, falloffs and brushes and read lane 0 back, so a wrong weight shows up without
// an image around it. The end-to-end tests run a Painter with a background and pins, then compare
// its pixels with values worked out here from longitude and latitude. Column 0 starts at longitude
// -pi and row 0 lies at the north pole, both in the files written and in the images read.
constexpr float kPi = 3.14159265358979323846f;

TEST(PinGeometry, CapsSpansAndIntersections) {
    // This cap is centred on the pole and reaches down to latitude pi/2 - 0.2 = 1.371, so rows
    // 1.45, 1.5 and 1.55 lie wholly inside it and must get the full turn.
    SphericalCap pole(0.0f, kPi / 2, 0.2f);
    float a, b;
    for (float theta : {1.45f, 1.5f, 1.55f}) {
        ASSERT_TRUE(pole.longitudeSpan(theta, a, b));
        EXPECT_EQ(a, -kPi);
        EXPECT_EQ(b, kPi);
    }
    // The cap spans longitudes 2.7 to 3.3 and so crosses the seam at pi = 3.1416. The part past
    // the seam comes back as -pi to 3.3 - 2 pi = -2.983, which is why one range becomes two spans,
    // in ascending order.
    SphericalCap cap(3.0f, 0.0f, 0.3f);
    ASSERT_TRUE(cap.longitudeSpan(0.0f, a, b));
    SpanList spans;
    spanAssign(spans, a, b);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].first, -kPi);
    EXPECT_NEAR(spans[0].second, 3.3f - 2 * kPi, 1e-5f);
    EXPECT_NEAR(spans[1].first, 2.7f, 1e-5f);
    EXPECT_EQ(spans[1].second, kPi);
    // Row 0.5 is farther from the cap's centre latitude than its radius of 0.3, so the false
    // return is the answer here and a and b carry no span.
    EXPECT_FALSE(cap.longitudeSpan(0.5f, a, b));

    SpanList list = {{-kPi, -2.98f}, {2.7f, kPi}};
    // The range 2.9 to 3.5 wraps too, into 2.9 to pi and -pi to -2.783. The first span keeps its
    // own end, -2.98, because that comes before -2.783, while the second has its start moved from
    // 2.7 to 2.9.
    spanIntersect(list, 2.9f, 3.5f);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, -kPi);
    EXPECT_FLOAT_EQ(list[0].second, -2.98f);
    EXPECT_FLOAT_EQ(list[1].first, 2.9f);
    EXPECT_EQ(list[1].second, kPi);
}

// The packet of one pixel direction (all lanes alike) through a circle shape.
PixelPacket packetAt(float lon, float lat, int flags) {
    PixelPacket p;
    p.flags = flags;
    p.longitude = F8(lon);
    p.latitude = F8(lat);
    // Sine and cosine are stored beside the latitude, so they must be derived from the same value
    // or the packet would describe two directions at once.
    p.sinLatitude = F8(std::sin(lat));
    p.cosLatitude = F8(std::cos(lat));
    return p;
}

TEST(CirclePin, CoverageHalvesAndAngles) {
    CirclePinGeometry g;
    g.radius = 0.3f;
    // The filter angle is the width of the soft band, which lies inside the rim. At 0.3 - f / 2 =
    // 0.275 the smoothed coverage is (0.3 - 0.275) / 0.05 = 0.5.
    const float f = 0.05f;
    struct Case {
        float lon, lat;
        bool half;
        float rotation;
        int flags;
        float coverage;
        bool mask;
    } cases[] = {
        {0.0f, 0.1f, false, 0.0f, 0, 1.0f, true},  {0.0f, 0.31f, false, 0.0f, 0, 0.0f, false},
        {0.0f, 0.29f, false, 0.0f, 0, 1.0f, true}, {0.0f, 0.3f - f / 2, false, 0.0f, 0x10, 0.5f, true},
        {0.0f, 0.1f, true, 0.0f, 0, 1.0f, true},   {0.0f, -0.1f, true, 0.0f, 0, 1.0f, false},
        {0.0f, -0.1f, true, kPi, 0, 1.0f, true},   {0.0f, 0.1f, true, kPi, 0, 1.0f, false},
    };
    // Flag 0x10 turns the soft band on: at latitude 0.29 without it coverage is still 1. In the
    // half-circle cases the removed side is reported by the mask alone, with coverage left at 1,
    // and a rotation of pi swaps the sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " half " << c.half << " flags " << c.flags);
        g.half = c.half;
        g.rotation = c.rotation;
        CirclePinShape shape(g, f, makeCircleFalloff(g));
        PixelPacket p = packetAt(c.lon, c.lat, c.flags);
        shape.evaluate(p);
        EXPECT_NEAR(p.coverage.lane(0), c.coverage, 1e-5f);
        // A mask lane is a bit pattern, not a number. All bits set reads as NaN, which differs
        // from 0, but a lane with just the sign bit set is -0.0 and equals 0, so the sign is
        // tested as well.
        EXPECT_EQ(p.mask.lane(0) != 0.0f || std::signbit(p.mask.lane(0)), c.mask);
    }
    // v from the rotated east axis (0.5) to the rotated north axis (0.75).
    g.half = false;
    g.rotation = 0.0f;
    CirclePinShape shape(g, f, makeCircleFalloff(g));
    // Flag 0x20 goes with the packets whose u and v are read. v is 0.5 plus the angle over a full
    // turn, so north, a quarter turn on from east, gives 0.5 + 0.25; u is the distance over the
    // radius, 0.1 / 0.3.
    PixelPacket east = packetAt(0.1f, 0.0f, 0x20), north = packetAt(0.0f, 0.1f, 0x20);
    shape.evaluate(east);
    shape.evaluate(north);
    EXPECT_NEAR(east.v.lane(0), 0.5f, 1e-6f);
    EXPECT_NEAR(north.v.lane(0), 0.75f, 1e-6f);
    EXPECT_NEAR(east.u.lane(0), 0.1f / 0.3f, 1e-5f);
}

TEST(PinFalloffs, CircleKindsAndValues) {
    struct Case {
        int kind;
        float value, radius, u, weight;
    } cases[] = {
        {512, 0, 0.2f, 0.7f, 1.0f},
        {19, 0.25f, 0.2f, 0.75f, 1.0f},
        {19, 0.25f, 0.2f, 0.875f, 0.5f},
        {19, 0.25f, 0.2f, 1.0f, 0.0f},
        {19, 0, 0.2f, 0.99999f, 1.0f},
        {19, 0, 0.2f, 1.0f, 0.0f},
        {17, 0, 0.2f, 0.6f, 0.7f},
        {17, 1, 0.2f, 0.1f, 0.0f},
        {18, 0.75f, 0.2f, 0.4f, 0.6f},
        {18, 1, 0.2f, 0.4f, 0.36f},
        {18, 0, 0.2f, 0.5f, 1.0f},
        {18, 0, 0.2f, 1.0f, 0.0f},
        {256, 0, 10 * kPi / 180, 1.0f, 1.0f},
        {256, 0, 10 * kPi / 180, 0.9f, 1.0f},
        {256, 0, 10 * kPi / 180, 0.8f, 0.0f},
        {256, 0, 10 * kPi / 180, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " s " << c.value << " u " << c.u);
        CirclePinGeometry g;
        g.falloffKind = c.kind;
        g.falloffValue = c.value;
        g.radius = c.radius;
        std::unique_ptr<PinFalloff> f(makeCircleFalloff(g));
        ASSERT_NE(f, nullptr);
        PixelPacket p;
        p.u = F8(c.u);
        // u and frameX state the same angle from the pin's centre, one as a fraction of the radius
        // and one as a cosine. Both are set, so a falloff may work from either.
        p.frameX = F8(std::cos(c.u * c.radius));
        EXPECT_NEAR(f->evaluate(p).lane(0), c.weight, 1e-4f);
    }
    // Kind 16 with s = 1: 1 at the centre, 0 on the rim, 0.5 at half the cap height.
    CirclePinGeometry g;
    // The weight follows the cosine, (x - cos 0.4) / (1 - cos 0.4), and not the angle. Half weight
    // is at x = 0.9605, an angle of about 0.28, which is 0.7 of the radius rather than half of it.
    g.falloffKind = 16;
    g.falloffValue = 1.0f;
    g.radius = 0.4f;
    std::unique_ptr<PinFalloff> f(makeCircleFalloff(g));
    PixelPacket p;
    for (const auto& [x, w] :
         {std::pair{1.0f, 1.0f}, {std::cos(0.4f), 0.0f}, {(1.0f + std::cos(0.4f)) / 2, 0.5f}}) {
        p.frameX = F8(x);
        EXPECT_NEAR(f->evaluate(p).lane(0), w, 1e-4f);
    }
    // A kind the factory does not take yields null instead of a default falloff, so callers have
    // to test the result before they use it.
    for (int kind : {32, 21, 0}) {
        g.falloffKind = kind;
        EXPECT_EQ(makeCircleFalloff(g), nullptr) << kind;
    }
}

TEST(RectanglePin, CoordinatesCornersHalvesAndFalloffs) {
    RectanglePinGeometry g;
    g.halfWidth = g.halfHeight = 0.5f;
    RectanglePinShape shape(g, 0.02f, makeRectangleFalloff(g));
    auto masked = [](const PixelPacket& p) { return p.mask.lane(0) != 0.0f || std::signbit(p.mask.lane(0)); };
    // Rectangle coordinates are signed and scaled by the half sizes, 0 at the centre and 1 at the
    // edge. Longitude 0.6 on a half width of 0.5 gives u = 1.2, past the edge, so the mask must
    // drop it.
    PixelPacket centre = packetAt(0.0f, 0.0f, 0x20), side = packetAt(0.6f, 0.0f, 0x20);
    shape.evaluate(centre);
    shape.evaluate(side);
    EXPECT_NEAR(centre.u.lane(0), 0.0f, 1e-7f);
    EXPECT_NEAR(centre.v.lane(0), 0.0f, 1e-7f);
    EXPECT_TRUE(masked(centre));
    EXPECT_EQ(centre.coverage.lane(0), 1.0f);
    for (const F8& d : centre.derivatives) EXPECT_EQ(d.lane(0), 0.0f);
    EXPECT_NEAR(side.u.lane(0), 1.2f, 1e-5f);
    EXPECT_FALSE(masked(side));
    // The corner lies acos(cos 0.5 * cos 0.5) = 0.692 from the centre, farther than either half
    // size, and this angle bounds the rows a pin may touch.
    const float d = std::acos(std::cos(0.5f) * std::cos(0.5f));
    EXPECT_NEAR(shape.cornerAngle(), d, 1e-6f);
    // With the centre at 1.2 the upper bound would be 1.892, past the pole, so it is clamped to
    // pi/2; the lower bound stays at 1.2 - 0.692 = 0.508.
    g.latitude = 1.2f;
    RectanglePinShape high(g, 0.02f, makeRectangleFalloff(g));
    float lo, hi;
    high.latitudeRange(lo, hi);
    EXPECT_NEAR(lo, 1.2f - d, 1e-6f);
    EXPECT_EQ(hi, kPi / 2);
    g.latitude = 0.0f;
    // Tiny corner radii count as square corners: 1e-6 does not make the shape rounded, 2e-5 does.
    g.cornerRadius = 1e-6f;
    EXPECT_FALSE(RectanglePinShape(g, 0.02f, makeRectangleFalloff(g)).rounded());
    g.cornerRadius = 2e-5f;
    EXPECT_TRUE(RectanglePinShape(g, 0.02f, makeRectangleFalloff(g)).rounded());
    // The corner radius goes back to 0 so that the next shape differs from the first one just in
    // being a half.
    g.cornerRadius = 0.0f;
    g.half = true;
    RectanglePinShape half(g, 0.02f, makeRectangleFalloff(g));
    PixelPacket above = packetAt(0.1f, 0.2f, 0), below = packetAt(0.1f, -0.2f, 0);
    half.evaluate(above);
    half.evaluate(below);
    EXPECT_EQ(above.coverage.lane(0), 1.0f);
    // A half rectangle removes its lower side through coverage 0 while the mask stays set, the
    // opposite of the half circle, where the mask is cleared and coverage stays 1. Code that reads
    // one of the two alone would treat the shapes differently.
    EXPECT_EQ(below.coverage.lane(0), 0.0f);
    EXPECT_TRUE(masked(below));
    // The spans of a row bound the rectangle.
    SpanList spans;
    // The row's span is the half width plus the filter angle on both sides, 0.5 + 0.02, so it is
    // wider than the rectangle itself.
    shape.rowSpans(0.0f, spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].first, -0.52f, 1e-4f);
    EXPECT_NEAR(spans[0].second, 0.52f, 1e-4f);

    struct Case {
        int kind;
        float s, a, b, u, v, weight;
    } cases[] = {{512, 0, 0.4f, 0.2f, 0.9f, 0.9f, 1.0f},
                 {35, 0.1f, 0.4f, 0.2f, 0.0f, 0.9f, 0.5f},
                 {34, 0.5f, 0.4f, 0.4f, 0.8f, 0.8f, 0.0f},
                 {33, 0, 0.4f, 0.4f, 0.6f, 0.0f, 0.4f}};
    // The weights use angular sizes as well as u and v. For kind 35, v = 0.9 on a half height of
    // 0.2 is 0.02 from the edge and weighs 0.5. Kind 33 gives 1 - 0.6 = 0.4. For kind 34 the point
    // (0.8, 0.8) is inside the rectangle, yet 1.13 from the centre in these units, and weighs 0.
    for (const Case& c : cases) {
        RectanglePinGeometry r;
        r.falloffKind = c.kind, r.falloffValue = c.s, r.halfWidth = c.a, r.halfHeight = c.b;
        std::unique_ptr<PinFalloff> f(makeRectangleFalloff(r));
        ASSERT_NE(f, nullptr) << c.kind;
        PixelPacket p;
        p.u = F8(c.u);
        p.v = F8(c.v);
        EXPECT_NEAR(f->evaluate(p).lane(0), c.weight, 1e-4f) << c.kind;
    }
    RectanglePinGeometry none;
    // Kind 16 is accepted for circles but not for rectangles, so the two factories have separate
    // sets of kinds.
    none.falloffKind = 16;
    EXPECT_EQ(makeRectangleFalloff(none), nullptr);
}

TEST(PinBrushes, BlendModes) {
    struct Case {
        int mode;
        float brush, alpha, packet, result;
    } cases[] = {{2, 0.7f, 1, 0.2f, 0.7f}, {2, 0.7f, 0, 0.2f, 0.2f}, {0, 0, 1, 0.4f, 0.4f},
                 {1, 0, 1, 0.4f, 0.4f},    {1, 1, 1, 0.4f, 0.8f},    {3, 0.5f, 1, 1, 1},
                 {2, -1, 1, 0.5f, 0},      {0, 0.5f, 0.5f, 1, 1.25f}};
    // Mode 0 adds brush times coverage: 1 + 0.5 * 0.5 = 1.25. Mode 1 scales by one plus the brush,
    // so a brush of 0 changes nothing and 1 doubles 0.4 to 0.8. Mode 2 mixes by coverage, and a
    // brush of -1 ends at 0 instead of going negative.
    for (const Case& c : cases) {
        EnvColorBrush d(c.brush, c.brush, c.brush);
        d.blendMode_ = c.mode;
        ColorPinBrush b(d);
        PixelPacket p;
        p.coverage = F8(c.alpha);
        p.R = p.G = p.B = F8(c.packet);
        b.blend(p);
        EXPECT_NEAR(p.R.lane(0), c.result, 1e-6f) << c.mode << " " << c.brush;
    }
    // A gradient whose opacity is 0 paints nothing; on a circle angle 0 runs from centre to rim.
    EnvGradientBrush g;
    // The keys run from black at 0 to white at 1, so the painted value is the gradient position
    // itself and can be compared directly.
    g.colorKeys = {{0, 1, 1, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1}};
    g.blendMode_ = 2;
    GradientPinBrush grad(g, 0);
    PixelPacket p;
    p.coverage = F8(1.0f);
    p.u = F8(0.25f);
    // The packet starts at 9, a value the gradient cannot produce, so a blend that does nothing is
    // noticed.
    p.R = p.G = p.B = F8(9.0f);
    grad.blend(p);
    EXPECT_NEAR(p.R.lane(0), 0.25f, 1e-6f);
    // On a rectangle u runs from -1 to 1, so the gradient starts at the edge u = -1; on the circle
    // it started at the centre, u = 0.
    GradientPinBrush rect(g, 1);
    p.u = F8(-1.0f);
    p.R = F8(9.0f);
    rect.blend(p);
    EXPECT_NEAR(p.R.lane(0), 0.0f, 1e-6f);
    g.opacityKeys = {{0, 1, 1, 0}, {1, 1, 1, 0}};
    for (int mode : {0, 1, 2, 3}) {
        g.blendMode_ = mode;
        GradientPinBrush none(g, 0);
        p.R = F8(0.3f);
        none.blend(p);
        // The comparison is exact because zero opacity has to leave the packet untouched in each
        // of the four modes, not merely close to it.
        EXPECT_EQ(p.R.lane(0), 0.3f) << mode;
    }
}

void write_environment(const std::string& file, int w, int h) {
    std::vector<float> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &rgb[3 * (size_t(y) * w + x)];
            // Red and green encode the pixel's own column and row, so a painted value tells where
            // it was sampled. The divisors are powers of two, which keeps the values exact. Blue
            // is 1 throughout, so no pixel of the file can be mistaken for a pin's pure red.
            p[0] = float(x) / 256.0f, p[1] = float(y) / 128.0f, p[2] = 1.0f;
        }
    Imf::Header header(w, h);
    for (const char* c : {"R", "G", "B"}) header.channels().insert(c, Imf::Channel(Imf::FLOAT));
    Imf::FrameBuffer fb;
    const char* names[3] = {"R", "G", "B"};
    // The three slices share one interleaved buffer: each starts c floats in, steps 12 bytes
    // (three floats) per pixel and 12 * w per row.
    for (int c = 0; c < 3; ++c)
        fb.insert(names[c],
                  Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(rgb.data() + c), 12, 12 * size_t(w)));
    Imf::OutputFile out(file.c_str(), header);
    out.setFrameBuffer(fb);
    // The frame buffer holds pointers into rgb, so it has to be set before this call and rgb has
    // to live through it. The file is completed when out is destroyed on return.
    out.writePixels(h);
}

// Angle between a pixel's centre and the direction (lon, lat).
float angleTo(int x, int y, int w, int h, float lon, float lat) {
    const float plon = ((x + 0.5f) / w - 0.5f) * 2 * kPi, plat = (0.5f - (y + 0.5f) / h) * kPi;
    const float c = std::sin(plat) * std::sin(lat) + std::cos(plat) * std::cos(lat) * std::cos(plon - lon);
    // Rounding can push the cosine just past 1, where acos gives NaN. Comparisons with NaN are
    // false, so such a pixel would slip through the callers' checks uncounted.
    return std::acos(std::min(std::max(c, -1.0f), 1.0f));
}

// A copy of the environment with both angles 0 over a colour background paints that colour; a
// centre longitude outside [-pi, pi) paints where its reduced longitude lies.
TEST(PinsEndToEnd, EnvironmentCopyOverAColourAndWrappedCentres) {
    Painter p(kPainterAVX2);
    p.setResolution(64, 32);
    ASSERT_TRUE(p.setBackground(std::make_shared<EnvColorBrush>(0.2f, 0.4f, 0.6f)));
    auto copy = std::make_shared<EnvCopyBrush>();
    copy->blendMode_ = 2;
    CirclePinGeometry g;
    g.radius = 0.5f;
    ASSERT_TRUE(p.addCirclePin(g, copy));
    // Setting the background and adding the pin do no preparation; that is left to paint().
    EXPECT_TRUE(p.isBackgroundPrepared() == false);
    auto image = p.paint();
    ASSERT_NE(image, nullptr);
    // Row 15, column 32 touches the image centre from above and right, about 0.07 from the pin's
    // centre and well within its radius of 0.5.
    const float* c = &image->pixels[3 * (size_t(15) * 64 + 32)];
    EXPECT_FLOAT_EQ(c[0], 0.2f);
    EXPECT_FLOAT_EQ(c[2], 0.6f);

    Painter q(kPainterAVX2), r(kPainterAVX2);
    for (Painter* w : {&q, &r}) {
        w->setResolution(64, 32);
        ASSERT_TRUE(w->setBackground(std::make_shared<EnvColorBrush>(0.0f, 0.0f, 0.0f)));
    }
    auto red = std::make_shared<EnvColorBrush>(1.0f, 0.0f, 0.0f);
    g.longitude = 3.0f;
    ASSERT_TRUE(q.addCirclePin(g, red));
    // Two full turns are added, so taking off a single 2 pi would not be enough. The circle around
    // longitude 3 also crosses the seam, which tests wrapping of the spans as well.
    g.longitude = 3.0f + 4.0f * kPi;
    ASSERT_TRUE(r.addCirclePin(g, red));
    auto a = q.paint(), b = r.paint();
    ASSERT_TRUE(a && b);
    int differ = 0, painted = 0;
    for (size_t i = 0; i < a->pixels.size(); i += 3) {
        differ += std::fabs(a->pixels[i] - b->pixels[i]) > 1e-6f ? 1 : 0;
        painted += a->pixels[i] > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);
    // Two images with nothing painted would also show no difference; this count rules that out.
    EXPECT_GT(painted, 10);
}

TEST(PinsEndToEnd, CircleAndEnvironmentPinsOverAnExrEnvironment) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("envpaint_pins_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "env.exr").string();
    write_environment(file, 256, 128);
    vorn_test::Session s;
    auto background = std::make_shared<EnvImageBrush>();
    background->name = file;
    background->isBackground = true;
    auto red = std::make_shared<EnvColorBrush>(1.0f, 0.0f, 0.0f);
    red->blendMode_ = 2;
    CirclePinGeometry g;
    g.radius = 10 * kPi / 180;
    g.falloffKind = 512;

    Painter plain(kPainterAVX2);
    plain.setScene(s.scene());
    plain.setResolution(256, 128);
    ASSERT_TRUE(plain.setBackground(background));
    // The reference is the background painted with no pins, not the values of the file, so pixels
    // outside a pin can be compared exactly.
    const auto source = plain.paint();
    ASSERT_NE(source, nullptr);

    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        Painter p(kPainterAVX2);
        p.setScene(s.scene());
        p.setResolution(256, 128);
        PaintOptions o;
        o.smoothEdges = smooth;
        p.setOptions(o);
        ASSERT_TRUE(p.setBackground(background));
        ASSERT_TRUE(p.addCirclePin(g, red));
        const float f = p.filterAngle();
        // The filter angle is 1.5 pixels, taken from the coarser axis. Here both give 0.0368, so
        // the soft band runs from about 0.138 to the radius, 0.175.
        EXPECT_FLOAT_EQ(f, std::max(1.5f * 2 * kPi / 256, 1.5f * kPi / 128));
        std::shared_ptr<EnvironmentImage> one, many;
        {
            // The limit lasts as long as this object. TBB applies the smallest limit alive, so the
            // block must end before the next one asks for 16 threads.
            tbb::global_control c(tbb::global_control::max_allowed_parallelism, 1);
            one = p.paint();
        }
        {
            tbb::global_control c(tbb::global_control::max_allowed_parallelism, 16);
            many = p.paint();
        }
        ASSERT_TRUE(one && many);
        // A bitwise comparison: the number of threads must not alter a single float.
        EXPECT_EQ(std::memcmp(one->pixels.data(), many->pixels.data(), one->pixels.size() * 4), 0);
        int wrong = 0, mixed = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                const float J = angleTo(x, y, 256, 128, 0.0f, 0.0f);
                const float* px = &one->pixels[3 * (size_t(y) * 256 + x)];
                const float* sx = &source->pixels[3 * (size_t(y) * 256 + x)];
                const bool isRed = px[0] == 1.0f && px[1] == 0.0f && px[2] == 0.0f;
                const bool isSource = px[0] == sx[0] && px[1] == sx[1] && px[2] == sx[2];
                // Pixels closer to a boundary than this are left unjudged, as rounding may put
                // them on either side. Outside the radius the source must show even with
                // smoothing, because the soft band lies inside the rim.
                const float margin = 1e-4f;
                if (J >= g.radius + margin)
                    wrong += isSource ? 0 : 1;
                else if (!smooth && J < g.radius - margin)
                    wrong += isRed ? 0 : 1;
                else if (smooth && J < g.radius - f - margin)
                    wrong += isRed ? 0 : 1;
                else if (smooth && J > g.radius - f + margin && J < g.radius - margin)
                    mixed += (!isRed && !isSource) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
        if (smooth) {
            EXPECT_GT(mixed, 0);
        }
    }

    // An environment-copy pin with angles (90, 0) shows at its centre the background at
    // longitude 90 degrees on the equator.
    Painter p(kPainterAVX2);
    p.setScene(s.scene());
    p.setResolution(256, 128);
    ASSERT_TRUE(p.setBackground(background));
    // This paint prepares the background while there are no environment pins, so no sampling copy
    // is made. Adding such a pin afterwards has to undo the prepared state, or the pin would have
    // nothing to sample.
    p.paint();
    EXPECT_TRUE(p.isBackgroundPrepared());
    auto copy = std::make_shared<EnvCopyBrush>();
    copy->angle1 = 90.0f;
    copy->blendMode_ = 2;
    ASSERT_TRUE(p.addCirclePin(g, copy));
    EXPECT_TRUE(p.hasEnvironmentPins());
    EXPECT_FALSE(p.isBackgroundPrepared());  // the background had no sampling copy yet
    const auto image = p.paint();
    ASSERT_NE(image, nullptr);
    // The pixel just right of the centre (x = 128, y = 63): the file around x = 192, y = 63.
    const float* c = &image->pixels[3 * (size_t(63) * 256 + 128)];
    // Longitude 90 degrees is a quarter of 256 columns right of the centre, 128 + 64 = 192. The
    // tolerance of 1.5 pixels covers the half-pixel offset from the pin's centre and the
    // filtering.
    EXPECT_NEAR(c[0], 192.0f / 256.0f, 1.5f / 256.0f);
    EXPECT_NEAR(c[1], 63.5f / 128.0f, 1.5f / 128.0f);
    p.clear();
    EXPECT_FALSE(p.hasEnvironmentPins());

    // With environment pins and a tilt, the pins sample the untilted background.
    {
        Painter t(kPainterAVX2);
        t.setScene(s.scene());
        t.setResolution(256, 128);
        // The tilt is set on a clone because the shared background is used again below and must
        // stay untilted.
        auto turned = std::static_pointer_cast<EnvImageBrush>(background->clone());
        turned->tiltAzimuth_ = 90.0f;
        ASSERT_TRUE(t.setBackground(turned));
        ASSERT_TRUE(t.addCirclePin(g, std::make_shared<EnvCopyBrush>()));
        const auto im = t.paint();
        ASSERT_NE(im, nullptr);
        const auto* bg = dynamic_cast<const PreparedImageBackground*>(t.background());
        ASSERT_NE(bg, nullptr);
        ASSERT_TRUE(bg->isReady());
        int off = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                off += bg->samplingCopy().at(x, y, 0) == source->pixels[3 * (size_t(y) * 256 + x)] ? 0 : 1;
                // A turn of 90 degrees is exactly 64 columns, so the tilted image matches the
                // source shifted by (x + 64) % 256 without interpolation and can be compared for
                // equality.
                off +=
                    bg->image().at(x, y, 0) == source->pixels[3 * (size_t(y) * 256 + (x + 64) % 256)] ? 0 : 1;
            }
        EXPECT_EQ(off, 0);
    }

    // A description kind that is no pin brush, and an unknown falloff, add nothing.
    vorn_test::MessageCapture log;
    EXPECT_FALSE(p.addCirclePin(g, std::make_shared<EnvSkyBrush>()));
    g.falloffKind = 21;
    EXPECT_FALSE(p.addCirclePin(g, red));
    EXPECT_EQ(log.count("Unknown pin falloff kind 21\n"), 1);
    RectanglePinGeometry wide;
    // A half width of 1.6 exceeds pi/2 = 1.571, and the pin is refused.
    wide.halfWidth = 1.6f;
    EXPECT_FALSE(p.addRectanglePin(wide, red));

    // A rectangle pin of (1, 0, 0) in mix mode: red inside, the file outside.
    RectanglePinGeometry r;
    r.halfWidth = 0.4f;
    r.halfHeight = 0.2f;
    ASSERT_TRUE(p.setBackground(background));
    ASSERT_TRUE(p.addRectanglePin(r, red));
    const auto rect = p.paint();
    ASSERT_NE(rect, nullptr);
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float lon = ((x + 0.5f) / 256 - 0.5f) * 2 * kPi, lat = (0.5f - (y + 0.5f) / 128) * kPi;
            const float P[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
            // Width and height are angles in the planes through the view axis, so be is not the
            // latitude. At longitude 0.3 and latitude 0.2 it is atan(tan 0.2 / cos 0.3) = 0.209,
            // already outside. Directions behind the centre have P[0] < 0, which makes both angles
            // larger than pi/2 in size, so they count as outside.
            const float al = std::atan2(P[1], P[0]), be = std::atan2(P[2], P[0]);
            const float* px = &rect->pixels[3 * (size_t(y) * 256 + x)];
            const float* sx = &source->pixels[3 * (size_t(y) * 256 + x)];
            const bool inside = std::fabs(al) < 0.4f - 1e-4f && std::fabs(be) < 0.2f - 1e-4f;
            const bool outside = std::fabs(al) > 0.4f + 1e-4f || std::fabs(be) > 0.2f + 1e-4f;
            if (inside) wrong += px[0] == 1.0f && px[1] == 0.0f ? 0 : 1;
            if (outside) wrong += px[0] == sx[0] && px[1] == sx[1] && px[2] == sx[2] ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0);

    // A rectangle filled from a 33 x 33 image written with OpenImageIO shows the image's centre at
    // its own centre; a missing image paints red, in this and every later pass.
    const std::string tile = (dir / "tile.tif").string();
    {
        // The image has an odd size, so its centre is pixel 16, in the middle of the 13 by 13
        // coloured block. A filtered lookup around it meets one colour, which allows the tight
        // tolerance below.
        std::vector<float> px(33 * 33 * 3, 0.0f);
        for (int y = 10; y < 23; ++y)
            for (int x = 10; x < 23; ++x)
                px[3 * (y * 33 + x)] = 0.25f, px[3 * (y * 33 + x) + 1] = 0.5f,
                                 px[3 * (y * 33 + x) + 2] = 0.75f;
        auto out = OIIO::ImageOutput::create(tile);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->open(tile, OIIO::ImageSpec(33, 33, 3, OIIO::TypeDesc::FLOAT)));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, px.data()));
        // The file is closed before a painter opens it, so that its data are fully written.
        out->close();
    }
    for (bool smooth : {false, true}) {
        Painter q(kPainterAVX2);
        q.setScene(s.scene());
        q.setResolution(256, 128);
        PaintOptions o;
        o.smoothEdges = smooth;
        q.setOptions(o);
        ASSERT_TRUE(q.setBackground(background));
        auto fill = std::make_shared<EnvImageBrush>();
        fill->name = tile;
        fill->blendMode_ = 2;
        ASSERT_TRUE(q.addRectanglePin(r, fill));
        const auto im = q.paint();
        ASSERT_NE(im, nullptr);
        const float* c = &im->pixels[3 * (size_t(63) * 256 + 128)];
        EXPECT_NEAR(c[0], 0.25f, 1e-5f) << smooth;
        EXPECT_NEAR(c[1], 0.5f, 1e-5f) << smooth;
        EXPECT_NEAR(c[2], 0.75f, 1e-5f) << smooth;
    }
    Painter q(kPainterAVX2);
    q.setScene(s.scene());
    q.setResolution(256, 128);
    // On a black background the expected red can come from the missing image's replacement colour
    // alone.
    ASSERT_TRUE(q.setBackground(std::make_shared<EnvColorBrush>(0.0f, 0.0f, 0.0f)));
    auto missing = std::make_shared<EnvImageBrush>();
    missing->name = (dir / "missing.exr").string();
    ASSERT_TRUE(q.addRectanglePin(r, missing));
    // The second pass paints with the state the first failed load left behind, and must still give
    // red.
    for (int pass = 0; pass < 2; ++pass) {
        const auto im = q.paint();
        ASSERT_NE(im, nullptr);
        const float* c = &im->pixels[3 * (size_t(63) * 256 + 128)];
        EXPECT_EQ(c[0], 1.0f) << pass;
        EXPECT_EQ(c[1], 0.0f) << pass;
    }
    fs::remove_all(dir);
}

}  // namespace
