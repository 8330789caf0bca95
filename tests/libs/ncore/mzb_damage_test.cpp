// Damaged binary scenes: every byte of a small fixture changed in turn, three ways. Each parse
// ends with true or false, no crash, no hang, and no allocation larger than the fixture (beyond
// the reader's own fixed buffers).
#include <gtest/gtest.h>

#include <QBuffer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "NMzbIO.h"
#include "NMzbInfo.h"
#include "NMzbReader.h"
#include "mzb_recorder.h"
#include "mzb_writer.h"

// The largest single allocation through operator new while the watch is on.
namespace {
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

void note(size_t n) {
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (n > seen && !largest.compare_exchange_weak(seen, n)) {
    }
}
}  // namespace

void* operator new(size_t n) {
    note(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    note(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

using namespace mzb_test;

namespace {

QByteArray fixture() {
    const uint32_t salt = 0xC0FFEE01;
    Records inner;
    inner.textParameter("material", "stone");
    inner.array(60, "ints", mzb_test::u32(1) + mzb_test::u32(2));
    inner.record(65, mzb_test::u32(2) + mzb_test::u32(1) + "a" + mzb_test::u32(2) + "bc" + "names");
    inner.end();
    Records r;
    r.padding(QByteArray("\x00\x01", 2));
    r.text(53, "vornrtopt.so");
    r.intParameter("offline_render_engine", 3);
    r.record(54);
    r.record(27, "Picon bytes");
    r.text(37, "cam");
    r.record(49, mzb_test::u32(1) + "a" + mzb_test::u32(1) + "b" + "c");
    r.record(51, mzb_test::u32(1) + "a" + "b");
    r.record(31, mzb_test::u32(1) + mzb_test::u32(1) + "a" + "b");
    r.record(30, mzb_test::u32(2) + "ab" + "cd");
    r.record(33, mzb_test::u32(5) + "xyz");
    r.record(72, "f" + mzb_test::f32(1.0f));
    r.array(63, "list", mzb_test::u32(4));
    r.block(inner, {true, false, 2}, salt);
    r.block(inner, {false, true, 0}, salt);
    r.block(inner, {true, true, 0}, salt);
    r.record(12, QByteArray(8, '\x01') + "d", Framing::Long);
    r.end();
    return header(2, 0, salt) + r.bytes();
}

TEST(MzbDamage, EveryByteChangedThreeWays) {
    const QByteArray original = fixture();
    ASSERT_LT(original.size(), 1200);
    {
        // The undamaged fixture reads whole.
        QByteArray data = original;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QIODeviceMzbIO io(buffer);
        MzbReader reader(io);
        Recorder recorder;
        ASSERT_TRUE(reader.readHeader());
        ASSERT_TRUE(reader.parse(recorder, 0));
        EXPECT_EQ(recorder.lines.size(), 25u);
    }
    // Beyond the fixture's own size, only the reader's fixed buffers (64 KiB for inflation).
    const size_t limit = 65536 + 1024;
    int parses = 0, trues = 0;
    size_t worst = 0;
    int worstByte = -1;
    testing::internal::CaptureStdout();
    for (int i = 0; i < original.size(); ++i) {
        const char changes[3] = {char(original[i] ^ 0xFF), char(original[i] + 1), char(0x80)};
        for (char changed : changes) {
            QByteArray data = original;
            data[i] = changed;
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            QIODeviceMzbIO io(buffer);
            MzbReader reader(io);
            Recorder recorder;
            largest = 0;
            watching = true;
            if (reader.readHeader()) {
                for (int mode : {0, 1, 2}) {
                    buffer.seek(reader.headerSize());
                    const bool result = reader.parse(recorder, mode);
                    ++parses;
                    trues += result ? 1 : 0;
                }
            }
            buffer.seek(0);
            NMzbInfo info(buffer);
            (void)info.icon();
            watching = false;
            if (largest.load() > worst) {
                worst = largest.load();
                worstByte = i;
            }
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_LE(worst, limit) << "changing byte " << worstByte;
    EXPECT_GT(parses, 3 * 3 * original.size() - 3 * 3 * 40);
    EXPECT_GT(trues, 0);
    EXPECT_LT(trues, parses);
}

TEST(MzbDamage, ClaimedLengthsInsideNestedBlocksAllocateOnlyWhatArrives) {
    const uint32_t salt = 3;
    // A blob claiming 100 MB in a protected block claiming 1 TB inside a compressed block: neither
    // stream can tell how much data there really is.
    Records claim;
    claim.raw(QByteArray("\x36", 1) + mzb_test::u32(100 * 1000 * 1000) + QByteArray(3000, 'b'));
    Records protectedBlock;
    protectedBlock.block(claim, {false, true, 0}, salt);
    // The protected block claims far more than it holds.
    QByteArray bytes = protectedBlock.bytes();
    ASSERT_EQ(uint8_t(bytes[0]), 0x87);
    bytes.replace(2, 8, mzb_test::u64(uint64_t(1) << 40));
    Records inner;
    inner.raw(bytes);
    inner.end();
    Records r;
    r.block(inner, {true, false, 0}, salt);
    r.text(40, "after");
    r.end();
    QByteArray data = header(2, 0, salt) + r.bytes();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QIODeviceMzbIO io(buffer);
    MzbReader reader(io);
    ASSERT_TRUE(reader.readHeader());
    Recorder recorder;
    largest = 0;
    watching = true;
    const bool result = reader.parse(recorder, 0);
    watching = false;
    EXPECT_TRUE(result);  // the blocks end short; the parse goes on after them
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"40 after"}));
    EXPECT_LE(largest.load(), size_t(65536 + 1024));
}

}  // namespace
