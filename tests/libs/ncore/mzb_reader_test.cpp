// The record reader of binary scene and material files: the header check, the framing of records,
// the three parse modes, the statements of every record kind, zlib and protected blocks, the
// cipher, includes and lengths that do not fit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "NMzbIO.h"
#include "NMzbReader.h"
#include "mzb_recorder.h"
#include "mzb_writer.h"

using namespace mzb_test;

namespace {

// Writes record streams with the Records helper, runs MzbReader over them and compares the calls
// that reached a Recorder, one text line per call, with an expected list. Tests of plain records
// go through parseBytes, which starts at the first record; tests that need a salt put a header in
// front and call readHeader before parse. Include tests work on real files through the
// MzbReaderIncludes fixture. The parse result, the printed text and failedStatement are checked
// separately, because a statement can fail while the parse still returns true. Cipher tests drive
// DecryptMzbIO and NMzbBlockCipher directly.
struct Parsed {
    bool result = false;
    std::string out;  // what the reader printed
    std::vector<std::string> lines;
};

// Expects bytes that begin with a record, since no header is read here; a protected block, which
// depends on the header's salt, needs its own setup. The recorder is taken by value, so a test can
// preset its answers and still start each run with its own lines.
Parsed parseBytes(const QByteArray& bytes, int mode, Recorder recorder = Recorder()) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QIODeviceMzbIO io(buffer);
    MzbReader reader(io);
    Parsed p;
    testing::internal::CaptureStdout();
    p.result = reader.parse(recorder, mode);
    // Pushes out text still held in the stdio buffer so that it is part of the capture read next.
    std::fflush(stdout);
    p.out = testing::internal::GetCapturedStdout();
    p.lines = recorder.lines;
    return p;
}

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
struct HeaderCase {
    const char* name;
    QByteArray bytes;
    bool ok;
    const char* printed;
    int size;
};

TEST(MzbReaderHeader, ChecksSizeMagicAndVersion) {
    QByteArray v3 = header(1);
    // The version is a 32-bit word at byte 24. Changing only that word leaves size and magic good,
    // so the version check alone can refuse the header.
    v3.replace(24, 4, u32(3));
    // Each refused case is sound in the respects checked before its own: 63 bytes is one short of
    // the basic header, and 100 bytes holds a whole basic header but not the 128 bytes that
    // version 2 needs. A refused header leaves headerSize at 0.
    const HeaderCase cases[] = {
        {"63 bytes", header(1).left(63), false, "Missing header?\n", 0},
        {"version 3", v3, false, "Unsupported mzb version 3\n", 0},
        {"version 2, 100 bytes", header(2).left(100), false, "Missing extended header?\n", 0},
        {"no magic", QByteArray(128, 'x'), false, "Not a mzb file\n", 0},
        {"scene, version 1", header(1), true, "", 64},
        {"scene, version 2", header(2, 0, 0x01020304), true, "", 128},
        {"material, version 2", header(2, 0, 7, true), true, "", 128},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = c.bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QIODeviceMzbIO io(buffer);
        MzbReader reader(io);
        testing::internal::CaptureStdout();
        EXPECT_EQ(reader.readHeader(), c.ok);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(reader.headerSize(), c.size);
        // The stream is left right after the header.
        if (c.ok) {
            EXPECT_EQ(buffer.pos(), c.size);
        }
    }
}

TEST(MzbReaderHeader, KeepsOffsetAndSalt) {
    // The offset needs more than 32 bits: cut to a 32-bit value it would come back as 0x22334455.
    // The salt is the first word after the 64-byte basic header, and its four different bytes
    // would show a wrong byte order.
    QByteArray data = header(2, 0x1122334455ull, 0xA1B2C3D4);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QIODeviceMzbIO io(buffer);
    MzbReader reader(io);
    ASSERT_TRUE(reader.readHeader());
    EXPECT_EQ(reader.headerVersion(), 2u);
    EXPECT_EQ(reader.recordStreamOffset(), 0x1122334455ull);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(reader.header()) + 64, 4), u32(0xA1B2C3D4));
}

