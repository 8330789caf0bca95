/*
 * Writes small tables of optical constants to a temporary directory, loads them with loadIORFile
 * and compares the flat result: three floats per sample, first the position and then its two
 * values. The fixture captures standard error around the load, so a case can check the flag, the
 * array and the message of one call. In the .nk and .ior layouts a first line gives unit, range
 * and interval count, and positions are derived from it; in the .csv layout each line carries its
 * own position.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "NsgIor.h"

using namespace nsg;

namespace {

class IorFile : public ::testing::Test {
protected:
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // Binary mode keeps the CR LF of one case as written on every platform.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Loads and captures the standard-error text.
    bool load(const std::string& path, FloatArray& out, std::string& messages) {
        ::testing::internal::CaptureStderr();
        // The capture has to be fetched before the next one starts, as gtest allows a single
        // standard-error capture at a time.
        const bool ok = loadIORFile(path, out);
        messages = ::testing::internal::GetCapturedStderr();
        return ok;
    }
    // Built anew for each test and deleted with its files, so names may repeat between tests.
    QTemporaryDir dir_;
};

// Samples carry no position. With the first line "4, 400, 700, 3" sample i sits at 400 + i * 300 /
// 3, which gives the 400, 500, 600 and 700 of kExpected.
const std::string kSamples = "1.5 0.1\n1.6 0.2\n1.7 0.3\n1.8 0.4\n";
const FloatArray kExpected{400, 1.5f, 0.1f, 500, 1.6f, 0.2f, 600, 1.7f, 0.3f, 700, 1.8f, 0.4f};

// The tolerance is relative with a floor: 0.4 at 400, but 0.001 for values up to 1, negative ones
// included.
void expectNear(const FloatArray& got, const FloatArray& want) {
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f * std::max(1.0f, want[i])) << i;
}

}  // namespace

TEST_F(IorFile, NkLayoutInEveryUnit) {
    // Unit 2 scales by 1000, so 0.4 and 0.7 must land on 400 and 700. The other variants change
    // only the separators.
    for (const char* first : {"4, 400, 700, 3\n", "2, 0.4, 0.7, 3\n", "4 400 700 3\n", "4;400\t700 ; 3\n"}) {
        FloatArray out;
        std::string messages;
        ASSERT_TRUE(load(write("a.nk", first + kSamples), out, messages)) << first;
        expectNear(out, kExpected);
        EXPECT_EQ(messages, "") << first;
    }
    FloatArray out;
    std::string messages;
    ASSERT_TRUE(load(write("exact.nk", "4, 400, 700, 3\n" + kSamples), out, messages));
    EXPECT_EQ(out, kExpected);  // each value rounded to float once
}

TEST_F(IorFile, PhotonEnergyAndWavenumber) {
    FloatArray out;
    std::string messages;
    ASSERT_TRUE(load(write("ev.ior", "1, 1.5, 3.0, 1\n2.0 0.5\n2.1 0.6\n"), out, messages));
    ASSERT_EQ(out.size(), 6);
    // Unit 1 is converted by a reciprocal: 1 / (1.5 * 0.000806573) is about 826.54.
    EXPECT_NEAR(out[0], 1.0 / (1.5 * 0.000806573), 1e-2);
    EXPECT_NEAR(out[0], 826.54f, 0.01f);
    EXPECT_NEAR(out[3], 1.0 / (3.0 * 0.000806573), 1e-2);

    // Unit 3 gives 1e7 / 20000 = 500. The array still holds the previous samples, which the load
    // must replace.
    ASSERT_TRUE(load(write("wn.nk", "3 20000 10000 1\n1 0\n1 0\n"), out, messages));
    EXPECT_NEAR(out[0], 500.0f, 1e-3f);
    EXPECT_NEAR(out[3], 1000.0f, 1e-3f);
}

TEST_F(IorFile, NkLayoutEdgeCases) {
    FloatArray out;
    std::string messages;
    // Titles before the first line are skipped; the last line needs no line break.
    ASSERT_TRUE(
        load(write("t.nk", "Gold, measured\n# 2019\n4, 400, 700, 3\n1.5 0.1\n1.6 0.2\n1.7 0.3\n1.8 0.4"), out,
             messages));
    expectNear(out, kExpected);
    EXPECT_EQ(messages, "");

    // A blank line after the first line is a sample (0, 0); CR LF line ends work.
    ASSERT_TRUE(load(write("b.nk", "4, 400, 700, 1\r\n\r\n2 3\r\n"), out, messages));
    expectNear(out, FloatArray{400, 0, 0, 700, 2, 3});
    EXPECT_EQ(messages, "");

    // Signs and exponents in samples; more samples than expected sit at the last position.
    ASSERT_TRUE(load(write("s.nk", "4 400 700 1\n-1.5 2e-3\n1 1\n1 1\n"), out, messages));
    expectNear(out, FloatArray{400, -1.5f, 0.002f, 700, 1, 1, 700, 1, 1});
    EXPECT_EQ(messages, "Found 3 samples but expected 2.\n");

    // A count of 0 puts every sample at the first position.
    ASSERT_TRUE(load(write("z.nk", "4 550 700 0\n1.5 0\n"), out, messages));
    expectNear(out, FloatArray{550, 1.5f, 0});

    // An interval count out of range is not a first line.
    EXPECT_FALSE(load(write("o.nk", "4 400 700 99999999999999999999\n"), out, messages));
    EXPECT_EQ(messages, "Did not find a first line in file?\n");
}

TEST_F(IorFile, CsvLayout) {
    for (const char* name : {"a.CSV", "a.Csv", "a.csv"}) {
        FloatArray out;
        std::string messages;
        ASSERT_TRUE(load(write(name, "400, 1.5, 0.1\n500;1.6;-0.2\n600\t1.7\t0.3 \nnm,n,k\n700,1.8,0.4"), out,
                         messages))
            << name;
        // The 500 line is reported for its -0.2; the 600 line and the title line drop out without
        // a message.
        expectNear(out, FloatArray{400, 1.5f, 0.1f, 700, 1.8f, 0.4f});
        EXPECT_EQ(messages, "Real and imaginary parts of ior must be non-negative. Skipping sample\n");
    }
    // A line longer than any sample line is skipped, not the end of the reading.
    FloatArray out;
    std::string messages;
    // The tail of the long line must not be taken for a sample of its own.
    ASSERT_TRUE(
        load(write("long.csv", "400,1,0\n" + std::string(5000, '1') + ",1,0\n500,2,0\n"), out, messages));
    expectNear(out, FloatArray{400, 1, 0, 500, 2, 0});
}

TEST_F(IorFile, NoSamplesLeaveTheOutputAlone) {
    const FloatArray before{1, 2, 3};
    const std::string cases[] = {
        write("a.txt", "4, 400, 700, 3\n" + kSamples),
        write("empty.nk", ""),
        dir_.path().toStdString() + "/missing.csv",
        write("garbage.csv", std::string("\x01\x02\xff\n", 4)),
        write("noext", "400,1,0\n"),
        std::string("bad\xff\xfe.nk"),
    };
    for (const std::string& path : cases) {
        // Filled beforehand, so that clearing the output ahead of a failure would show.
        FloatArray out = before;
        std::string messages;
        EXPECT_FALSE(load(path, out, messages)) << path;
        EXPECT_EQ(out, before) << path;
    }
}

TEST_F(IorFile, NonUtf8PathIsOpenedByItsBytes) {
    // A lone 0xE9 is not valid UTF-8; a detour through QString would replace it and name another
    // file.
    const std::string path = write("m\xe9tal.nk", "4, 400, 700, 3\n" + kSamples);
    FloatArray out;
    std::string messages;
    ASSERT_TRUE(load(path, out, messages));
    expectNear(out, kExpected);
}
