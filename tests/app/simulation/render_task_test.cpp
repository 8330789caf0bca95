// Render tasks: the frames of a still image, a movie and an annual overview, the times they
// render, stops, and failures that still restore the project and finish the job.

#include "render_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <array>
#include <cstring>
#include <memory>
#include <thread>

#include "engine_test_support.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "render_job.h"
#include "render_output.h"
#include "sky_illuminance.h"
#include "vorn/scene.h"

namespace {

using engine_test::PluginFolder;

// What a job's receivers saw, in order.
struct Journal {
    std::vector<std::string> events;
    std::vector<vornOptions*> options;
    std::vector<std::array<float, 2>> skies;  // red and lux of each sky reference
    std::vector<std::string> failures;
    void watch(RenderJobOutputEmitter& e) {
        QObject::connect(&e, &RenderJobOutputProvider::renderJobStarted,
                         [this] { events.push_back("started"); });
        QObject::connect(&e, &RenderJobOutputProvider::newRenderOptions, [this](vornOptions* o) {
            options.push_back(o);
            events.push_back("options");
        });
        QObject::connect(&e, &RenderJobOutputProvider::renderingFrame,
                         [this](int f) { events.push_back("rendering " + std::to_string(f)); });
        QObject::connect(&e, &RenderJobOutputProvider::completedFrame,
                         [this](int f) { events.push_back("completed " + std::to_string(f)); });
        QObject::connect(&e, &RenderJobOutputProvider::renderJobFinished,
                         [this] { events.push_back("finished"); });
        QObject::connect(&e, &RenderJobOutputProvider::renderJobFailed, [this](const QString& why) {
            events.push_back("failed");
            failures.push_back(why.toStdString());
        });
        QObject::connect(&e, &RenderJobOutputProvider::skyReference,
                         [this](float r, float, float, float lux) {
                             skies.push_back({r, lux});
                             events.push_back("sky");
                         });
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (auto& e : events) n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

// The times the stand-in sky was started with, one per frame.
std::vector<std::pair<int, double>> sky_times(sim_test::MessageCapture& log) {
    std::vector<std::pair<int, double>> times;
    static const QRegularExpression re(QStringLiteral("^test sky month (\\d+) hour ([0-9.]+)"));
    for (auto& m : log.messages()) {
        const auto match = re.match(QString::fromStdString(m.second));
        if (match.hasMatch()) times.emplace_back(match.captured(1).toInt(), match.captured(2).toDouble());
    }
    return times;
}

class RenderTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        sim_test::fill_small_house(*project.geometry);
        scene& d = project.document;
        d.location.sky_type = 1;
        d.location.month = 6;
        d.location.day = 21;
        d.location.hour = 11;
        d.location.minute = 30;
        d.location.second = 0;
        d.render.width = 8;
        d.render.height = 6;
        d.render.quality = 0.0f;
        d.render.result_type = 0;
        emitter = std::make_shared<RenderJobOutputEmitter>();
        journal.watch(*emitter);
    }
    engine_test::Project project;
    PluginFolder folder{PluginFolder::Kind::stand_in_sky_appm};
    std::shared_ptr<RenderJobOutputEmitter> emitter;
    Journal journal;
};

TEST(RenderTaskMovieTimes, FramesStepFromOneStepAfterTheStartToTheEnd) {
    EXPECT_EQ(RenderTaskMovie::frameSeconds(8, 0, 16, 0, 150, 1), 8 * 3600 + 3 * 60 + 12);
    EXPECT_EQ(RenderTaskMovie::frameSeconds(8, 0, 16, 0, 150, 150), 16 * 3600);
    EXPECT_EQ(RenderTaskMovie::frameSeconds(8, 0, 16, 0, 150, 75), 12 * 3600);
}

TEST_F(RenderTaskTest, StillImageRendersFrameZero) {
    ASSERT_TRUE(folder.valid());
    RenderTaskImage task("render_task", &project.document, emitter);
    task.run();
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"started", "options", "rendering 0", "completed 0", "finished"}));
    // The options copy outlives the frame's session.
    ASSERT_EQ(journal.options.size(), 1u);
    EXPECT_EQ(journal.options[0]->width, 8);
    EXPECT_EQ(journal.options[0]->height, 6);
    EXPECT_TRUE(emitter->isFinished());
}