// ---------------------------------------------------------------------------------------------
TEST(MzbReaderFraming, PaddingShortWordAndLongLengths) {
    const QByteArray blob = "\x01\x02\x03";
    Records r;
    // Bytes 0 and 1 are both padding, kind 0 with either low bit. A 1 has no length byte after it,
    // although the low bit means a one-byte length in other tags.
    r.padding(QByteArray("\x00\x01\x00", 3));
    r.record(27, blob, Framing::Byte);
    r.padding(QByteArray("\x01", 1));
    r.record(27, blob + "\x04", Framing::Word);
    r.record(65, u32(2) + u32(1) + "a" + u32(2) + "bc" + "list", Framing::Long);
    // No operation belongs to kind 100. Its length is still known, so the reader prints a message,
    // steps over the payload and delivers the next record.
    r.record(100, "ignored");
    r.text(40, "after");
    r.end();
    // The tags as framed.
    const QByteArray bytes = r.bytes();
    // A tag is the kind shifted left by one, with the low bit set for a one-byte length: 27 * 2 +
    // 1 = 0x37. With a four-byte length the bit is clear, giving 0x36 at byte 9. The long form
    // starts with 0x02 and a word whose top bit is set and whose low bits hold the kind,
    // 0x80000000 | 65 = 0x80000041; an eight-byte length follows.
    EXPECT_EQ(uint8_t(bytes[3]), 0x37);
    EXPECT_EQ(uint8_t(bytes[4]), 3);
    EXPECT_EQ(uint8_t(bytes[8]), 0x01);
    EXPECT_EQ(uint8_t(bytes[9]), 0x36);
    EXPECT_EQ(bytes.mid(18, 5), QByteArray("\x02", 1) + u32(0x80000041));
    const Parsed p = parseBytes(bytes, 0);
    EXPECT_TRUE(p.result);
    EXPECT_EQ(p.out, "Unknown token '100'\n");
    EXPECT_EQ(p.lines,
              (Lines{"blob 010203", "blob 01020304", "parameter list 32778 2 [a] [bc]", "40 after"}));
}

TEST(MzbReaderFraming, EndOfDataWithoutEndRecordIsTrueAndShortLengthIsFalse) {
    // Data that stops between two records counts as a normal end. Stopping inside a record does
    // not: 0x36 announces a four-byte length of which only two bytes follow.
    Records r;
    r.text(40, "x");
    EXPECT_TRUE(parseBytes(r.bytes(), 0).result);
    EXPECT_FALSE(parseBytes(r.bytes() + QByteArray("\x36\x01\x00", 3), 0).result);
    // A record longer than the data left.
    EXPECT_FALSE(parseBytes(QByteArray("\x51\x09"
                                       "abc",
                                       5),
                            0)
                     .result);
}

// ---------------------------------------------------------------------------------------------
TEST(MzbReaderModes, ModeTwoDeliversTheModuleAndItsIntegerParameters) {
    // Everything around the module is there to be left out: text 40 and the non-integer parameter
    // 11 inside it, and a second module behind record 37. Only the module's start, its integer
    // parameter and its end may arrive.
    Records r;
    r.text(53, "vornrtopt.so");
    r.text(40, "not in mode 2");
    r.intParameter("render_engine", 1);
    r.typed(11, u32(7), "a float");
    r.record(54);
    r.text(37, "stop here");
    r.text(53, "never.so");
    r.end();
    const Parsed p = parseBytes(r.bytes(), 2);
    EXPECT_TRUE(p.result);
    EXPECT_EQ(p.lines,
              (Lines{"beginModule vornrtopt.so", "parameter render_engine 6 01000000", "endModule"}));
}

TEST(MzbReaderModes, ModeOneDeliversOnlyBlobsAndStopsAtTheStopRecords) {
    // Each of these kinds ends the parse in modes 1 and 2 alike, with a true result. The second
    // blob, bb, stands behind the stop record and must not show up in mode 1.
    for (uint32_t stop : {6u, 37u, 42u, 67u, 127u}) {
        SCOPED_TRACE(stop);
        for (int mode : {1, 2}) {
            Records r;
            r.text(53, "vornrtopt.so");
            r.intParameter("render_engine", 2);
            r.record(27, "\xAA");
            r.text(40, "skipped");
            // Kind 67 opens a block and needs its full 16-byte payload; a block size of 0 means
            // that no block data follows it.
            r.record(stop, stop == 67 ? u64(0) + u32(0) + u32(0) : QByteArray("s"));
            r.record(27, "\xBB");
            r.record(54);
            r.end();
            const Parsed p = parseBytes(r.bytes(), mode);
            EXPECT_TRUE(p.result);
            if (mode == 1)
                EXPECT_EQ(p.lines, (Lines{"blob aa"}));
            else
                EXPECT_EQ(p.lines, (Lines{"beginModule vornrtopt.so", "parameter render_engine 6 02000000"}));
        }
    }
}

// ---------------------------------------------------------------------------------------------
TEST(MzbReaderRecords, TypedParametersReachParameterWithTypeAndSize) {
    // Each row gives the record kind, the size of its value in bytes and the type number that must
    // reach parameter. The size comes from the kind and not from the stream, so the name begins
    // right after that many bytes.
    const struct {
        uint32_t kind, size, type;
    } typed[] = {{11, 4, 3},   {12, 8, 14}, {13, 16, 15}, {14, 4, 6},  {15, 8, 16},
                 {17, 16, 18}, {18, 4, 7},  {19, 12, 1},  {20, 16, 2}, {21, 24, 5},
                 {22, 128, 9}, {24, 4, 23}, {26, 8, 4},   {71, 4, 25}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.kind);
        QByteArray value;
        // Bytes counting up from 1 make a swapped, shifted or shortened value visible in the hex
        // text.
        for (uint32_t i = 0; i < t.size; ++i) value += char(i + 1);
        Records r;
        r.typed(t.kind, value, "p");
        r.end();
        const Parsed p = parseBytes(r.bytes(), 0);
        EXPECT_TRUE(p.result);
        EXPECT_EQ(p.lines, (Lines{"parameter p " + std::to_string(t.type) + " " +
                                  Recorder::hex(value.constData(), value.size())}));
    }
    Records r;
    r.textParameter("name", "value text");
    r.end();
    EXPECT_EQ(parseBytes(r.bytes(), 0).lines, (Lines{"parameter name 10 value text"}));
}

