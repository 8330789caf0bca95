#include <gtest/gtest.h>

#include <QHash>

#include "NsgHash.h"
#include "NsgVariant.h"
#include "NsgVariantHash.h"

using namespace nsg;

namespace {
template <typename T>
uint64_t hashOf(const T& value) {
    ValueVariant<T> v(value);
    return hash_variant(&v);
}
uint64_t q(const QString& s) {
    return uint64_t(qHash(s, size_t(0)));
}
}  // namespace

TEST(VariantHash, NullAndNullType) {
    EXPECT_EQ(hash_variant(nullptr), 0u);
    const Variant nullType;
    EXPECT_EQ(hash_variant(&nullType), 0x9e3779b9u);
}

TEST(VariantHash, ColoursIgnoreNamesAndAlphaPerEntry) {
    NColor red(1, 0, 0);
    red.setName("red");
    Color a(red, 0.5f);
    Color b(NColor(1, 0, 0), 1.0f);
    b.setColorName("other");
    EXPECT_EQ(hashOf(a), hashOf(b));
    const float rgb[3] = {1, 0, 0};
    EXPECT_EQ(hashOf(a), hash_combine(13, hash_combine(0, hash_floats(rgb, 3))));
    EXPECT_NE(hashOf(a), hashOf(Color(1, 0, 0.5f)));

    EXPECT_NE(hashOf(ColorAlpha(1, 0, 0, 0.5f)), hashOf(ColorAlpha(1, 0, 0, 1.0f)));
    const float rgba[4] = {1, 0, 0, 0.5f};
    EXPECT_EQ(hashOf(ColorAlpha(1, 0, 0, 0.5f)), hash_combine(14, hash_floats(rgba, 4)));
}

TEST(VariantHash, GradientBlendDoesNotEnter) {
    ColorGradient g;
    g.addColorStop({1, 0, 0, 1}, 0.0f, 0, 0);
    g.addColorStop({0, 0, 1, 1}, 1.0f, 0, 0);
    ColorGradient blended = g;
    blended.setBlend(true);
    EXPECT_EQ(hashOf(g), hashOf(blended));
    ColorGradient moved = g;
    moved.addColorStopAt(1, {0, 0, 1, 1}, 0.9f, 0, 0, true);
    EXPECT_NE(hashOf(g), hashOf(moved));
}

TEST(VariantHash, TextsGoThroughQtHash) {
    const QString a("alpha"), b(QString::fromUtf8("b\xc3\xa9ta"));
    EXPECT_EQ(hashOf(a), hash_combine(9, q(a)));
    EXPECT_EQ(hashOf(QList<QString>{a, b}), hash_combine(10, hash_combine(hash_combine(0, q(a)), q(b))));
    const FilePath path(QString("dir/file.nk"));
    EXPECT_EQ(hashOf(path), hash_combine(11, q(path.toString())));
    Enumerable e{{1, a}, {5, b}};
    Enumerable other{{7, a}, {9, b}};
    other.setSelection(1);
    EXPECT_EQ(hashOf(e), hash_combine(20, hash_combine(hash_combine(0, q(a)), q(b))));
    EXPECT_EQ(hashOf(e), hashOf(other));
}

TEST(VariantHash, NumbersAndWeave) {
    EXPECT_EQ(hashOf(2.5f), hash_combine(4, hash_float(2.5f)));
    EXPECT_EQ(hashOf(2.5), hash_combine(7, hash_double(2.5)));
    EXPECT_EQ(hashOf(-3), hash_combine(2, hash_int(-3)));
    const unsigned char one = 1;
    EXPECT_EQ(hashOf(true), hash_combine(1, hash_fnv(&one, 1)));
    EXPECT_EQ(hashOf(QList<int>{4, 5}),
              hash_combine(3, hash_combine(hash_combine(0, hash_int(4)), hash_int(5))));
    const WeavePattern twill = WeavePattern::makeTwill(4, 2);
    EXPECT_EQ(hashOf(twill), hash_combine(19, twill.hash()));
    vornMatrix m;
    uint64_t g = 16;
    for (double e : m.e) g = hash_combine(g, hash_double(e));
    EXPECT_EQ(hashOf(m), hash_combine(12, g));
}

TEST(VariantHash, ShaderKindsHashTheirCodeOnly) {
    struct Kind : Variant {
        Type type() const override { return Type::ShaderSurface; }
    } kind;
    EXPECT_EQ(hash_variant(&kind), hash_combine(0x10001, 0));
}
