#pragma once
// One Qt application for a whole test program, made before the first test and deleted after the
// last. A test program names it once, in one source file:
//   SOLMERE_QT_TEST_APPLICATION(QApplication, "obrant_render_output_tests")
#include <gtest/gtest.h>

template <class Application>
class QtTestApplication : public ::testing::Environment {
public:
    explicit QtTestApplication(const char* name) : name_(name) {}
    void SetUp() override {
        argv_[0] = const_cast<char*>(name_);
        app_ = new Application(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    const char* name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    Application* app_ = nullptr;
};

#define SOLMERE_QT_TEST_APPLICATION(Application, name)                                 \
    namespace {                                                                        \
    [[maybe_unused]] ::testing::Environment* const qt_test_application =               \
        ::testing::AddGlobalTestEnvironment(new QtTestApplication<Application>(name)); \
    }