TEST(MzbReaderRecords, ArraysReachParameterWithCountAndElements) {
    // The array types are 0x8000 plus the type of a single element: 32769 is 0x8000 + 1, and type
    // 1 is the 12-byte value of kind 19 in the test above. The element count follows from the
    // data, so 36 bytes of 12-byte elements give 3.
    const struct {
        uint32_t kind, size, type;
    } arrays[] = {{58, 12, 32769}, {66, 16, 32770}, {60, 4, 32771},  {61, 8, 32772},
                  {59, 24, 32773}, {62, 4, 32775},  {64, 128, 32777}};
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.kind);
        QByteArray elements;
        for (uint32_t i = 0; i < 3 * a.size; ++i) elements += char(i * 7);
        Records r;
        r.array(a.kind, "arr", elements);
        r.end();
        const Parsed p = parseBytes(r.bytes(), 0);
        EXPECT_TRUE(p.result);
        EXPECT_EQ(p.lines, (Lines{"parameter arr " + std::to_string(a.type) + " 3 " +
                                  Recorder::hex(elements.constData(), elements.size())}));
    }
}

TEST(MzbReaderRecords, IntegerArrayAsksForTheTypeFirst) {
    const QByteArray elements = u32(5) + u32(uint32_t(-2));
    // An answer of 6 or 0 makes the reader deliver the integers singly between beginList and
    // endList. The other answers tried here get the whole array at once, and then the type passed
    // on is 32774 whatever was answered, even for 32775. The item -2 shows that the words are read
    // as signed.
    for (uint32_t answer : {32774u, 32775u, 4096u, 6u, 0u}) {
        SCOPED_TRACE(answer);
        Records r;
        r.array(63, "ints", elements);
        r.end();
        Recorder recorder;
        recorder.typeAnswer = answer;
        const Parsed p = parseBytes(r.bytes(), 0, recorder);
        EXPECT_TRUE(p.result);
        if (answer == 6 || answer == 0)
            EXPECT_EQ(p.lines, (Lines{"parameterType ints", "beginList ints", "listItem 6 5", "listItem 6 -2",
                                      "endList"}));
        else
            EXPECT_EQ(p.lines, (Lines{"parameterType ints", "parameter ints 32774 2 05000000feffffff"}));
    }
}