TEST_F(RenderTaskTest, StoppedStillImageLogsStoppedAndStillFinishes) {
    ASSERT_TRUE(folder.valid());
    sim_test::MessageCapture log;
    EXPECT_TRUE(emitter->disconnect());
    RenderTaskImage task("render_task", &project.document, emitter);
    task.run();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"started", "options", "rendering 0", "finished"}));
    EXPECT_EQ(log.count_exact("Stopped!\n"), 1);
}

TEST_F(RenderTaskTest, MovieRendersEachFramesTimeAndRestoresTheProjectsTime) {
    ASSERT_TRUE(folder.valid());
    project.document.render.frame_rate = 1;
    project.document.render.duration = 3;
    sim_test::MessageCapture log;
    RenderTaskMovie task("scene", &project.document, emitter);
    task.run();
    EXPECT_EQ(journal.count("completed"), 3);
    EXPECT_EQ(journal.events.front(), "started");
    EXPECT_EQ(journal.events.back(), "finished");
    const auto times = sky_times(log);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0].second, 8.0 + 8.0 / 3.0, 1e-3);
    EXPECT_NEAR(times[1].second, 8.0 + 16.0 / 3.0, 1e-3);
    EXPECT_NEAR(times[2].second, 16.0, 1e-3);
    EXPECT_EQ(log.count_exact("Render scene\n"), 3);
    EXPECT_EQ(project.document.location.hour, 11);
    EXPECT_EQ(project.document.location.minute, 30);
    EXPECT_EQ(project.document.location.second, 0);
}

// The window draws and may save the project while a movie or an annual overview renders on its
// pool thread: the frames' times are the task's own, the project's stays as it was throughout.
TEST_F(RenderTaskTest, FramesRenderAtTheirOwnTimesWhileTheProjectKeepsItsTime) {
    ASSERT_TRUE(folder.valid());
    project.document.render.frame_rate = 1;
    project.document.render.duration = 2;
    project.document.render.width = 2;
    project.document.render.height = 2;
    const location_settings& where = project.document.location;
    std::vector<std::array<int, 4>> seen;  // month, hour, minute, second at each frame
    const auto watched = [&] {
        auto e = std::make_shared<RenderJobOutputEmitter>();
        QObject::connect(e.get(), &RenderJobOutputProvider::renderingFrame, [&](int) {
            seen.push_back({where.month, where.hour, where.minute, where.second});
        });
        return e;
    };
    sim_test::MessageCapture log;
    RenderTaskMovie movie("scene", &project.document, watched());
    movie.run();
    RenderTaskAnnualOverview overview("scene", &project.document, watched());
    overview.run();
    ASSERT_EQ(seen.size(), 2u + 12u);
    for (const auto& at : seen) EXPECT_EQ(at, (std::array<int, 4>{6, 11, 30, 0}));
    const auto times = sky_times(log);
    ASSERT_EQ(times.size(), 2u + 12u);
    EXPECT_NEAR(times[0].second, 12.0, 1e-3);
    EXPECT_NEAR(times[1].second, 16.0, 1e-3);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(times[std::size_t(2 + k)].first, k + 1);
}

// Without the photon module the core would render with a path tracer of its own, 10 to 40 % off
// the true daylight factors at the quality asked for: every kind of rendering fails instead, and
// the log names the missing plug-in.
TEST_F(RenderTaskTest, WithoutThePhotonModuleEveryRenderingFailsNamingIt) {
    PluginFolder without{PluginFolder::Kind::stand_in_sky};
    ASSERT_TRUE(without.valid());
    project.document.render.frame_rate = 1;
    project.document.render.duration = 2;
    std::vector<std::unique_ptr<RenderTask>> tasks;
    std::vector<Journal> journals(3);
    const auto watched = [&](Journal& j) {
        auto e = std::make_shared<RenderJobOutputEmitter>();
        j.watch(*e);
        return e;
    };
    tasks.push_back(
        std::make_unique<RenderTaskImage>("render_task", &project.document, watched(journals[0])));
    tasks.push_back(std::make_unique<RenderTaskMovie>("scene", &project.document, watched(journals[1])));
    tasks.push_back(
        std::make_unique<RenderTaskAnnualOverview>("scene", &project.document, watched(journals[2])));
    for (size_t i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(i);
        sim_test::MessageCapture log;
        tasks[i]->run();
        EXPECT_EQ(journals[i].events, (std::vector<std::string>{"started", "failed", "finished"}));
        EXPECT_EQ(log.count_exact("Could not start the renderer without its plug-in vornappm.so\n"), 1);
        // The window's message says why, not only the log.
        EXPECT_EQ(journals[i].failures,
                  std::vector<std::string>{
                      "The renderer could not be started: its plug-in vornappm.so could not be loaded."});
        EXPECT_EQ(log.count_exact("Render scene\n"), 0);
    }
}

