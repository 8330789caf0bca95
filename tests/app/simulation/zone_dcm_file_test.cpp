// The zone daylight-coefficient file and the assembly of its zone list.
#include "zone_dcm_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>

#include "full_disk.h"
#include "serialize_test_support.h"

using sensor_point_evaluation::DCMData;

namespace {

// Checks that zone lists survive a write and a read unchanged, that the writer refuses lists it
// cannot represent, and that the reader turns down damaged input. The fixture gives each test its
// own temporary folder, builds a known three-zone list, and compares zones field by field. Most
// tests write that list, alter either the values before the write or the raw bytes after it, then
// read it back and look at both the result and the zones that were kept. A separate test without
// the fixture covers how evaluation points are cut into zones by an offset table.
class ZoneDcmFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A file that can't be opened gives an empty array, just like a file of no bytes, so the tests
    // assert that the write succeeded before they compare contents.
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool put(const QString& file, const QByteArray& data) {
        // The size check catches a short write as well as the -1 that QFile returns on an error.
        // The file is closed when f goes out of scope, so the data is flushed before the caller
        // reads it.
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
    // Reads the bytes as a file of their own. A fresh file each time: rewriting one file over and
    // over makes the file system flush it at every close.
    bool readBytes(const QByteArray& data, DcmZoneList& zones) {
        // The counter gives sweep0.zdc, sweep1.zdc and so on, which keeps a name from being used
        // twice within one test.
        const QString file = path(QStringLiteral("sweep%1.zdc").arg(sweep_++));
        EXPECT_TRUE(put(file, data));
        const bool ok = readZoneDcmFile(file, zones);
        QFile::remove(file);
        return ok;
    }

    // Three zones, the first without samples, all sharing one pair of sun direction sets. The
    // small one keeps the byte-by-byte sweeps short.
    static DcmZoneList example(bool small = false) {
        // Both sets are made once and the samples are handed the same two pointers. The writer
        // depends on this agreement: it refuses a list whose samples have different sun
        // directions.
        const auto sun = testsupport::sunDirections(3);
        DcmZoneList zones;
        zones.push_back(testsupport::makeZone<DCMData>(QStringLiteral("Flur"), 0));
        zones.push_back(testsupport::makeZone<DCMData>(QStringLiteral("Wohnen"), small ? 1 : 3));
        zones.push_back(testsupport::makeZone<DCMData>(QStringLiteral("Küche"), small ? 1 : 2));
        // Counts up across zones, so no two samples get the same seed: in the full list "Wohnen"
        // takes 1 to 3 and "Küche" 4 and 5. A sample restored in the wrong place can then be told
        // apart by its values.
        float seed = 1.0f;
        for (auto& zone : zones)
            for (auto& sample : zone.samples)
                sample.value = testsupport::dcmValue(sun.first, sun.second, seed++);
        return zones;
    }

    static void expectSameZone(const Zone<DCMData>& a, const Zone<DCMData>& b) {
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.triangles, b.triangles);
        EXPECT_EQ(a.gridOrigin, b.gridOrigin);
        EXPECT_EQ(a.gridColumns, b.gridColumns);
        // ASSERT leaves only this helper, not the calling test, but it stops the loop below from
        // indexing past the shorter sample list.
        ASSERT_EQ(a.samples.size(), b.samples.size());
        for (std::size_t i = 0; i < a.samples.size(); ++i) {
            EXPECT_EQ(a.samples[i].position, b.samples[i].position);
            EXPECT_EQ(a.samples[i].inside, b.samples[i].inside);
            EXPECT_EQ(a.samples[i].value.directSky, b.samples[i].value.directSky);
            EXPECT_EQ(a.samples[i].value.indirectSun.coefficients,
                      b.samples[i].value.indirectSun.coefficients);
            // Compares the sets themselves, not the pointers: a list that was read back owns new
            // objects, so its pointers differ from those of the list that was written.
            EXPECT_EQ(*a.samples[i].value.directSun.directions, *b.samples[i].value.directSun.directions);
        }
    }