TEST(MzbReaderRecords, OtherRecordsReachTheirOperations) {
    QByteArray block128;
    for (int i = 0; i < 128; ++i) block128 += char(i);
    const std::string hex128 = Recorder::hex(block128.constData(), 128);
    // The recorded order of arguments is not the order in the file: for kinds 3, 25 and 77 the
    // number comes first in the payload but second in the call, and kind 30 stores the value
    // before the name. Some kinds share one operation and differ by a flag: 5 and 6 give 0 and 1,
    // 37 and 38 give 1 and 0. An absent text arrives as null for kind 1 and as the second text of
    // kind 31. Kind 48 makes two calls, first that of 57 with the 128 bytes and then its own.
    const struct {
        uint32_t kind;
        QByteArray payload;
        Lines lines;
    } cases[] = {
        {1, "t", {"1 t"}},
        {1, "", {"1 (null)"}},
        {2, "", {"2"}},
        {3, u32(9) + "t", {"3 t 9"}},
        {25, u32(8) + "u", {"25 u 8"}},
        {77, u32(7) + "v", {"77 v 7"}},
        {5, "a", {"5 a 0"}},
        {6, "a", {"5 a 1"}},
        {37, "b", {"37 b 1"}},
        {38, "b", {"37 b 0"}},
        {42, "c", {"42 c 1"}},
        {43, "c", {"42 c 0"}},
        {8, u32(1) + u32(2), {"8 1 2"}},
        {28, u32(28), {"28 28"}},
        {55, u32(55), {"55 55"}},
        {56, u32(56), {"56 56"}},
        {29, "wxyz", {"29 7778797a"}},
        {30, u32(5) + "firstsecond", {"30 second first"}},
        {31, u32(4) + u32(2) + "ab" + "cd", {"31 ab 4 cd"}},
        {31, u32(4) + u32(2) + "ab", {"31 ab 4 (null)"}},
        {33, u32(3) + "xyz", {"33 3 78797a"}},
        {40, "d", {"40 d"}},
        {45, "e", {"45 e"}},
        {47, "f", {"47 f"}},
        {48, block128, {"57 " + hex128, "48"}},
        {57, block128, {"57 " + hex128}},
        {49, u32(1) + "a" + u32(2) + "bc" + "def", {"49 a bc def"}},
        {51, u32(1) + "a" + "bc", {"51 a bc"}},
        {53, "m.so", {"beginModule m.so"}},
        {54, "", {"endModule"}},
        {70, "anything", {}},
        {72, "scale" + f32(0.5f), {"72 scale 0.500000"}},
        {4, "", {"4"}},
        {7, "", {"7"}},
        {9, "", {"9"}},
        {10, "", {"10"}},
        {32, "", {"32"}},
        {34, "", {"34"}},
        {35, "", {"35"}},
        {36, "", {"36"}},
        {39, "", {"39"}},
        {41, "", {"41"}},
        {44, "", {"44"}},
        {46, "", {"46"}},
        {50, "", {"50"}},
        {52, "", {"52"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Records r;
        r.record(c.kind, c.payload);
        // A known record behind each case shows that the reader used up exactly the payload; one
        // byte too many or too few would garble it. Kind 70 delivers nothing, so there this line
        // is the only one.
        r.text(40, "next");
        r.end();
        const Parsed p = parseBytes(r.bytes(), 0);
        EXPECT_TRUE(p.result);
        Lines expected = c.lines;
        expected.push_back("40 next");
        EXPECT_EQ(p.lines, expected);
        EXPECT_EQ(p.out, "");
    }
}

TEST(MzbReaderRecords, RefusedStatementIsNotedAndTheParseGoesOn) {
    Records r;
    r.record(31, u32(1) + u32(1) + "a");
    r.text(40, "next");
    r.end();
    // The setup is written out instead of calling parseBytes because failedStatement has to be
    // asked of the reader after the parse.
    QByteArray data = r.bytes();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QIODeviceMzbIO io(buffer);
    MzbReader reader(io);
    Recorder recorder;
    // Makes the recorder refuse record 31. The refusal shows up in failedStatement only; the parse
    // still returns true and the later record arrives.
    recorder.record31Answer = false;
    EXPECT_TRUE(reader.parse(recorder, 0));
    EXPECT_TRUE(reader.failedStatement());
    EXPECT_EQ(recorder.lines.back(), "40 next");
}

// ---------------------------------------------------------------------------------------------
Records sampleRecords() {
    Records r;
    r.text(53, "vornrtopt.so");
    r.intParameter("render_engine", 1);
    r.record(54);
    r.textParameter("material", "glass");
    r.array(58, "points", QByteArray(36, '\x11'));
    r.record(27, QByteArray(300, '\x22'));
    r.record(33, u32(4) + QByteArray(5000, '\x33'));  // longer than the reader's buffer
    r.record(70, QByteArray(6000, '\x44'));           // skipped
    r.text(40, "last");
    return r;
}

TEST(MzbReaderBlocks, CompressedProtectedAndBothReadLikePlainRecords) {
    const uint32_t salt = 0x5EED1234;
    Records inner = sampleRecords();
    // This end record closes only the block. The outer stream goes on with its own record 45,
    // which therefore has to arrive as the ninth line, just as it does in the plain version.
    inner.end();
    Records plain = sampleRecords();
    plain.text(45, "after");
    plain.end();
    const Parsed expected = parseBytes(plain.bytes(), 0);
    ASSERT_TRUE(expected.result);
    ASSERT_EQ(expected.lines.size(), 9u);

    const struct {
        const char* name;
        BlockFlags flags;
    } cases[] = {
        {"compressed", {true, false, 3}}, {"protected", {false, true, 0}}, {"both", {true, true, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.block(inner, c.flags, salt);
        // Checks that the writer really marked the block as compressed; otherwise the case could
        // pass on plain data.
        if (c.flags.compressed) {
            EXPECT_NE(r.lastBlockFlags() >> 28, 0u);
        }
        r.text(45, "after");
        r.end();
        // The salt in the header must be the one the block was written with, and readHeader has to
        // run before parse so that the reader knows it.
        QByteArray data = header(2, 0, salt) + r.bytes();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QIODeviceMzbIO io(buffer);
        MzbReader reader(io);
        ASSERT_TRUE(reader.readHeader());
        Recorder recorder;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(reader.parse(recorder, 0));
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(recorder.lines, expected.lines);
        EXPECT_FALSE(reader.failedStatement());
    }
}

TEST(MzbReaderBlocks, DamagedCompressedDataEndsTheBlockAndTheParseGoesOnAfterIt) {
    Records inner = sampleRecords();
    inner.end();
    Records r;
    r.block(inner, {true, false, 0}, 0);
    QByteArray bytes = r.bytes();
    // The block record takes 18 bytes (tag, length byte and 16 bytes of payload), so these twenty
    // bytes lie in the compressed data behind it and leave the framing whole.
    for (int i = 40; i < 60; ++i) bytes[i] = char(0xFF);
    Records after;
    after.text(45, "after");
    after.end();
    const Parsed p = parseBytes(bytes + after.bytes(), 0);
    EXPECT_TRUE(p.result);
    ASSERT_FALSE(p.lines.empty());
    // Records in front of the damage may already have been delivered, so only the last line is
    // fixed: reading must resume right behind the block, at the place given by its stored size.
    EXPECT_EQ(p.lines.back(), "45 after");
}

TEST(MzbReaderBlocks, ProtectedBlockUnderAnotherPasswordDoesNotReadAsTheRecords) {
    Records inner = sampleRecords();
    inner.end();
    QByteArray plain = inner.bytes();
    // The cipher takes whole groups of 16 bytes. The outer remainder keeps a full length
    // unchanged: a size of 20 gets 12 zeros, a size of 32 gets none instead of 16.
    plain += QByteArray((16 - plain.size() % 16) % 16, '\0');
    QByteArray enciphered;
    ASSERT_TRUE(protect(plain, 9, enciphered, "some other words"));
    Records r;
    // The block is put together by hand because the text given to protect differs here; the salt 9
    // is the same on both sides. The record's own length covers just these 16 bytes, and the
    // enciphered data follows it as raw bytes.
    r.record(67, u64(uint64_t(enciphered.size())) + u32(2) + u32(0));
    r.raw(enciphered);
    r.text(45, "after");
    r.end();
    QByteArray data = header(2, 0, 9) + r.bytes();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QIODeviceMzbIO io(buffer);
    MzbReader reader(io);
    ASSERT_TRUE(reader.readHeader());
    Recorder recorder;
    testing::internal::CaptureStdout();
    // Deciphering with the wrong key gives noise that may look like records or print messages. So
    // the output is dropped and the result is not checked; what counts is that the real last
    // record does not appear and that reading resumes after the block.
    reader.parse(recorder, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), "40 last"), 0);
    EXPECT_EQ(recorder.lines.back(), "45 after");
}

// A stream that notes the size of every read.
class CountingIO : public vornMZB_io {
public:
    explicit CountingIO(const QByteArray& data) : data_(data) {}
    size_t read(void* buf, size_t len) override {
        // Notes the size asked for, not the size delivered, so a request running past the end of
        // the data is visible in the list.
        reads.push_back(len);
        // at_ never passes the size of the data, because it grows only by what was copied; the
        // unsigned subtraction therefore cannot wrap. At the end it gives 0 and the read returns
        // 0.
        const size_t n = std::min<size_t>(len, size_t(data_.size()) - at_);
        std::memcpy(buf, data_.constData() + at_, n);
        at_ += n;
        return n;
    }
    size_t write(const void*, size_t, size_t) override { return 0; }
    int seek(int64_t, int) override { return -1; }
    int64_t tell() override { return int64_t(at_); }
    char* readLine(char*, int) override { return nullptr; }
    std::vector<size_t> reads;

private:
    QByteArray data_;
    size_t at_ = 0;
};

TEST(MzbReaderBlocks, ShortProtectedPayloadIsReadInOneChunkOfItsLength) {
    QByteArray plain(320, '\0');
    for (int i = 0; i < plain.size(); ++i) plain[i] = char(i * 3);
    QByteArray enciphered;
    ASSERT_TRUE(protect(plain, 77, enciphered));
    ASSERT_EQ(enciphered.size(), 320);
    EXPECT_NE(enciphered, plain);
    // The 2000 bytes behind the payload stand for the records after a block. The cipher stream
    // must not read ahead into them, or the outer reader would go on from the wrong place.
    CountingIO source(enciphered + QByteArray(2000, 'z'));
    DecryptMzbIO cipher(source);
    ASSERT_TRUE(cipher.keyForFiles(77));
    // The key has to be set before start, and start fixes how many enciphered bytes belong to the
    // payload. That is why a read of 1000 returns 320 and the source sees a single request of 320.
    ASSERT_TRUE(cipher.start(320));
    QByteArray back(1000, '\0');
    EXPECT_EQ(cipher.read(back.data(), 1000), 320u);
    EXPECT_EQ(back.left(320), plain);
    EXPECT_EQ(source.reads, (std::vector<size_t>{320}));
    // Longer payloads go in chunks of 1024.
    QByteArray longer(2500, 'q');
    // 2500 leaves a remainder of 4, so 12 zeros bring it to 2512. That is read as 1024 + 1024 +
    // 464, each a multiple of 16, so no cipher group is split between two reads.
    longer += QByteArray((16 - longer.size() % 16) % 16, '\0');
    ASSERT_TRUE(protect(longer, 77, enciphered));
    CountingIO source2(enciphered);
    DecryptMzbIO cipher2(source2);
    ASSERT_TRUE(cipher2.keyForFiles(77));
    ASSERT_TRUE(cipher2.start(uint64_t(enciphered.size())));
    QByteArray all(4000, '\0');
    EXPECT_EQ(cipher2.read(all.data(), 4000), size_t(longer.size()));
    EXPECT_EQ(all.left(longer.size()), longer);
    EXPECT_EQ(source2.reads, (std::vector<size_t>{1024, 1024, 464}));
}

TEST(MzbReaderBlocks, CipherStreamThatWasNeverKeyedFailsWithoutThrowing) {
    CountingIO source(QByteArray(64, 'a'));
    DecryptMzbIO cipher(source);
    // Without a key every step reports failure in its own way: start returns false, read returns
    // size_t(-1), which differs from the 0 of an ended stream, and write returns 0. A caller that
    // takes the read result for a length must test for that value first.
    EXPECT_FALSE(cipher.start(64));
    char buf[16];
    EXPECT_EQ(cipher.read(buf, sizeof buf), size_t(-1));
    EXPECT_EQ(cipher.write(buf, 1, sizeof buf), 0u);
    NMzbBlockCipher unkeyed;
    uint8_t out[16];
    EXPECT_FALSE(unkeyed.encrypt(reinterpret_cast<const uint8_t*>("0123456789abcdef"), out, 16));
}

TEST(MzbBlockCipher, PassesThePublishedAes128Example) {
    uint8_t key[16], plain[16];
    // The key bytes run from 00 to 0f and the plain bytes from 00 to ff in steps of 0x11, the
    // inputs that belong to the expected result below.
    for (int i = 0; i < 16; ++i) {
        key[i] = uint8_t(i);
        plain[i] = uint8_t(i * 0x11);
    }
    const QByteArray expected = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    NMzbBlockCipher cipher;
    ASSERT_TRUE(cipher.setKey(key));
    uint8_t out[32], back[32];
    ASSERT_TRUE(cipher.encrypt(plain, out, 16));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 16), expected);
    ASSERT_TRUE(cipher.decrypt(out, back, 16));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back), 16),
              QByteArray(reinterpret_cast<const char*>(plain), 16));
    // Each group on its own: two equal groups give two equal results.
    uint8_t twice[32];
    std::memcpy(twice, plain, 16);
    std::memcpy(twice + 16, plain, 16);
    ASSERT_TRUE(cipher.encrypt(twice, out, 32));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out + 16), 16), expected);
    // 15 bytes are not a whole group. The cipher refuses the length and does not pad; callers fill
    // up their data beforehand, as the block tests do.
    EXPECT_FALSE(cipher.encrypt(plain, out, 15));
}

