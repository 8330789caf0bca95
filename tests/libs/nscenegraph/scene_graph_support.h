#pragma once
// Shared pieces of the scene-graph service tests: a small scene graph that owns an event queue,
// a listener that records what it hears, and a capture of Qt's debug log.

#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

#include "NsgEvents.h"
#include "NsgSceneGraph.h"

namespace nsg_test {

// Owns its event queue; the managers are the test's own (or none).
class TestSceneGraph : public nsg::ISceneGraph {
public:
    explicit TestSceneGraph(vornRT_api* rtApi = nullptr) : rtApi_(rtApi) {}
    vornRT_api* rtApi() const override { return rtApi_; }
    nsg::IMaterialManager* materialManager() const override { return materialManager_; }
    nsg::IEventQueue* eventQueue() const override { return const_cast<nsg::NEventQueue*>(&queue_); }
    nsg::ICMFManager* cmfManager() const override { return cmfManager_; }
    nsg::IPainterManager* painterManager() const override { return nullptr; }

    void setMaterialManager(nsg::IMaterialManager* m) { materialManager_ = m; }
    void setCmfManager(nsg::ICMFManager* m) { cmfManager_ = m; }
    nsg::NEventQueue& queue() { return queue_; }

private:
    vornRT_api* rtApi_;
    nsg::NEventQueue queue_;
    nsg::IMaterialManager* materialManager_ = nullptr;
    nsg::ICMFManager* cmfManager_ = nullptr;
};

// What one delivery carried.
struct Heard {
    nsg::EventType type;
    uint32_t id;
    uint32_t payload;  // material id or surface id where the event has one
};

class RecordingListener : public nsg::IEventListener {
public:
    void onEvent(nsg::Event* event) override {
        uint32_t payload = 0;
        if (auto* e = dynamic_cast<nsg::PaintLayersUpdatedEvent*>(event)) payload = e->surfaceId();
        if (auto* e = dynamic_cast<nsg::MaterialDescriptionChangedEvent*>(event))
            payload = e->materialId().toUint();
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back({event->type(), event->eventId(), payload});
    }
    std::vector<Heard> heard() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    size_t count() const { return heard().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<Heard> heard_;
};

// Collects Qt debug-log lines while alive.
class DebugLog {
public:
    DebugLog() {
        current() = this;
        previous_ = qInstallMessageHandler(&DebugLog::handler);
    }
    ~DebugLog() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    static DebugLog*& current() {
        static DebugLog* log = nullptr;
        return log;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (DebugLog* log = current()) {
            std::lock_guard<std::mutex> lock(log->mutex_);
            log->lines_.push_back(text.toStdString());
        }
    }
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace nsg_test