    // Removed with its contents when the fixture is destroyed. GoogleTest makes a new fixture for
    // each test, so names such as a.zdc can recur between tests.
    QTemporaryDir dir_;
    int sweep_ = 0;
};

}  // namespace

TEST_F(ZoneDcmFile, AnEmptyListIsSeventeenBytes) {
    ASSERT_TRUE(writeZoneDcmFile(path("empty.zdc"), {}));
    // Little-endian layout: an eight-byte payload length, a one-byte tag, then an eight-byte zone
    // count. The length counts what follows it, 1 + 8 = 9, and with its own 8 bytes the file comes
    // to 17.
    const QByteArray expected = QByteArray::fromHex(
        "0900000000000000"
        "01"
        "0000000000000000");
    EXPECT_EQ(bytes(path("empty.zdc")), expected);
    // Starts with three zones, so the empty result below proves that a successful read replaces
    // the list and doesn't append to it.
    DcmZoneList zones = example();
    EXPECT_TRUE(readZoneDcmFile(path("empty.zdc"), zones));
    EXPECT_TRUE(zones.empty());
}

TEST_F(ZoneDcmFile, RoundTripSharesTheSunDirectionsAcrossTheFile) {
    const DcmZoneList zones = example();
    ASSERT_TRUE(writeZoneDcmFile(path("a.zdc"), zones));
    DcmZoneList back;
    testsupport::MessageLog log;
    ASSERT_TRUE(readZoneDcmFile(path("a.zdc"), back));
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
    ASSERT_EQ(back.size(), zones.size());
    for (std::size_t z = 0; z < zones.size(); ++z) expectSameZone(back[z], zones[z]);
    // Taken from the second zone because the first has no samples.
    const auto& shared = back[1].samples[0].value;
    for (const auto& zone : back)
        for (const auto& sample : zone.samples) {
            // Compares pointers on purpose: equal contents would not show that the samples, across
            // zones too, share one set in memory instead of each holding a copy.
            EXPECT_EQ(sample.value.directSun.directions, shared.directSun.directions);
            EXPECT_EQ(sample.value.indirectSun.directions, shared.indirectSun.directions);
        }

    // Written again, the file is the same byte for byte.
    ASSERT_TRUE(writeZoneDcmFile(path("b.zdc"), back));
    EXPECT_EQ(bytes(path("b.zdc")), bytes(path("a.zdc")));
}

TEST_F(ZoneDcmFile, TheExampleFileKeepsItsKnownBytesAndReadsBack) {
    // Files written by earlier builds must stay readable and new ones the same: the example's file,
    // with its long sun-coefficient sequences, has a fixed size and digest.
    DcmZoneList zones = example();
    const auto sun = testsupport::sunDirections(145);
    float seed = 1.0f;
    for (auto& zone : zones)
        for (auto& sample : zone.samples) sample.value = testsupport::dcmValue(sun.first, sun.second, seed++);
    ASSERT_TRUE(writeZoneDcmFile(path("known.zdc"), zones));
    const QByteArray written = bytes(path("known.zdc"));
    // Size and digest depend on the test values as well as on the file layout, so a change to
    // example() or to the helpers that make the values breaks them even if the format is the same.
    EXPECT_EQ(written.size(), qsizetype{19687});
    EXPECT_EQ(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex().toStdString(),
              "c69e9a9e6b95e39cf826daf357064a61c76358f1e946be3a3ac00ae361e9884c");
    DcmZoneList back;
    ASSERT_TRUE(readZoneDcmFile(path("known.zdc"), back));
    ASSERT_EQ(back.size(), zones.size());
    for (std::size_t z = 0; z < zones.size(); ++z) {
        expectSameZone(back[z], zones[z]);
        for (std::size_t i = 0; i < zones[z].samples.size(); ++i) {
            // expectSameZone doesn't compare the direct sun's coefficients or the indirect sky, so
            // they are checked here.
            EXPECT_EQ(back[z].samples[i].value.directSun.coefficients,
                      zones[z].samples[i].value.directSun.coefficients);
            EXPECT_EQ(back[z].samples[i].value.indirectSky, zones[z].samples[i].value.indirectSky);
        }
    }
}