// ---------------------------------------------------------------------------------------------
class MzbReaderIncludes : public ::testing::Test {
protected:
    QString file(const QString& name) { return dir.filePath(name); }
    // Like parseBytes, it begins at the first record, so the files written by these tests carry no
    // header. A file that cannot be opened gives a false result with no lines and leaves failed as
    // it was; otherwise failed holds the answer of this latest parse.
    Parsed parseFile(const QString& path) {
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
        Parsed p;
        if (!f) return p;
        StdioMzbIO io(f, true);
        MzbReader reader(io);
        Recorder recorder;
        testing::internal::CaptureStdout();
        p.result = reader.parse(recorder, 0);
        std::fflush(stdout);
        p.out = testing::internal::GetCapturedStdout();
        p.lines = recorder.lines;
        failed = reader.failedStatement();
        return p;
    }
    QTemporaryDir dir;
    bool failed = false;
};

TEST_F(MzbReaderIncludes, IncludedFileIsParsedAndTheIncludingOneGoesOn) {
    Records inner;
    inner.text(40, "inside");
    inner.end();
    ASSERT_TRUE(writeFile(file("inner.mzb"), inner.bytes()));
    Records outer;
    outer.text(40, "before");
    // The include's payload is the path of the other file in UTF-8. The recorder hears of the
    // include first and then gets the included records in the same list; the inner file's end
    // record ends that file alone.
    outer.text(69, file("inner.mzb").toUtf8());
    outer.text(40, "after");
    outer.end();
    ASSERT_TRUE(writeFile(file("outer.mzb"), outer.bytes()));
    const Parsed p = parseFile(file("outer.mzb"));
    EXPECT_TRUE(p.result);
    EXPECT_EQ(p.lines,
              (Lines{"40 before", "include " + file("inner.mzb").toStdString(), "40 inside", "40 after"}));
    EXPECT_FALSE(failed);
}

