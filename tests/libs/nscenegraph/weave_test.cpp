#include <gtest/gtest.h>

#include <QList>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "NsgAnimationCurve.h"
#include "NsgWeavePattern.h"
#include "vorn/memory.h"

using namespace nsg;
using Y = WeavePattern::YarnType;

namespace {

QList<int> row(const WeavePattern& p, int weft) {
    QList<int> cells;
    for (int w = 0; w < p.numWarp(); ++w) cells.append(p.get(w, weft));
    return cells;
}

TEST(WeavePattern, DefaultsIndicesAndSize) {
    WeavePattern p;
    EXPECT_EQ(p.numWarp(), 2);
    EXPECT_EQ(p.numWeft(), 2);
    EXPECT_FLOAT_EQ(p.width(Y::Warp), 0.4f);
    EXPECT_FLOAT_EQ(p.width(Y::Weft), 0.9f);
    EXPECT_EQ(p.kind(Y::Weft), WeavePattern::Round);
    EXPECT_EQ(p.toJson(),
              R"({"kind":[1,1],"modulus":[1.0,1.0],"pattern_mask":[0,0,0,0],"pattern_warps":2,)"
              R"("pattern_wefts":2,"tension":[1.0,1.0],"width":[0.4000000059604645,0.8999999761581421]})");

    WeavePattern four(4, 1, nullptr);
    four.set(3, 0, Y::Weft);
    EXPECT_EQ(four.get(-1, 0), Y::Weft);
    four.set(4, 0, Y::Weft);
    EXPECT_EQ(four.get(0, 0), Y::Weft);

    WeavePattern plain = WeavePattern::makePlain();
    plain.setSize(4, 2);
    EXPECT_EQ(row(plain, 0), QList<int>({0, 1, 0, 1}));
    EXPECT_EQ(row(plain, 1), QList<int>({1, 0, 1, 0}));
    WeavePattern none(0, 3, nullptr);
    EXPECT_EQ(none.numWarp(), 1) << "a count below 1 gives a 1 x 1 grid";
    EXPECT_EQ(none.get(0, 0), Y::Warp);
}

TEST(WeavePattern, Presets) {
    const WeavePattern twill = WeavePattern::makeTwill(4, 2);
    EXPECT_EQ(row(twill, 0), QList<int>({1, 1, 0, 0}));
    EXPECT_EQ(row(twill, 3), QList<int>({1, 0, 0, 1}));
    const WeavePattern satin = WeavePattern::makeSatin(5, 2);
    const int warp_at[5] = {0, 2, 4, 1, 3};
    for (int f = 0; f < 5; ++f)
        for (int w = 0; w < 5; ++w)
            EXPECT_EQ(satin.get(w, f), w == warp_at[f] ? Y::Warp : Y::Weft) << w << "," << f;
    const WeavePattern basket = WeavePattern::makeBasket(2);
    EXPECT_EQ(row(basket, 0), QList<int>({0, 0, 1, 1}));
    EXPECT_EQ(row(basket, 3), QList<int>({1, 1, 0, 0}));
    const WeavePattern herringbone = WeavePattern::makeHerringbone();
    EXPECT_EQ(herringbone.numWarp(), 12);
    EXPECT_EQ(row(herringbone, 5), row(herringbone, 1));
}

TEST(WeavePattern, EqualityCopiesAndJson) {
    WeavePattern a, b;
    b.setWidth(Y::Warp, 0.4f * (1.0f + 1e-6f));
    EXPECT_TRUE(a.equals(b));
    b.setWidth(Y::Warp, 0.4f * (1.0f + 1e-4f));
    EXPECT_FALSE(a.equals(b));
    a.setWidth(Y::Warp, 0.0f);
    b.setWidth(Y::Warp, 1e-9f);
    EXPECT_FALSE(a.equals(b));

    const WeavePattern original = WeavePattern::makeSatin(5, 2);
    WeavePattern copy = original;
    copy.setWidth(Y::Weft, 0.1f);
    EXPECT_FLOAT_EQ(original.width(Y::Weft), 1.0f);
    EXPECT_NE(original.hash(), copy.hash());

    WeavePattern back;
    ASSERT_TRUE(back.setFromJson(original.toJson()));
    EXPECT_TRUE(back.equals(original));
    EXPECT_EQ(back.hash(), original.hash());

    WeavePattern kept = WeavePattern::makePlain();
    EXPECT_FALSE(kept.setFromJson(R"({"pattern_warps":3,"pattern_mask":[0,1,0,1]})"));
    EXPECT_FALSE(kept.setFromJson(R"({"pattern_warps":65536,"pattern_wefts":65536,"pattern_mask":[]})"));
    EXPECT_THROW(kept.setFromJson(R"({"pattern_warps":1,"pattern_mask":[0],"width":[true,1]})"),
                 nlohmann::json::exception);
    EXPECT_TRUE(kept.equals(WeavePattern::makePlain())) << "refusals and type errors change nothing";
    ASSERT_TRUE(kept.setFromJson(
        R"({"pattern_warps":3,"pattern_mask":[0,1,0],"width":[1,1],"tension":[1,1],"kind":[0,0]})"));
    EXPECT_EQ(kept.numWarp(), 3);
    EXPECT_EQ(kept.numWeft(), 1);
    EXPECT_FLOAT_EQ(kept.width(Y::Warp), 0.7f) << "three of four setting arrays change no setting";
}

TEST(WeavePattern, PresetSourceText) {
    WeavePattern plain = WeavePattern::makePlain();
    testing::internal::CaptureStdout();
    plain.printPreset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "const int pattern[] = {0, 1, 1, 0, };\n\n"
              "std::unique_ptr<WeavePattern> weave = std::make_unique<WeavePattern>(2,2, pattern);"
              "weave.setWidth(YarnType::Warp, 0.7);\nweave.setTension(YarnType::Warp, 0.5);\n"
              "weave.setKind(YarnType::Warp, YarnKind::Round);\n"
              "weave.setWidth(YarnType::Weft, 0.7);\nweave.setTension(YarnType::Weft, 0.5);\n"
              "weave.setKind(YarnType::Weft, YarnKind::Round);\nreturn weave;");
}

// Curves and weave patterns live in the renderer core's memory: making, copying, storing,
// loading and destroying many of them gives every block back, without any renderer session.
TEST(CoreMemory, CurvesAndWeavesGiveEveryBlockBack) {
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        std::vector<AnimationCurve> curves;
        std::vector<WeavePattern> weaves;
        for (int i = 0; i < 1000; ++i) {
            AnimationCurve c;
            c.insertKey(0.001f * static_cast<float>(i) + 0.0005f);
            vornArray<float> values;
            std::string types;
            c.store(values, types);
            AnimationCurve loaded;
            loaded.load(values, types.c_str());
            curves.push_back(loaded);
            WeavePattern w = WeavePattern::makeTwill(3 + i % 5, 2);
            WeavePattern copy = w;
            copy.set(0, 0, Y::Weft);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.vornWeavePattern()->cells) % 32, 0u);
            weaves.push_back(copy);
        }
        EXPECT_GT(vorn_memory_live_blocks(), start);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}

}  // namespace
