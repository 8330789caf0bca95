/*
 * Feeds hand-built QDataStream bytes to readColorRecord and the drop helpers, then checks the
 * nsg::Color that comes out, along with the stream's position and status. Version-3 records come
 * from multiRecord, which can also write a false entry count, and single-colour records from
 * colorRecord. QDataStream by default stores a float as an 8-byte double, and the byte counts in
 * the damaged cases rest on that.
 */
#include <NMimeTypes.h>
#include <gtest/gtest.h>

#include <QMimeData>
#include <chrono>
#include <optional>

#include "colour_support.h"
#include "ncolordrag.h"

namespace {

// Writes a version-3 record: count, flag, active index, own name, then the bodies.
QByteArray multiRecord(bool multi, qint32 active, const QString& name, const QList<NColor>& colors,
                       std::optional<qint32> count = std::nullopt) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // An override changes just the count in the header; the loop still writes one body per entry
    // of colors, so header and bodies can disagree.
    out << qint32(3) << count.value_or(qint32(colors.size())) << multi << active << name;
    for (const NColor& c : colors) {
        const NColor::Float3 xyz = c.toXyz();
        out << xyz[0] << xyz[1] << xyz[2] << QString::fromStdString(c.name());
    }
    return bytes;
}

// The last name is empty, so its body has the smallest size: 24 bytes of coordinates plus a 4-byte
// string length, 28 in all.
const QList<NColor> kThree = {named(NColor::fromXyz(10, 20, 30), "a"),
                              named(NColor::fromXyz(40, 50, 60), "b"),
                              named(NColor::fromXyz(70, 80, 90), "")};

TEST(ColorRecordReader, VersionThreeReplacesTheFirstEntryAndAppendsTheRest) {
    for (const bool multi : {true, false}) {
        nsg::Color color;
        QDataStream in(multiRecord(multi, 2, QStringLiteral("own"), kThree));
        EXPECT_TRUE(readColorRecord(in, color));
        EXPECT_TRUE(in.atEnd());
        // A new nsg::Color already holds one entry, so three bodies give 3 entries and not 4
        // because the first one overwrites it.
        ASSERT_EQ(color.nColors(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(color.getColor(i).isSameColor(kThree[i])) << i;
            EXPECT_EQ(color.getColor(i).space(), NColor::XYZ);
        }
        EXPECT_EQ(color.getColor(1).name(), "b");
        // The flag comes from the record and is not worked out from the count: with multi false
        // the colour still has three entries.
        EXPECT_EQ(color.isMultiColor(), multi);
        EXPECT_EQ(color.getColorName(), "own");
        EXPECT_EQ(color.activeIndex(), 2);
    }
}

TEST(ColorRecordReader, VersionThreeWithCountZeroSetsOnlyFlagNameAndIndex) {
    nsg::Color color;
    const NColor before = color.getActive();
    QDataStream in(multiRecord(true, 0, QStringLiteral("own"), {}));
    EXPECT_TRUE(readColorRecord(in, color));
    ASSERT_EQ(color.nColors(), 1);
    EXPECT_TRUE(color.getActive().isSameColor(before));
    EXPECT_TRUE(color.isMultiColor());
    EXPECT_EQ(color.getColorName(), "own");
    EXPECT_EQ(color.activeIndex(), 0);
}

TEST(ColorRecordReader, VersionsOneAndTwoGiveOneNamedColour) {
    nsg::Color color;
    // This second entry must be gone after the read: a single-colour record replaces the whole
    // list, not just the first entry.
    color.appendColor(NColor::fromRgb(1, 0, 0), 1.0f);
    QDataStream in(colorRecord(named(NColor::fromRgb(0.2f, 0.4f, 0.6f), "two")));
    in >> color;
    ASSERT_EQ(color.nColors(), 1);
    EXPECT_EQ(color.getActive().space(), NColor::XYZ);
    EXPECT_TRUE(color.getActive().isSameColor(NColor::fromRgb(0.2f, 0.4f, 0.6f)));
    EXPECT_EQ(color.getColorName(), "two");
    EXPECT_EQ(color.getActive().name(), "two");

    QByteArray v1;
    QDataStream out(&v1, QIODevice::WriteOnly);
    out << qint32(1) << 5.0f << 6.0f << 7.0f;
    nsg::Color one;
    QDataStream in1(v1);
    in1 >> one;
    EXPECT_EQ(one.getActive().name(), "");
    EXPECT_TRUE(one.getActive().isSameColor(NColor::fromXyz(5, 6, 7)));
}

TEST(ColorRecordReader, ReadingDoesNotChangeAColourThatSharesTheData) {
    nsg::Color original(NColor::fromRgb(1, 0, 0));
    nsg::Color target = original;
    QDataStream in(colorRecord(NColor::fromRgb(0, 0, 1)));
    in >> target;
    EXPECT_TRUE(original.getActive().isSameColor(NColor::fromRgb(1, 0, 0)));
    EXPECT_TRUE(target.getActive().isSameColor(NColor::fromRgb(0, 0, 1)));
}

TEST(ColorRecordReader, UnknownVersionConsumesOnlyItsVersion) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(7) << qint32(1) << qint32(2);
    nsg::Color color(NColor::fromRgb(0, 1, 0));
    QDataStream in(bytes);
    EXPECT_FALSE(readColorRecord(in, color));
    // Just the 4-byte version is consumed. The status stays Ok, so a caller learns of the failure
    // from the return value, not from the stream.
    EXPECT_EQ(in.device()->pos(), 4);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(color.getActive().isSameColor(NColor::fromRgb(0, 1, 0)));
}