TEST_F(MzbReaderIncludes, IncludedFileThatRunsShortEndsTheIncludingParseFalse) {
    // The tail is a tag of kind 40 that claims 9 bytes with none behind it. The good record before
    // it is still delivered, but the false result passes up and the outer record 40 is not
    // reached.
    ASSERT_TRUE(writeFile(file("short.mzb"), Records().text(40, "x").bytes() + QByteArray("\x51\x09", 2)));
    Records outer;
    outer.text(69, file("short.mzb").toUtf8());
    outer.text(40, "after");
    outer.end();
    ASSERT_TRUE(writeFile(file("outer.mzb"), outer.bytes()));
    const Parsed p = parseFile(file("outer.mzb"));
    EXPECT_FALSE(p.result);
    EXPECT_EQ(p.lines, (Lines{"include " + file("short.mzb").toStdString(), "40 x"}));
}

TEST_F(MzbReaderIncludes, FileThatIsOpenAlreadyIsNotIncludedAgain) {
    Records a;
    a.text(40, "a");
    a.text(69, file("b.mzb").toUtf8());
    a.text(40, "a end");
    a.end();
    Records b;
    b.text(40, "b");
    // b.mzb asks both for the file that includes it and for itself. Each request is recorded
    // before it is refused, so the include lines appear although no records follow from them. The
    // parse stays true and only failed tells of the refusals.
    b.text(69, file("a.mzb").toUtf8());
    b.text(69, file("b.mzb").toUtf8());
    b.end();
    ASSERT_TRUE(writeFile(file("a.mzb"), a.bytes()));
    ASSERT_TRUE(writeFile(file("b.mzb"), b.bytes()));
    const Parsed p = parseFile(file("a.mzb"));
    EXPECT_TRUE(p.result);
    EXPECT_EQ(p.lines, (Lines{"40 a", "include " + file("b.mzb").toStdString(), "40 b",
                              "include " + file("a.mzb").toStdString(),
                              "include " + file("b.mzb").toStdString(), "40 a end"}));
    EXPECT_NE(p.out.find("is open already"), std::string::npos);
    EXPECT_TRUE(failed);
}

