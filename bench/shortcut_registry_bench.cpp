// What a host pays for putting its commands under the shortcut registry at start-up: 2,000
// actions registered after the system is initialized, each compared with every registered
// command for a shared key, and one application of the settings over all of them (which
// rebuilds the conflict handlers).
#include <NSettings.h>
#include <NSettingsIO.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <vector>

#include "naction.h"
#include "nshortcuthandler.h"

namespace {

constexpr int actionCount = 2000;

// Distinct two-key sequences, with every tenth one shared by two actions so that some
// conflict handlers are made.
QKeySequence keyOf(int i) {
    const int k = i % 10 == 9 ? i - 1 : i;
    return QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key(Qt::Key_A + k % 26)),
                        QKeyCombination(Qt::Key(Qt::Key_A + (k / 26) % 26)));
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

std::vector<std::unique_ptr<NAction>> registerActions(QObject* parent) {
    std::vector<std::unique_ptr<NAction>> actions;
    actions.reserve(actionCount);
    for (int i = 0; i < actionCount; ++i)
        actions.push_back(std::make_unique<NAction>(QStringLiteral("gen.bench%1").arg(i),
                                                    QStringLiteral("Command"), keyOf(i), parent));
    return actions;
}

void registerAfterInitialization(benchmark::State& state) {
    QWidget window;
    NShortcutHandler* registry = NShortcutHandler::instance();
    for (auto _ : state) {
        state.PauseTiming();
        registry->resetAllOnlyCallThisFromAutoTests();
        registry->setSystemInitialized(&window);
        state.ResumeTiming();
        auto actions = registerActions(&window);
        state.PauseTiming();
        actions.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * actionCount);
}

// The same without the per-registration check (before start-up is over): what building and
// registering the actions costs alone.
void registerBeforeInitialization(benchmark::State& state) {
    QWidget window;
    NShortcutHandler* registry = NShortcutHandler::instance();
    for (auto _ : state) {
        state.PauseTiming();
        registry->resetAllOnlyCallThisFromAutoTests();
        state.ResumeTiming();
        auto actions = registerActions(&window);
        state.PauseTiming();
        actions.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * actionCount);
}

void applySettings(benchmark::State& state) {
    QWidget window;
    NShortcutHandler* registry = NShortcutHandler::instance();
    registry->resetAllOnlyCallThisFromAutoTests();
    registry->setSystemInitialized(&window);
    auto actions = registerActions(&window);
    for (auto _ : state) registry->applyCurrentSettingsToShortcuts();
    state.SetItemsProcessed(state.iterations() * actionCount);
}

BENCHMARK(registerAfterInitialization)->Unit(benchmark::kMillisecond);
BENCHMARK(registerBeforeInitialization)->Unit(benchmark::kMillisecond);
BENCHMARK(applySettings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // More than 1,000 registered commands make the registry warn on every registration.
    qInstallMessageHandler(quiet);
    NSettings::backend() = std::make_shared<NSettingsIO>();
    NShortcutHandler::prepareInstance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