TEST_F(RenderTaskTest, MovieWithoutFramesOpensNoSession) {
    ASSERT_TRUE(folder.valid());
    project.document.render.frame_rate = 0;
    sim_test::MessageCapture log;
    RenderTaskMovie task("scene", &project.document, emitter);
    task.run();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(log.count_exact("Use new rendering method\n"), 0);
}

TEST_F(RenderTaskTest, AnnualOverviewRendersTwelveMonthsAndRestoresTheMonth) {
    ASSERT_TRUE(folder.valid());
    project.document.render.width = 2;
    project.document.render.height = 2;
    sim_test::MessageCapture log;
    RenderTaskAnnualOverview task("scene", &project.document, emitter);
    task.run();
    EXPECT_EQ(journal.count("completed"), 12);
    EXPECT_EQ(journal.events[2], "rendering 0");
    EXPECT_EQ(journal.events[journal.events.size() - 2], "completed 11");
    const auto times = sky_times(log);
    ASSERT_EQ(times.size(), 12u);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(times[static_cast<size_t>(k)].first, k + 1);
    EXPECT_EQ(project.document.location.month, 6);
}

// Movies and annual overviews show the sky of the project's own time beside every frame: its
// reference comes once, before the first frame, whatever time the frames render at.
TEST_F(RenderTaskTest, MoviesAndOverviewsHandOverTheSkyOfTheProjectsTimeFirst) {
    ASSERT_TRUE(folder.valid());
    render::SkyIlluminance alone;
    {
        const auto geometry = render::make_geometry_source(project.document);
        render::ExportModel model(project.document, *geometry);
        alone = render::compute_sky_illuminance(model);
    }
    project.document.render.width = 2;
    project.document.render.height = 2;
    project.document.render.frame_rate = 1;
    project.document.render.duration = 2;
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        journal = Journal();
        emitter = std::make_shared<RenderJobOutputEmitter>();
        journal.watch(*emitter);
        std::unique_ptr<RenderTask> task;
        if (kind == 0)
            task = std::make_unique<RenderTaskMovie>("scene", &project.document, emitter);
        else
            task = std::make_unique<RenderTaskAnnualOverview>("scene", &project.document, emitter);
        task->setSkyReferenceWanted(true);
        task->run();
        ASSERT_GE(journal.events.size(), 2u);
        EXPECT_EQ(journal.events[1], "sky");
        EXPECT_EQ(journal.count("sky"), 1);
        ASSERT_EQ(journal.skies.size(), 1u);
        EXPECT_EQ(journal.skies[0], (std::array<float, 2>{alone.diffuse[0], alone.global_horizontal}));
    }
}

TEST_F(RenderTaskTest, AnnualOverviewStoppedBeforeItsFirstFrameOpensNoSession) {
    ASSERT_TRUE(folder.valid());
    sim_test::MessageCapture log;
    emitter->disconnect();
    RenderTaskAnnualOverview task("scene", &project.document, emitter);
    task.run();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(log.count_exact("Render scene\n"), 0);
    EXPECT_EQ(project.document.location.month, 6);
}

TEST_F(RenderTaskTest, AFailingTaskRestoresTheTimeAndStillFinishes) {
    ASSERT_TRUE(folder.valid());
    // The model cannot be exported.
    render::set_geometry_source_factory(
        [](scene&) { return std::unique_ptr<render::ModelGeometrySource>(); });
    project.document.render.frame_rate = 2;
    project.document.render.duration = 2;
    RenderTaskMovie movie("scene", &project.document, emitter);
    movie.run();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"started", "failed", "finished"}));
    EXPECT_EQ(project.document.location.hour, 11);
    EXPECT_EQ(project.document.location.minute, 30);
    EXPECT_EQ(project.document.location.second, 0);

    journal.events.clear();
    RenderTaskImage still("render_task", &project.document, emitter);
    still.run();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"started", "failed", "finished"}));
}

