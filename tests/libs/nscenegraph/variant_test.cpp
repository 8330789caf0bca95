#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "NsgVariant.h"

using namespace nsg;

namespace {
std::string printed(const Variant& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}
}  // namespace

TEST(Variant, DefaultsFromMakeVariant) {
    for (int code = 1; code <= 20; ++code) {
        std::unique_ptr<Variant> v(makeVariant(Type(code)));
        ASSERT_TRUE(v) << code;
        EXPECT_EQ(int(v->type()), code);
    }
    std::unique_ptr<Variant> m(makeVariant(Type(12)));
    vornMatrix matrix;
    matrix.e[3] = 5.0;
    ASSERT_TRUE(m->getValue(matrix));
    EXPECT_TRUE(matrix.is_identity());

    std::unique_ptr<Variant> ca(makeVariant(Type(14)));
    ColorAlpha c(1, 1, 1, 0);
    ASSERT_TRUE(ca->getValue(c));
    const vornColor_rgba rgba = c.rgba();
    EXPECT_EQ(rgba.r, 0.0f);
    EXPECT_EQ(rgba.g, 0.0f);
    EXPECT_EQ(rgba.b, 0.0f);
    EXPECT_EQ(rgba.a, 1.0f);

    for (int code : {0, 4096, 65536, 21, 0x10001, -1}) EXPECT_EQ(makeVariant(Type(code)), nullptr) << code;
}

TEST(Variant, TypeNames) {
    EXPECT_STREQ(typeName(Type(65539)), "ShaderBump");
    EXPECT_STREQ(typeName(Type(21)), "(invalid type)");
    EXPECT_STREQ(typeName(Type(-1)), "(invalid type)");
    EXPECT_STREQ(typeName(Type::IntegerList), "IntegerList");
    EXPECT_STREQ(typeName(Type::Node), "Node");
}

TEST(Variant, SetReportsChange) {
    ValueVariant<float> f(0.0f);
    const float half = 1.5f, nan = std::numeric_limits<float>::quiet_NaN(), negZero = -0.0f;
    EXPECT_TRUE(f.set(&half));
    EXPECT_FALSE(f.set(&half));
    EXPECT_TRUE(f.set(&nan));
    EXPECT_TRUE(f.set(&nan));

    ValueVariant<float> zero(0.0f);
    EXPECT_FALSE(zero.set(&negZero));

    ValueVariant<FloatArray> array(FloatArray{0.0f});
    const FloatArray negArray{-0.0f};
    EXPECT_TRUE(array.set(&negArray));
    EXPECT_FALSE(array.set(&negArray));
}

TEST(Variant, TypedAccessChecksTheType) {
    ValueVariant<int> i(3);
    float f = 0.0f;
    EXPECT_FALSE(i.getValue(f));
    EXPECT_FALSE(i.setValue(2.0f));
    EXPECT_TRUE(i.setValue(4));
    int out = 0;
    EXPECT_TRUE(i.getValue(out));
    EXPECT_EQ(out, 4);
}

TEST(Variant, CopyToNeedsTheSameType) {
    ValueVariant<int> source(7);
    ValueVariant<float> wrong(1.0f);
    EXPECT_FALSE(source.copyTo(wrong));
    EXPECT_EQ(wrong.value(), 1.0f);
    ValueVariant<int> target(0);
    EXPECT_TRUE(source.copyTo(target));
    EXPECT_FALSE(source.copyTo(target));
    EXPECT_EQ(target.value(), 7);
}

TEST(Variant, ColourCopiesAreDetached) {
    ValueVariant<Color> source(Color(0.2f, 0.3f, 0.4f));
    ValueVariant<Color> target(Color(1, 1, 1));
    ASSERT_TRUE(source.copyTo(target));
    Color c = target.value();
    c.setColor(NColor(0.9f, 0.9f, 0.9f), Color::KeepName);  // writes the shared block of target
    EXPECT_EQ(source.value().getActive().toRgb()[0], 0.2f);
}

TEST(Variant, CloneIsIndependent) {
    ValueVariant<QString> s(QString("abc"));
    std::unique_ptr<Variant> clone(s.cloneValue());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->type(), Type::String);
    QString text;
    clone->getValue(text);
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(clone->setValue(QString("xyz")));
    EXPECT_EQ(s.value(), "abc");
    EXPECT_EQ(Variant().cloneValue(), nullptr);
}

TEST(Variant, FilePathUsesNativeSeparators) {
    const FilePath p(QString("a/b"));
#ifdef Q_OS_WIN
    EXPECT_EQ(p.toString(), "a\\b");
#else
    EXPECT_EQ(p.toString(), "a/b");
#endif
    EXPECT_EQ(p, FilePath(QString("a/b")));
    EXPECT_NE(p, FilePath(QString("a/B")));
}

TEST(Variant, MaterialIdConvertsToTheCoreId) {
    const MaterialId id(42u);
    const vorn::MaterialId core = id;
    EXPECT_EQ(static_cast<uint32_t>(core), 42u);
}

TEST(Variant, Printing) {
    struct Case {
        std::shared_ptr<Variant> v;
        std::string text;
    };
    const Case cases[] = {
        {std::make_shared<ValueVariant<QList<int>>>(QList<int>{1, 2, 3, 4, 5, 6, 7, 8}),
         "1, 2, 3, 4, 5, 6, 7, 8"},
        {std::make_shared<ValueVariant<QList<int>>>(QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}), "9 elements"},
        {std::make_shared<ValueVariant<QList<int>>>(QList<int>{}), ""},
        {std::make_shared<ValueVariant<QList<QString>>>(QList<QString>{"x"}), "1 elements"},
        {std::make_shared<ValueVariant<vornVector2f>>(vornVector2f{1, 2}), "<1, 2>"},
        {std::make_shared<ValueVariant<vornVector>>(vornVector(1, 2.5, 3)), "<1, 2.5, 3>"},
        {std::make_shared<ValueVariant<vornMatrix>>(vornMatrix()), "Matrix()"},
        {std::make_shared<ValueVariant<FloatArray>>(FloatArray{1}), "FloatArray()"},
        {std::make_shared<ValueVariant<Color>>(Color(0.5f, 0.25f, 1.0f)), "RGB(0.5, 0.25, 1)"},
        {std::make_shared<ValueVariant<ColorAlpha>>(ColorAlpha(0.5f, 0.25f, 1.0f, 0.75f)),
         "RGBA(0.5, 0.25, 1, 0.75)"},
        {std::make_shared<ValueVariant<QString>>(QString::fromUtf8("gr\xc3\xbcn")), "\"gr\xc3\xbcn\""},
        {std::make_shared<ValueVariant<bool>>(true), "1"},
        {std::make_shared<ValueVariant<float>>(0.125f), "0.125"},
        {std::make_shared<Variant>(), "Null()"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(*c.v), c.text);
}
