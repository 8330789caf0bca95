// Every floating-point number of the example project set in turn to NaN, +-inf and +-1e30: the
// load refuses the file with its reason, or the model that loads builds its mesh without harm.
// The normal run takes a fixed sample of 200 cases; SOLMERE_FUZZ_ALL=1 runs every case (see
// tests/fuzz/run_stored_numbers under the sanitizers).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "binary_stream.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"

namespace {

constexpr qsizetype payload_offset = 9 + 4 + 4 + 4;  // magic, version, block type, block length

QByteArray example_bytes() {
    QFile f(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every floating-point number the scene block of the file holds, found by reading it once.
std::vector<stored_number> numbers_of(const QByteArray& file) {
    std::int32_t version = 0;
    std::memcpy(&version, file.constData() + 9, sizeof version);
    ibinarystream in(std::string(file.constData() + payload_offset, file.size() - payload_offset));
    std::vector<stored_number> numbers;
    in.numbers_read = &numbers;
    scene s;
    testing::internal::CaptureStderr();
    const bool ok = s.read(in, version);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok);
    return numbers;
}

void put_number(QByteArray& file, const stored_number& n, double value) {
    char* at = file.data() + payload_offset + n.at;
    if (n.size == sizeof(float)) {
        const float f = static_cast<float>(value);
        std::memcpy(at, &f, sizeof f);
    } else {
        std::memcpy(at, &value, sizeof value);
    }
}

TEST(StoredNumbers, NonFiniteAndAbsurdNumbersNeverReachTheGeometry) {
    const QByteArray original = example_bytes();
    ASSERT_GT(original.size(), payload_offset);
    const std::vector<stored_number> numbers = numbers_of(original);
    ASSERT_GT(numbers.size(), 100u);

    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e30, -1e30};
    constexpr std::size_t value_count = std::size(values);
    std::vector<std::size_t> cases(numbers.size() * value_count);
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = i;
    if (qEnvironmentVariableIntValue("SOLMERE_FUZZ_ALL") == 0 && cases.size() > 200) {
        std::mt19937 random(24);
        std::shuffle(cases.begin(), cases.end(), random);
        cases.resize(200);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("mutated.vuo");
    int loaded = 0;
    testing::internal::CaptureStderr();
    for (const std::size_t c : cases) {
        const stored_number& n = numbers[c / value_count];
        QByteArray bytes = original;
        put_number(bytes, n, values[c % value_count]);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();

        scene s;
        QString reason;
        if (project_file::read(path, &s, &reason)) {
            ++loaded;
            ADD_FAILURE() << "a number at payload byte " << n.at << " was taken as it stands";
            model_mesh mesh;
            mesh.build(s.building);
            continue;
        }
        EXPECT_TRUE(reason.contains("not finite or beyond")) << reason.toStdString();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, 0);
}

// The example itself holds no number near the limit.
TEST(StoredNumbers, TheExampleStaysWellInsideTheLimit) {
    const QByteArray original = example_bytes();
    double largest = 0;
    for (const stored_number& n : numbers_of(original)) {
        const char* at = original.constData() + payload_offset + n.at;
        double v = 0;
        if (n.size == sizeof(float)) {
            float f = 0;
            std::memcpy(&f, at, sizeof f);
            v = f;
        } else {
            std::memcpy(&v, at, sizeof v);
        }
        largest = std::max(largest, std::fabs(v));
    }
    EXPECT_LT(largest, project_file::largest_stored_number / 100);
}

// Inputs the fuzz harnesses once found hard (a crash, a hang, a minute of work): each loads and
// builds its mesh, or is refused with a reason, at once.
TEST(StoredNumbers, InputsTheFuzzersFoundAreRefusedOrMeshed) {
    const QDir findings(QStringLiteral(SOLMERE_SOURCE_DIR "/tests/data/fuzz_findings"));
    const QStringList files = findings.entryList({QStringLiteral("project_file_*.vuo")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    testing::internal::CaptureStderr();
    for (const QString& name : files) {
        scene s;
        QString reason;
        if (project_file::read(findings.filePath(name), &s, &reason)) {
            model_mesh mesh;
            mesh.build(s.building);
        } else {
            EXPECT_FALSE(reason.isEmpty()) << name.toStdString();
        }
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