TEST_F(ZoneDcmFile, SamplesWithDifferentSunDirectionsAreRefusedAndTheOldFileKept) {
    ASSERT_TRUE(writeZoneDcmFile(path("keep.zdc"), example()));
    const QByteArray before = bytes(path("keep.zdc"));
    DcmZoneList zones = example();
    // Only the last of the five samples differs, with a set made for 4 directions instead of 3, so
    // the writer has to compare through to the end of the list.
    zones[2].samples[1].value.directSun.directions = testsupport::sunDirections(4).first;
    testsupport::MessageLog log;
    EXPECT_FALSE(writeZoneDcmFile(path("keep.zdc"), zones));
    // The refusal must come without touching the destination: the bytes of the earlier save are
    // still there.
    EXPECT_EQ(bytes(path("keep.zdc")), before);

    // Equal sets in separate objects are the same directions and are fine.
    zones = example();
    // The copy has a new address but equal points, so this passes only if the writer accepts sets
    // by value and not just by pointer.
    zones[2].samples[1].value.directSun.directions =
        std::make_shared<SphericalPointSet>(*zones[2].samples[1].value.directSun.directions);
    EXPECT_TRUE(writeZoneDcmFile(path("keep.zdc"), zones));
}

TEST_F(ZoneDcmFile, MissingFoldersAndFiles) {
    EXPECT_FALSE(writeZoneDcmFile(path("no/such/folder/a.zdc"), example()));
    // The writer must not create missing parent folders, not even the first one of the path.
    EXPECT_FALSE(QDir(path("no")).exists());
    DcmZoneList zones = example();
    EXPECT_FALSE(readZoneDcmFile(path("missing.zdc"), zones));
    // A file that can't be opened leaves the caller's list as it was, samples included.
    EXPECT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[1].samples.size(), 3u);
}

TEST_F(ZoneDcmFile, AnotherFirstPayloadTagLeavesTheListAlone) {
    ASSERT_TRUE(writeZoneDcmFile(path("a.zdc"), {}));
    QByteArray data = bytes(path("a.zdc"));
    // Byte 8 is the tag, the first byte after the eight-byte length. The length and the zone count
    // stay valid, so the tag alone causes the refusal.
    data[8] = 0;
    ASSERT_TRUE(put(path("a.zdc"), data));
    DcmZoneList zones = example();
    EXPECT_FALSE(readZoneDcmFile(path("a.zdc"), zones));
    EXPECT_EQ(zones.size(), 3u);
}

TEST_F(ZoneDcmFile, ATruncatedFileFailsAndKeepsTheZonesBeforeTheCut) {
    const DcmZoneList zones = example(true);
    ASSERT_TRUE(writeZoneDcmFile(path("a.zdc"), zones));
    const QByteArray whole = bytes(path("a.zdc"));
    testsupport::MessageLog log;
    // Runs from an empty file to one that lacks just its last byte. The whole file is left out,
    // since it would read successfully.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        DcmZoneList back;
        ASSERT_FALSE(readBytes(whole.left(cut), back)) << cut;
        // Any cut takes at least one byte from the last zone, so that zone must never appear in
        // the result. The zones that do appear must be complete, which the next line checks.
        ASSERT_LT(back.size(), zones.size());
        for (std::size_t z = 0; z < back.size(); ++z) expectSameZone(back[z], zones[z]);
    }
    // The cut just before the last zone keeps the first two whole.
    ASSERT_TRUE(put(path("cut.zdc"), whole.left(whole.size() - 1)));
    DcmZoneList back;
    EXPECT_FALSE(readZoneDcmFile(path("cut.zdc"), back));
    EXPECT_EQ(back.size(), 2u);
}