TEST_F(MzbReaderIncludes, DevicesFifosFoldersAndTheFileItselfAreRefusedAsIncludes) {
    // Each would read forever, block the reader or loop: refused with the target's name, and the
    // including file reads on.
    const QString fifo = file("pipe");
    // Opening a FIFO for reading normally waits until a writer comes, and none does here, so a
    // reader that opened it in the ordinary way would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString target;
        const char* reason;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {fifo, "not a regular file"},
        {dir.path(), "not a regular file"},
        {file("self.mzb"), "is open already"},
    };
    for (const Case& c : cases) {
        Records r;
        r.text(40, "before");
        r.text(69, c.target.toUtf8());
        r.text(40, "after");
        r.end();
        // The including file is rewritten under the same name on each turn. For the last case it
        // is therefore its own target, already open when the include is met.
        ASSERT_TRUE(writeFile(file("self.mzb"), r.bytes()));
        const Parsed p = parseFile(file("self.mzb"));
        EXPECT_TRUE(p.result) << c.target.toStdString();
        EXPECT_EQ(p.lines, (Lines{"40 before", "include " + c.target.toStdString(), "40 after"}));
        EXPECT_NE(p.out.find("Cannot include '" + c.target.toStdString() + "': "), std::string::npos)
            << p.out;
        EXPECT_NE(p.out.find(c.reason), std::string::npos) << p.out;
        EXPECT_TRUE(failed);
    }
}

