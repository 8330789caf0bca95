// Scene-file and material-file information: the header-line versions, the line scan of text
// scenes, the two passes over binary scenes, and the material header lines.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "NMaterialInfo.h"
#include "NMzbInfo.h"
#include "mzb_writer.h"

using namespace mzb_test;

namespace {

// Builds small text, binary and material files from literals and helpers, reads them through
// NMzbInfo or NMaterialInfo and compares the answers with expected values. Bytes passed to
// MzbInfoTest::info are read twice, from a file in the fixture's temporary folder and from a
// buffer; both readings must agree before the caller checks the returned one. Answers bundles the
// results that are not images so that one comparison covers them, while icons go through
// samePixels. The picture comes from a fixed number sequence, so each run embeds the same pixels.
// The material test reads from disk alone.
QImage sampleImage() {
    // Varied enough that its PNG is a few kilobytes.
    QImage image(24, 16, QImage::Format_ARGB32);
    uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and the same
            // on each run. Its upper bytes give red and green; blue climbs to 184 with x and alpha
            // falls from 255 to 105 with y. The noise keeps the PNG from shrinking to almost
            // nothing, which the icon test relies on.
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgba(int(state >> 24), int(state >> 16) & 255, 8 * x, 255 - 10 * y));
        }
    return image;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A null first image is never equal, so an icon that failed to decode cannot pass by accident.
