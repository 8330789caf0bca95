/*
 * Supplies the serialisation tests with registered serializers, captured Qt messages and
 * reproducible daylight coefficients. A global test environment registers the serializers before
 * the first test runs. Captured messages travel from Qt's handler through one file-wide pointer to
 * the live log, so only one log can collect at a time.
 */
#include "serialize_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "serialize.h"

namespace testsupport {

namespace {

MessageLog* current_log = nullptr;

// Qt's handler is a plain function without user data, hence the global pointer. A message arriving
// while no log is set is dropped.
void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (current_log) current_log->messages.append(message);
}

// The program registers its serializers once at start; so does the test program.
class RegisteredSerializers : public ::testing::Environment {
public:
    void SetUp() override { serialize::registerSerializers(); }
};

// Built during static initialisation, ahead of the test run; googletest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RegisteredSerializers);

}  // namespace

MessageLog::MessageLog() : previous_(qInstallMessageHandler(collect)) {
    current_log = this;
}

MessageLog::~MessageLog() {
    current_log = nullptr;
    qInstallMessageHandler(previous_);
}

// Each direction has unit length, as 0.6² + 0.8² = 1. The two sets differ in height, so a mix-up
// shows.
std::pair<std::shared_ptr<SphericalPointSet>, std::shared_ptr<SphericalPointSet>> sunDirections(int n) {
    auto direct = std::make_shared<SphericalPointSet>();
    auto indirect = std::make_shared<SphericalPointSet>();
    for (int i = 0; i < n; ++i) {
        const double a = 0.3 + 0.7 * i;
        direct->points.push_back({std::cos(a) * 0.6, std::sin(a) * 0.6, 0.8});
        indirect->points.push_back({std::cos(a) * 0.8, std::sin(a) * 0.8, 0.6});
    }
    return {direct, indirect};
}

sensor_point_evaluation::DCMData dcmValue(const std::shared_ptr<SphericalPointSet>& direct,
                                          const std::shared_ptr<SphericalPointSet>& indirect, float seed) {
    sensor_point_evaluation::DCMData d;
    for (int p = 0; p < sensor_point_evaluation::dcm_patch_count; ++p) {
        d.directSky[p] = seed + 0.001f * p;
        d.indirectSky[p] = seed * 0.5f + 0.002f * p;
    }
    // The pointers are stored, not the points, so values built from the same sets share them.
    d.directSun.directions = direct;
    d.indirectSun.directions = indirect;
    for (std::size_t i = 0; i < direct->points.size(); ++i) d.directSun.coefficients.push_back(seed + i);
    for (std::size_t i = 0; i < indirect->points.size(); ++i)
        d.indirectSun.coefficients.push_back(seed * 2 + i);
    return d;
}

}  // namespace testsupport