TEST_F(ZoneDcmFile, ADamagedFileNeverCrashes) {
    // Every byte in turn set to values that make large or negative counts and lengths, wrong tags
    // and wrong schemes: each read either succeeds or fails and never reads or allocates past the data.
    ASSERT_TRUE(writeZoneDcmFile(path("a.zdc"), example(true)));
    const QByteArray whole = bytes(path("a.zdc"));
    int failed = 0;
    testsupport::MessageLog log;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (char value : {'\xff', '\x7f', '\x40', '\x01', '\x00'}) {
            // Writing the value already there would leave the file undamaged, and its successful
            // read would say nothing.
            if (whole[i] == value) continue;
            QByteArray damaged = whole;
            damaged[i] = value;
            DcmZoneList zones;
            // Failures are counted, not demanded for each change: a new byte inside a coefficient,
            // for example, can still make a readable file. What the sweep requires is that each
            // read returns.
            if (!readBytes(damaged, zones)) ++failed;
        }
    }
    EXPECT_GT(failed, 0);
    // Trailing bytes after the zones are damage too.
    ASSERT_TRUE(put(path("long.zdc"), whole + QByteArray(3, '\0')));
    DcmZoneList zones;
    EXPECT_FALSE(readZoneDcmFile(path("long.zdc"), zones));
}

// A zone whose geometry holds a number that is not finite or beyond any building is damage: a
// triangle corner of NaN or 1e300 once left that triangle out of the zone's picture without a word.
TEST_F(ZoneDcmFile, GeometryThatIsNotFiniteOrBeyondABuildingIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::function<void(Zone<DCMData>&)> damage;
        const char* reason;
    };
    // Indices in the code start at 0 and numbers in the messages at 1, so triangles[1] is reported
    // as triangle 2 and samples[2] as sample 3. The cases mix NaN, infinities (HUGE_VAL and
    // HUGE_VALF) and finite numbers beyond the limit, such as -3e38f.
    const Case cases[] = {
        {[&](Zone<DCMData>& z) { z.triangles[1][2].y = nan; }, "a corner of triangle 2"},
        {[](Zone<DCMData>& z) { z.triangles[0][0].x = 1e300; }, "a corner of triangle 1"},
        {[](Zone<DCMData>& z) { z.triangles[0][1].z = -HUGE_VAL; }, "a corner of triangle 1"},
        {[&](Zone<DCMData>& z) { z.gridOrigin.x = nan; }, "its grid's origin"},
        {[](Zone<DCMData>& z) { z.gridWidth = HUGE_VALF; }, "its grid's width"},
        {[](Zone<DCMData>& z) { z.gridDepth = -3e38f; }, "its grid's depth"},
        {[](Zone<DCMData>& z) { z.samples[2].position.z = 1e300; }, "the position of sample 3"},
    };
    for (const Case& c : cases) {
        DcmZoneList zones = example();
        c.damage(zones[1]);
        // The writer accepts these values; it is the reader that checks them.
        ASSERT_TRUE(writeZoneDcmFile(path("damaged.zdc"), zones));
        DcmZoneList back;
        QString why;
        EXPECT_FALSE(readZoneDcmFile(path("damaged.zdc"), back, &why)) << c.reason;
        // The expected text names the file, the zone by number and name, the field and the limit,
        // so a change of wording in the reader has to be made here too.
        EXPECT_EQ(why, path("damaged.zdc") + QStringLiteral(": zone 2 (\"Wohnen\"): ") +
                           QString::fromLatin1(c.reason) +
                           QStringLiteral(" is not finite or beyond 1e+09 m"));
        // The zones before the damaged one are kept, as after any damage.
        ASSERT_EQ(back.size(), 1u);
        expectSameZone(back[0], zones[0]);
    }
    // A sun direction that is not finite compares as nearer to no sun: as the first of its set it
    // is taken for every hour, anywhere else for none.
    for (const bool direct : {true, false}) {
        DcmZoneList zones = example();
        const auto& first = zones[1].samples[0].value;
        // Damages a copy, because the original set is shared by the samples of the list. The copy
        // then goes into every sample below, as the writer would refuse a list in which only some
        // samples had it.
        auto damaged = std::make_shared<SphericalPointSet>(direct ? *first.directSun.directions
                                                                  : *first.indirectSun.directions);
        damaged->points[1].y = nan;
        for (auto& zone : zones)
            for (auto& sample : zone.samples)
                (direct ? sample.value.directSun : sample.value.indirectSun).directions = damaged;
        ASSERT_TRUE(writeZoneDcmFile(path("sun.zdc"), zones));
        DcmZoneList back;
        QString why;
        EXPECT_FALSE(readZoneDcmFile(path("sun.zdc"), back, &why));
        EXPECT_EQ(why, path("sun.zdc") +
                           (direct ? QStringLiteral(": direction 2 of the direct sun is not finite")
                                   : QStringLiteral(": direction 2 of the indirect sun is not finite")));
        // The sets come with the first sample, in the second zone: the first is kept.
        ASSERT_EQ(back.size(), 1u);
        expectSameZone(back[0], zones[0]);
    }
    // Far but finite, as a building can lie, reads.
    DcmZoneList far = example();
    // Moves only the x coordinates, by 9e8, which stays below the 1e9 limit that the messages
    // above state.
    for (auto& t : far[1].triangles)
        for (auto& p : t) p.x += 9e8;
    ASSERT_TRUE(writeZoneDcmFile(path("far.zdc"), far));
    DcmZoneList back;
    EXPECT_TRUE(readZoneDcmFile(path("far.zdc"), back));
}