// Both sides are converted to one format first, because a decoded PNG may come back in another
// format than the picture it was made from.
bool samePixels(const QImage& a, const QImage& b) {
    return !a.isNull() && a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Filled by position, here and in the expected tables: version, product version, then the four
// flags. Moving a field would silently change what the brace lists mean, as neighbours share a
// type.
struct Answers {
    int version, productVersion;
    bool valid, ignoreGeometry, gpu, icon;
    bool operator==(const Answers&) const = default;
};

Answers answers(const NMzbInfo& info) {
    return {info.version(),           info.productVersion(), info.valid(),
            info.canIgnoreGeometry(), info.offlineUseGpu(),  info.hasIcon()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Answers. Without it a failed comparison would print raw bytes.
void PrintTo(const Answers& a, std::ostream* os) {
    *os << a.version << "/" << a.productVersion << " valid " << a.valid << " ignore " << a.ignoreGeometry
        << " gpu " << a.gpu << " icon " << a.icon;
}

class MzbInfoTest : public ::testing::Test {
protected:
    // The information from the file and from the same bytes in a buffer, which must agree.
    NMzbInfo info(const QByteArray& bytes) {
        // The counter moves on before each use, so several calls within one test get separate
        // files (scene1.mzl, scene2.mzl) and none overwrites another.
        const QString path = dir.filePath(QStringLiteral("scene%1.mzl").arg(++count));
        EXPECT_TRUE(writeFile(path, bytes));
        // Whatever the readers print is captured and dropped. GoogleTest allows one stdout capture
        // at a time, so a caller must not hold its own capture around this method.
        testing::internal::CaptureStdout();
        NMzbInfo fromFile(path);
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        NMzbInfo fromDevice(buffer);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(answers(fromFile), answers(fromDevice));
        EXPECT_EQ(fromFile.icon().convertToFormat(QImage::Format_ARGB32),
                  fromDevice.icon().convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(fromFile.path(), path);
        EXPECT_TRUE(fromDevice.path().isEmpty());
        // The result read from the file is returned, not the one from the device: the buffer and
        // its bytes end with this call, while the file stays until the fixture is destroyed.
        return fromFile;
    }
    QTemporaryDir dir;
    int count = 0;
};

// The expected product version is tied to the file version by pairs, not by a fixed difference: 7
// gives 5 and 12 gives 10, but 1 gives 1. Geometry can be ignored from 7 on in these cases and not
// at 6. A header line with an unlisted number gives -1 twice, whereas text that is no header line
// gives 0 twice.
TEST_F(MzbInfoTest, HeaderLineGivesTheVersions) {
    const struct {
        QByteArray line;
        Answers expected;
    } cases[] = {
        {"//---tarvell:mzl:7---", {7, 5, true, true, false, false}},
        {"//---tarvell:mzl:6---", {6, 4, true, false, false, false}},
        {"//---tarvell:mzl:3---", {-1, -1, false, false, false, false}},
        {"//---tarvell:mzl:1---", {1, 1, true, false, false, false}},
        {"//---tarvell:mzl:9---", {9, 7, true, true, false, false}},
        {"//---tarvell:mzl:012---", {12, 10, true, true, false, false}},
        // Tested as prefixes in table order: "20" begins like "2".
        {"//---tarvell:mzl:20---", {2, 2, true, false, false, false}},
        {"//---tarvell:mzl:x---", {-1, -1, false, false, false, false}},
        {"// a comment line of text", {0, 0, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(answers(info(c.line + "\n// more\n")), c.expected);
    }
    EXPECT_EQ(answers(info("//---tarvell:mz")), (Answers{0, 0, false, false, false, false}));  // 15 bytes
}

QByteArray textScene(int keyLine, const QByteArray& key) {
    QByteArray text = "//---tarvell:mzl:8---\n";
    for (int line = 2; line <= 120; ++line)
        text += line == keyLine ? key + "\n" : QByteArray("// filler line\n");
    return text;
}

TEST_F(MzbInfoTest, TextSceneKeysCountWithinTheFirstHundredLines) {
    EXPECT_TRUE(info(textScene(50, "\"offline_render_engine\" 3")).offlineUseGpu());
    EXPECT_TRUE(info(textScene(100, "   \"offline_render_engine\" 4")).offlineUseGpu());
    EXPECT_FALSE(info(textScene(101, "\"offline_render_engine\" 3")).offlineUseGpu());
    EXPECT_FALSE(info(textScene(50, "\"offline_render_engine\" 2")).offlineUseGpu());
    // The first setting counts; a long line before it is one line.
    QByteArray text = "//---tarvell:mzl:8---\n" + QByteArray(3000, 'a') + "\n\"offline_render_engine\" 3\n" +
                      "\"offline_render_engine\" 1\n";
    EXPECT_TRUE(info(text).offlineUseGpu());
}

TEST_F(MzbInfoTest, TextSceneIconLine) {
    const QImage image = sampleImage();
    const QByteArray hex = png(image).toHex();
    // Guards the test's own premise: with a smaller picture the cases below would still pass but
    // would no longer cover an icon line that has to be put together from several pieces.
    ASSERT_GT(hex.size(), 1024);  // longer than one piece of a line
    // Unindented: the format byte, then the text from byte 9.
    const NMzbInfo plain =
        info("//---tarvell:mzl:8---\n// x\nicon bX P" + hex + "\n\"offline_render_engine\" 3\n");
    EXPECT_TRUE(plain.hasIcon());
    EXPECT_TRUE(samePixels(plain.icon(), image));
    // The engine key stands after the icon line, so this also shows that the scan goes on once an
    // icon has been found.
    EXPECT_TRUE(plain.offlineUseGpu());
    // Indented by two blanks: the text still starts 9 bytes after the line start.
    const NMzbInfo indented = info("//---tarvell:mzl:8---\n  icon bX" + hex + "\r\n");
    EXPECT_TRUE(indented.hasIcon());
    EXPECT_TRUE(samePixels(indented.icon(), image));
    // Shorter than 10 characters: no icon.
    EXPECT_FALSE(info("//---tarvell:mzl:8---\nicon bX 1\n// end of the scene\n").hasIcon());
    EXPECT_TRUE(info("//---tarvell:mzl:8---\n// none\n").icon().isNull());
}

// Puts the engine parameter either between the vornrtopt.so record and its closing 54, or ahead of
// the module. The second module always sets the same parameter to 1, so a reader that ignored
// module names would get the wrong answer. The icon comes before record 37, where the reader's
// modes 1 and 2 stop.
QByteArray binaryScene(uint64_t junkBeforeRecords, bool engineInModule, const QByteArray& iconBytes) {
    Records r;
    if (!engineInModule) r.intParameter("offline_render_engine", 3);
    r.text(53, "vornrtopt.so");
    if (engineInModule) r.intParameter("offline_render_engine", 3);
    r.intParameter("render_engine", 1);
    r.record(54);
    r.text(53, "other.so");
    r.intParameter("offline_render_engine", 1);
    r.record(54);
    if (!iconBytes.isEmpty()) r.record(27, "P" + iconBytes);
    r.text(37, "camera");
    r.text(40, "more");
    r.end();
    // The offset counts from the start of the file, past the 128 header bytes: 40 bytes of junk
    // give 168. Zero stands for records that follow the header directly.
    const uint64_t offset = junkBeforeRecords == 0 ? 0 : 128 + junkBeforeRecords;
    return header(2, offset, 5) + QByteArray(int(junkBeforeRecords), '\x7F') + r.bytes();
}

TEST_F(MzbInfoTest, BinarySceneEngineAndIcon) {
    const QImage image = sampleImage();
    const QByteArray icon = png(image);
    for (uint64_t junk : {uint64_t(0), uint64_t(40)}) {
        SCOPED_TRACE(junk);
        const NMzbInfo inside = info(binaryScene(junk, true, icon));
        EXPECT_EQ(answers(inside), (Answers{20, 11, true, true, true, true}));
        EXPECT_TRUE(samePixels(inside.icon(), image));
        // The same parameter and value ahead of the module must not count, while the icon is found
        // either way.
        const NMzbInfo outside = info(binaryScene(junk, false, icon));
        EXPECT_FALSE(outside.offlineUseGpu());
        EXPECT_TRUE(samePixels(outside.icon(), image));
        EXPECT_FALSE(info(binaryScene(junk, true, {})).hasIcon());
    }
    // A binary scene whose header is broken gives only the versions.
    EXPECT_EQ(answers(info(header(2).left(100))), (Answers{20, 11, true, true, false, false}));
}

TEST_F(MzbInfoTest, UnreadableFileGivesNothing) {
    const NMzbInfo missing(dir.filePath(QStringLiteral("missing.mzl")));
    EXPECT_EQ(answers(missing), (Answers{0, 0, false, false, false, false}));
}

TEST_F(MzbInfoTest, DeviceIsProbedFromItsPositionThenReadFromTheStart) {
    QByteArray bytes = textScene(5, "\"offline_render_engine\" 4");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // From byte 3 the leading characters of the header line are missed, so the version is 0. After
    // the seek back to 0 the same buffer gives version 8 and its engine key.
    buffer.seek(3);  // the probe sees no header line
    EXPECT_EQ(NMzbInfo(buffer).version(), 0);
    buffer.seek(0);
    const NMzbInfo info(buffer);
    EXPECT_EQ(info.version(), 8);
    EXPECT_TRUE(info.offlineUseGpu());
}

// ---------------------------------------------------------------------------------------------
TEST(MaterialInfo, HeaderLinesGiveTheVersions) {
    QTemporaryDir dir;
    // The required version is the larger of the two: material 5 with shader 4.2 needs 5, material
    // 3 with shader 4.2 needs 4.2. Empty braces are null version numbers, expected when no line
    // matched. The lines may come in either order, the last one of a kind wins, and only the first
    // ten lines count. 99999999999 does not fit in an int and is treated as no version.
    const struct {
        const char* name;
        QByteArray text;
        bool valid;
        QVersionNumber version, shader, required;
    } cases[] = {
        {"material 5, shader 4.2", "//--vorn:mat:5--\n//--vorn:shader:4:2--\nbody\n", true, QVersionNumber(5),
         QVersionNumber(4, 2), QVersionNumber(5)},
        {"material 3, shader 4.2", "//--vorn:shader:4:2--\n//--vorn:mat:3--\n", true, QVersionNumber(3),
         QVersionNumber(4, 2), QVersionNumber(4, 2)},
        {"material only", "//--vorn:mat:7--", true, QVersionNumber(7), {}, QVersionNumber(7)},
        {"later line replaces",
         "//--vorn:mat:2--\n//--vorn:mat:6--\n",
         true,
         QVersionNumber(6),
         {},
         QVersionNumber(6)},
        {"after the tenth line",
         QByteArray("x\n").repeated(10) + "//--vorn:mat:5--\n//--vorn:shader:4:2--\n",
         false,
         {},
         {},
         {}},
        {"tenth line counts",
         QByteArray("x\n").repeated(9) + "//--vorn:mat:5--\n",
         true,
         QVersionNumber(5),
         {},
         QVersionNumber(5)},
        {"indented", " //--vorn:mat:5--\n", false, {}, {}, {}},
        {"too large", "//--vorn:mat:99999999999--\n", false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mat");
        ASSERT_TRUE(writeFile(path, c.text));
        const NMaterialInfo info(path);
        EXPECT_EQ(info.valid(), c.valid);
        EXPECT_EQ(info.version(), c.version);
        EXPECT_EQ(info.shaderVersion(), c.shader);
        EXPECT_EQ(info.requiredVersion(), c.required);
    }
    EXPECT_FALSE(NMaterialInfo(dir.filePath("missing.mat")).valid());
}

}  // namespace