TEST(MzbReaderLimits, ARecordBeyondTheCeilingInACompressedBlockIsRefused) {
    // Inside an inflated block the stream cannot tell its size: a record that claims more than
    // 1 GiB is refused before anything is read for it.
    Records inner;
    // Uses the long framing: 0x02, the kind 40 with the top bit set, then a length of 2^30 + 1 =
    // 1073741825, the smallest length over the ceiling. The same number is expected in the
    // message.
    inner.raw(QByteArray(1, char(0x02)) + u32(0x80000000u | 40u) + u64((uint64_t(1) << 30) + 1));
    inner.raw(QByteArray(4096, 'x'));
    Records outer;
    BlockFlags compressed;
    compressed.compressed = true;
    outer.block(inner, compressed, 0);
    outer.end();
    QBuffer buffer;
    buffer.setData(outer.bytes());
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QIODeviceMzbIO io(buffer);
    // The name is passed to the outer reader, yet the record sits inside the block. The message
    // below shows that the name is handed on to whatever reads the block's content.
    MzbReader reader(io, "scenes/big.mzb");
    Recorder recorder;
    testing::internal::CaptureStdout();
    reader.parse(recorder, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(reader.failedStatement()) << "the block's content is not read";
    // The block's reader names its file.
    EXPECT_NE(
        out.find("File too large: 'scenes/big.mzb' holds a record of 1073741825 bytes in a compressed block"),
        std::string::npos)
        << out;
}

// Here no name is passed in by the test. The message must carry the path from the include record,
// so that a user learns which of several nested files is at fault.
TEST_F(MzbReaderIncludes, ARecordBeyondTheCeilingNamesTheIncludedFileThatHoldsIt) {
    Records inner;
    inner.raw(QByteArray(1, char(0x02)) + u32(0x80000000u | 40u) + u64((uint64_t(1) << 30) + 1));
    Records big;
    BlockFlags compressed;
    compressed.compressed = true;
    big.block(inner, compressed, 0);
    big.end();
    ASSERT_TRUE(writeFile(file("big.mzb"), big.bytes()));
    Records outer;
    outer.text(69, file("big.mzb").toUtf8());
    outer.end();
    ASSERT_TRUE(writeFile(file("outer.mzb"), outer.bytes()));
    const Parsed p = parseFile(file("outer.mzb"));
    EXPECT_NE(p.out.find("File too large: '" + file("big.mzb").toStdString() + "' holds a record"),
              std::string::npos)
        << p.out;
    EXPECT_TRUE(failed);
}

TEST_F(MzbReaderIncludes, IncludesStopAtDepthSixteen) {
    // Writes a chain in which each file gives its number and then includes the next, while f18
    // includes nothing. f0 is the top and f1 to f16 are the sixteen permitted levels, so the
    // include of f17 is the one refused.
    for (int i = 0; i <= 18; ++i) {
        Records r;
        r.text(40, QByteArray::number(i));
        if (i < 18) r.text(69, file(QStringLiteral("f%1.mzb").arg(i + 1)).toUtf8());
        r.end();
        ASSERT_TRUE(writeFile(file(QStringLiteral("f%1.mzb").arg(i)), r.bytes()));
    }
    const Parsed p = parseFile(file("f0.mzb"));
    // The refused include's parse ends false, and with it each including one.
    EXPECT_FALSE(p.result);
    std::vector<std::string> seen;
    for (const std::string& l : p.lines)
        if (l.rfind("40 ", 0) == 0) seen.push_back(l.substr(3));
    ASSERT_EQ(seen.size(), 17u);  // the top file and 16 nested includes
    EXPECT_EQ(seen.back(), "16");
    EXPECT_NE(p.out.find("nested too deeply"), std::string::npos);
    EXPECT_TRUE(failed);
}

// ---------------------------------------------------------------------------------------------
TEST(MzbReaderLengths, TextParameterLongerThanItsRecordIsSkippedWithAMessage) {
    for (uint32_t kind : {23u, 30u}) {
        SCOPED_TRACE(kind);
        Records r;
        // The payload is a length word V, V bytes of value, and the name in the rest, so V may be
        // at most L - 4. Here L is 4 + 5 + 4 = 13 and V claims 50. The message shows V and the
        // whole L; the record is skipped by its own length and the parse goes on.
        r.record(kind, u32(50) + "short" + "name");  // L = 13
        r.text(40, "next");
        // L is 4 + 10 = 14. Comparing 12 with 14 alone would accept it, but the value would end at
        // byte 16; in unsigned arithmetic 14 - 4 - 12 becomes a huge name length.
        r.record(kind, u32(12) + "abcdefghij");  // V fits L, not L - 4: L - 4 - V would wrap
        r.text(40, "again");
        r.end();
        const Parsed p = parseBytes(r.bytes(), 0);
        EXPECT_TRUE(p.result);
        EXPECT_EQ(p.out,
                  "Inconsistency in file reading string parameter (50 > 13)\n"
                  "Inconsistency in file reading string parameter (12 > 14)\n");
        EXPECT_EQ(p.lines, (Lines{"40 next", "40 again"}));
    }
}

TEST(MzbReaderLengths, InnerLengthsBeyondTheRecordEndTheParse) {
    // Unlike the text parameters above, these records end the parse with false and deliver
    // nothing, not even the parts that did fit. Some hold a length or count pointing past the
    // record, others are shorter than their kind needs, such as kind 12 with 3 of its 8 value
    // bytes.
    const struct {
        const char* name;
        uint32_t kind;
        QByteArray payload;
    } cases[] = {
        {"31 first text", 31, u32(1) + u32(40) + "ab"},
        {"31 without the words", 31, u32(1)},
        {"33 under 4 bytes", 33, "ab"},
        {"72 under 4 bytes", 72, "ab"},
        {"49 first text", 49, u32(100) + "a"},
        {"49 second text", 49, u32(1) + "a" + u32(100) + "b"},
        {"51 first text", 51, u32(0xFFFFFFF0u) + "a"},
        {"65 count", 65, u32(1000) + u32(1) + "a"},
        {"65 text", 65, u32(1) + u32(9) + "a"},
        {"array name", 58, u32(60) + "n"},
        {"typed value", 12, "abc"},
        {"48 short", 48, QByteArray(100, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.record(c.kind, c.payload);
        r.text(40, "unreached");
        // With these records behind it, a claim such as the 40 in the first case could be met from
        // the stream. It has to be refused because it leaves its own record, not because the data
        // runs out.
        r.text(40, "padding the stream so that the lengths fit in it");
        r.end();
        const Parsed p = parseBytes(r.bytes(), 0);
        EXPECT_FALSE(p.result);
        EXPECT_EQ(p.lines, Lines{});
    }
}

TEST(MzbReaderLengths, HugeLongLengthEndsTheParseWithoutAllocating) {
    // The length stays positive as a signed 64-bit number, so a test for negative lengths alone
    // would let it through. Three bytes follow, and the blob must not be delivered in part.
    QByteArray bytes = QByteArray("\x02", 1) + u32(0x80000000u | 27) + u64(0x7FFFFFFFFFFFFFF0ull) + "abc";
    const Parsed p = parseBytes(bytes, 0);
    EXPECT_FALSE(p.result);
    EXPECT_TRUE(p.lines.empty());
}

}  // namespace