// The sky reference a still image hands over before its frame is bit for bit the one a session
// of the sky and sun alone computes: a daylight factor's from the frame's own session (no sun; one
// session in all), an illuminance picture's under a sunny sky from that session of its own.
TEST(RenderTaskSkyReference, IsTheReferenceOfTheSkyAndSunAlone) {
    engine_test::ensure_application();
    if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are built";
    PluginFolder folder{PluginFolder::Kind::delivered};
    ASSERT_TRUE(folder.valid());
    struct Case {
        int result_type, sky_type;
    };
    for (const Case c : {Case{2, 1}, Case{2, 5}, Case{1, 12}, Case{0, 11}}) {
        SCOPED_TRACE(testing::Message() << "result " << c.result_type << " sky " << c.sky_type);
        engine_test::Project project;
        sim_test::fill_small_house(*project.geometry);
        scene& d = project.document;
        d.location.sky_type = c.sky_type;
        d.location.month = 6;
        d.location.day = 21;
        d.location.hour = 11;
        d.location.minute = 30;
        d.render.width = 4;
        d.render.height = 3;
        d.render.quality = 0.0f;
        d.render.result_type = c.result_type;
        d.render.include_sunlight = 1;
        render::SkyIlluminance alone;
        {
            const auto geometry = render::make_geometry_source(d);
            ASSERT_TRUE(geometry);
            render::ExportModel model(d, *geometry);
            alone = render::compute_sky_illuminance(model);
        }
        auto emitter = std::make_shared<RenderJobOutputEmitter>();
        std::vector<std::array<float, 4>> handed;
        QObject::connect(emitter.get(), &RenderJobOutputProvider::skyReference,
                         [&handed](float r, float g, float b, float lux) {
                             handed.push_back({r, g, b, lux});
                         });
        sim_test::MessageCapture log;
        RenderTaskImage task("render_task", &d, emitter);
        task.setSkyReferenceWanted(true);
        task.run();
        // Renderer sessions opened: the frame's, and before it the sky's alone but for a daylight factor.
        int sessions = 0;
        for (const auto& m : log.messages()) sessions += m.second.rfind("Using verbosity level", 0) == 0;
        EXPECT_EQ(sessions, c.result_type == 2 ? 1 : 2);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_GT(alone.global_horizontal, 0.0f);
        const std::array<float, 4> want{alone.diffuse[0], alone.diffuse[1], alone.diffuse[2],
                                        alone.global_horizontal};
        EXPECT_EQ(std::memcmp(handed[0].data(), want.data(), sizeof want), 0)
            << handed[0][0] << " " << handed[0][3] << " against " << want[0] << " " << want[3];
    }
    // Not asked for, nothing goes out.
    engine_test::Project project;
    sim_test::fill_small_house(*project.geometry);
    project.document.render.width = 2;
    project.document.render.height = 2;
    project.document.render.result_type = 2;
    auto emitter = std::make_shared<RenderJobOutputEmitter>();
    int handed = 0;
    QObject::connect(emitter.get(), &RenderJobOutputProvider::skyReference,
                     [&handed](float, float, float, float) { ++handed; });
    RenderTaskImage task("render_task", &project.document, emitter);
    task.run();
    EXPECT_EQ(handed, 0);
}

// A window closed while its job renders leaves the task, on its pool thread, the last owner of
// the job's emitter: the emitter still goes on the thread it lives on, once that thread gets to it.
TEST(RenderTaskJob, EmitterReleasedLastOnAnotherThreadIsDeletedOnItsOwn) {
    engine_test::ensure_application();
    auto job = std::make_unique<RenderTaskJob<RenderTaskImage>>(QStringLiteral("job"), nullptr);
    std::shared_ptr<RenderJobOutputProvider> provider = job->outputProvider();
    QPointer<RenderJobOutputProvider> emitter = provider.get();
    QThread* deletedOn = nullptr;
    QObject::connect(provider.get(), &QObject::destroyed,
                     [&deletedOn] { deletedOn = QThread::currentThread(); });
    job.reset();
    std::thread task([last = std::move(provider)]() mutable { last.reset(); });
    task.join();
    EXPECT_FALSE(emitter.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(emitter.isNull());
    EXPECT_EQ(deletedOn, QThread::currentThread());

    // Released on its own thread it goes at once.
    auto here = std::make_unique<RenderTaskJob<RenderTaskImage>>(QStringLiteral("job"), nullptr);
    QPointer<RenderJobOutputProvider> other = here->outputProvider().get();
    here.reset();
    EXPECT_TRUE(other.isNull());
}

}  // namespace