TEST_F(ZoneDcmFile, AHugeZoneCountIsRefusedWithoutAllocating) {
    // The length of 9 and the tag are valid, so only the count is wrong: read as little-endian it
    // is 2^63 - 1, the largest signed 64-bit number. Reserving space for it before comparing it
    // with the data left would fail.
    QByteArray data = QByteArray::fromHex(
        "0900000000000000"
        "01"
        "ffffffffffffff7f");
    ASSERT_TRUE(put(path("huge.zdc"), data));
    DcmZoneList zones;
    EXPECT_FALSE(readZoneDcmFile(path("huge.zdc"), zones));
    EXPECT_TRUE(zones.empty());
    // A stated payload length far beyond the file.
    data = QByteArray::fromHex(
        "ffffffffffffffff"
        "01"
        "0000000000000000");
    ASSERT_TRUE(put(path("huge.zdc"), data));
    testsupport::MessageLog log;
    EXPECT_FALSE(readZoneDcmFile(path("huge.zdc"), zones));
    EXPECT_TRUE(zones.empty());
}

TEST(BuildDcmZones, SamplesFollowTheZoneRanges) {
    sensor_point_evaluation::EvaluationPoints points;
    for (int i = 0; i < 5; ++i) {
        points.positions.push_back({double(i), 1.0, 0.85});
        points.normalIndex.push_back(0);
        points.inside.push_back(i != 2);
        // Gives points 0 to 4 the cells (0,10), (0,11), (1,10), (1,11) and (2,10). Row and column
        // never have the same value, so swapping them would show.
        points.gridCell.push_back({i / 2, i % 2 + 10});
    }
    points.normals.push_back({0, 0, 1});
    sensor_point_evaluation::zone_sample_gen::SampleSet sampling;
    sampling.zones.resize(3);
    sampling.grids.resize(3);
    sampling.zones[0].name = QStringLiteral("Zone 1");
    sampling.zones[1].name = QStringLiteral("Zone 2");
    sampling.zones[1].triangles.push_back({vornVector{0, 0, 0}, vornVector{1, 0, 0}, vornVector{0, 1, 0}});
    sampling.grids[1] = {vornVector{0.5, 0.5, 0.85}, 2.0f, 1.0f, 4, 2};
    sampling.zones[2].name = QStringLiteral("Zone 3");
    // One entry more than there are zones: zone i takes the points from offsets[i] up to but not
    // including offsets[i + 1]. Here the first zone gets points 0 and 1, the second none, and the
    // third points 2 to 4.
    sampling.offsets = {0, 2, 2, 5};

    const auto sun = testsupport::sunDirections(2);
    std::vector<DCMData> results;
    for (int i = 0; i < 5; ++i) results.push_back(testsupport::dcmValue(sun.first, sun.second, float(i)));

    // An empty result list is valid input: the zones still come back with names, triangles and
    // grids, but without samples.
    for (bool with_results : {true, false}) {
        std::vector<double> progress;
        const auto zones = buildDcmZones(points, sampling, with_results ? results : std::vector<DCMData>{},
                                         [&](double p) { progress.push_back(p); });
        ASSERT_TRUE(zones);
        ASSERT_EQ(zones->size(), 3u);
        // Progress is reported once after each zone, the empty one included, as the share of zones
        // done. The comparison is exact, so the fractions must be computed as a single division.
        EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
        EXPECT_EQ((*zones)[1].name, QStringLiteral("Zone 2"));
        EXPECT_EQ((*zones)[1].triangles.size(), 1u);
        EXPECT_EQ((*zones)[1].gridOrigin, (vornVector{0.5, 0.5, 0.85}));
        EXPECT_EQ((*zones)[1].gridWidth, 2.0f);
        EXPECT_EQ((*zones)[1].gridRows, 2);
        EXPECT_TRUE((*zones)[1].samples.empty());
        if (!with_results) {
            for (const auto& zone : *zones) EXPECT_TRUE(zone.samples.empty());
            continue;
        }
        ASSERT_EQ((*zones)[0].samples.size(), 2u);
        ASSERT_EQ((*zones)[2].samples.size(), 3u);
        const auto& s = (*zones)[2].samples[0];  // point 2
        EXPECT_EQ(s.position, (vornVector{2.0, 1.0, 0.85}));
        EXPECT_EQ(s.row, 1);
        EXPECT_EQ(s.column, 10);
        EXPECT_FALSE(s.inside);
        // Result 2 was made with its own seed, so this shows that results are picked by the
        // point's index in the whole set and not by its place within the zone.
        EXPECT_EQ(s.value.directSky, results[2].directSky);
        EXPECT_EQ(s.value.directSun.directions, sun.first);
    }

    // Ranges that do not fit the points give no list.
    sampling.offsets = {0, 2, 2, 6};
    EXPECT_FALSE(buildDcmZones(points, sampling, results, {}));
    // The second range would run from 3 back to 2. The final offset does match the 5 points, so
    // checking the end alone would not catch it.
    sampling.offsets = {0, 3, 2, 5};
    EXPECT_FALSE(buildDcmZones(points, sampling, results, {}));
}

TEST_F(ZoneDcmFile, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    const DcmZoneList zones = example();
    // Takes the path as its argument, so both helpers below can run the same save on a destination
    // of their own.
    const auto save = [&](const QString& file) { return writeZoneDcmFile(file, zones); };
    full_disk::expect_fails_with_size_limit(dir_.path(), "zones.zdc", save);
    full_disk::small_tmpfs disk;
    SOLMERE_NEED_TMPFS(disk);
    full_disk::expect_fails_on_full_tmpfs(disk, "zones.zdc", save);
}

TEST_F(ZoneDcmFile, AFifoIsRefusedAtOnce) {
    const QString fifo = path("pipe.zdc");
    // Opening a FIFO for reading normally waits until some process opens it for writing, and
    // nothing here does. The reader therefore has to look at the file type before it opens the
    // path.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    DcmZoneList zones;
    testsupport::MessageLog log;
    EXPECT_FALSE(readZoneDcmFile(fifo, zones));  // would block without the check
    EXPECT_TRUE(log.messages.join('|').contains("is a FIFO")) << log.messages.join('|').toStdString();
}