// A count that the bytes cannot hold is refused at once instead of appending entries from a dry
// stream; counts that fit are read up to the first body that fails.
TEST(ColorRecordReader, CountIsBoundedByTheBytesLeft) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
        int entries;
    };
    QByteArray hostile = multiRecord(true, 0, QString(), {}, 0x7FFFFFFF);
    QByteArray negative = multiRecord(true, 0, QString(), kThree, -5);
    // Four bodies need at least 4 * 28 = 112 bytes, but the three written take 30 + 30 + 28 = 88.
    QByteArray oneTooMany = multiRecord(true, 0, QString(), kThree, 4);
    // A count that the bytes left could hold, but the second body is cut short.
    const QList<NColor> long3 = {named(NColor::fromXyz(1, 2, 3), "a name of twenty ch."),
                                 named(NColor::fromXyz(4, 5, 6), "a name of twenty ch."),
                                 named(NColor::fromXyz(7, 8, 9), "a name of twenty ch.")};
    QByteArray cut = multiRecord(true, 1, QStringLiteral("n"), long3);
    // The header takes 19 bytes and each body 24 + 4 + 40 = 68, so cutting 100 of the 223 bytes
    // leaves 104 for bodies. Three bodies of the minimum 28 would fit, so the count passes; the
    // second body then has 36 bytes and ends inside its name.
    cut.chop(100);
    const Case cases[] = {
        {"hostile", hostile, false, 1},
        {"negative", negative, false, 1},
        {"one too many", oneTooMany, false, 1},
        {"cut", cut, false, 1},
    };
    // Version 4, count 4, flag 1, index 4 and the length marker of a null string 4 make 17 bytes,
    // so no body follows.
    EXPECT_EQ(hostile.size(), 17);
    for (const Case& c : cases) {
        nsg::Color color;
        QDataStream in(c.bytes);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(readColorRecord(in, color), c.ok) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
        EXPECT_NE(in.status(), QDataStream::Ok) << c.what;
        EXPECT_EQ(color.nColors(), c.entries) << c.what;
    }
    nsg::Color color;
    QDataStream in(cut);
    readColorRecord(in, color);
    // A refused count also leaves one entry, so the number alone cannot tell the cases apart; here
    // that entry must be the first body.
    EXPECT_TRUE(color.getColor(0).isSameColor(long3[0]));
    EXPECT_EQ(color.getColor(0).name(), long3[0].name());
}

TEST(ColorDropPayload, MultiColourPayloadJoinsEveryEntry) {
    QByteArray payload = colorRecord(named(NColor::fromRgb(1, 0, 0), "red"));
    payload += multiRecord(true, 0, QStringLiteral("pair"), {kThree[0], kThree[1]});
    const nsg::Color color = colorFromMultiColorRecords(payload);
    // 1 + 2 entries: the first body of the version-3 record goes behind the red entry and does not
    // overwrite it.
    ASSERT_EQ(color.nColors(), 3);
    EXPECT_TRUE(color.isMultiColor());
    EXPECT_TRUE(color.getColor(0).isSameColor(NColor::fromRgb(1, 0, 0)));
    EXPECT_TRUE(color.getColor(1).isSameColor(kThree[0]));
    EXPECT_TRUE(color.getColor(2).isSameColor(kThree[1]));

    const nsg::Color empty = colorFromMultiColorRecords(QByteArray());
    EXPECT_TRUE(empty == nsg::Color());
    EXPECT_EQ(empty.nColors(), 1);
    EXPECT_FALSE(empty.isMultiColor());
}

TEST(ColorDropPayload, MultiColourPayloadStopsAtTheFirstBadRecord) {
    QByteArray payload = colorRecord(NColor::fromRgb(1, 0, 0));
    payload += colorRecord(NColor::fromRgb(0, 1, 0));
    // The refused record adds nothing, not even a default entry, and ends the walk, so the blue
    // record behind it is not reached.
    payload += multiRecord(true, 0, QString(), {}, 0x7FFFFFFF);
    payload += colorRecord(NColor::fromRgb(0, 0, 1));
    const nsg::Color color = colorFromMultiColorRecords(payload);
    ASSERT_EQ(color.nColors(), 2);
    EXPECT_TRUE(color.getColor(1).isSameColor(NColor::fromRgb(0, 1, 0)));
}

TEST(ColorDropPayload, QtColourDataDropsAlphaAndName) {
    QMimeData data;
    data.setColorData(QColor(255, 0, 0, 128));
    const nsg::Color color = colorFromQtColorData(data);
    // Qt colour data stays in RGB, whereas colours read from records come back as XYZ.
    EXPECT_EQ(color.getActive().space(), NColor::RGB);
    EXPECT_TRUE(color.getActive().isSameColor(NColor::fromRgb(1, 0, 0)));
    EXPECT_EQ(color.getActive().name(), "");
}

}  // namespace
