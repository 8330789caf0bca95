#include <NColorStream.h>
#include <NMimeTypes.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

namespace {

QByteArray written(const NColor& color) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << color;
    return bytes;
}

TEST(ColorRecord, WritesVersionTwoXyzAndNameByteExact) {
    NColor color = NColor::fromXyz(20.0f, 40.0f, 80.0f);
    color.setName("x");
    const QByteArray bytes = written(color);
    EXPECT_EQ(bytes.toHex(), QByteArray("00000002"
                                        "4034000000000000"
                                        "4044000000000000"
                                        "4054000000000000"
                                        "00000002"
                                        "0078"));

    QDataStream in(bytes);
    NColor back;
    in >> back;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.space(), NColor::XYZ);
    EXPECT_EQ(back.name(), "x");
    EXPECT_TRUE(back.isSameColor(color));
}

TEST(ColorRecord, RgbComesBackAsTheSameXyzColour) {
    NColor rgb = NColor::fromRgb(0.2f, 0.7f, 0.4f);
    rgb.setName("abc");
    const QByteArray bytes = written(rgb);
    EXPECT_EQ(bytes.size(), 38);
    QDataStream in(bytes);
    NColor back;
    in >> back;
    EXPECT_EQ(back.space(), NColor::XYZ);
    EXPECT_EQ(back.name(), "abc");
    EXPECT_TRUE(back.isSameColor(rgb));
}

TEST(ColorRecord, VersionOneHasNoNameAndOtherVersionsChangeNothing) {
    QByteArray v1;
    {
        QDataStream out(&v1, QIODevice::WriteOnly);
        out << qint32(1) << 1.0f << 2.0f << 3.0f;
    }
    NColor color = NColor::fromRgb(0.5f, 0.5f, 0.5f);
    color.setName("kept");
    QDataStream in1(v1);
    EXPECT_TRUE(readColorRecord(in1, color));
    EXPECT_EQ(color.space(), NColor::XYZ);
    EXPECT_EQ(color.components()[1], 2.0f);
    EXPECT_EQ(color.name(), "");

    QByteArray v7;
    {
        QDataStream out(&v7, QIODevice::WriteOnly);
        out << qint32(7) << 1.0f << 2.0f << 3.0f;
    }
    NColor target = NColor::fromHsv(10.0f, 0.5f, 0.5f);
    target.setName("old");
    QDataStream in7(v7);
    EXPECT_FALSE(readColorRecord(in7, target));
    EXPECT_EQ(in7.device()->pos(), 4);
    EXPECT_EQ(target.space(), NColor::HSV);
    EXPECT_EQ(target.name(), "old");
}

TEST(ColorRecord, TruncatedRecordLeavesTheTargetAndFailsTheStream) {
    NColor color = NColor::fromXyz(1.0f, 2.0f, 3.0f);
    color.setName("name");
    const QByteArray bytes = written(color);
    for (int cut : {2, 4, 20, 28, 33}) {
        NColor target = NColor::fromRgb(0.1f, 0.2f, 0.3f);
        QDataStream in(bytes.left(cut));
        EXPECT_FALSE(readColorRecord(in, target)) << cut;
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
        EXPECT_EQ(target.space(), NColor::RGB) << cut;
    }
}

TEST(MimeTypes, ColourTypes) {
    EXPECT_EQ(NMimeTypes::COLOR, QStringLiteral("vantor/ncolor"));
    EXPECT_EQ(NMimeTypes::MULTI_COLOR, QStringLiteral("vantor/multincolor"));
}

}  // namespace
