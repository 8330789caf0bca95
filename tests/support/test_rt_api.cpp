#include "test_rt_api.h"

#include <cstring>

#include "parameter_edits.h"

namespace vorn_test {

namespace {
bool knownKind(unsigned kind) {
    return kind == 60 || kind == 74 || kind == 82;
}
}  // namespace

TestRtApi::TestRtApi() : thread_([this] { run(); }) {}

TestRtApi::~TestRtApi() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        hold_ = false;
    }
    wake_.notify_all();
    thread_.join();
}

void TestRtApi::run() {
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || (!hold_ && !queue_.empty()); });
            if (queue_.empty() || (stop_ && hold_)) return;
            request = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        request();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

void TestRtApi::postToRenderThread(std::function<void()> request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(request));
    }
    wake_.notify_all();
}

void TestRtApi::waitForRenderThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool TestRtApi::onRenderThread() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void TestRtApi::holdRenderThread(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = hold;
    }
    wake_.notify_all();
}

void TestRtApi::render_restart(bool force) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        restartRequests_.push_back(force);
    }
    postToRenderThread([this] { ++restarts_; });
}

void TestRtApi::call_back_post(bool (*function)(void*), void* argument) {
    postToRenderThread([this, function, argument] {
        function(argument);
        ++callbacksRun_;
    });
}

vornScene* TestRtApi::scene_get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scene_;
}

void TestRtApi::setScene(vornScene* scene) {
    std::lock_guard<std::mutex> lock(mutex_);
    scene_ = scene;
}

bool TestRtApi::settings_get(vornRT_settings* block, unsigned kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    SettingsCall call;
    call.kind = kind;
    call.result = block && knownKind(kind) && !refused_.count(kind);
    if (call.result) {
        auto it = store_.find(kind);
        *block = it != store_.end() ? it->second : vornRT_settings();
        call.block = *block;
    }
    calls_.push_back(call);
    return call.result;
}

bool TestRtApi::settings_set(const vornRT_settings* block, unsigned kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    SettingsCall call;
    call.set = true;
    call.kind = kind;
    if (block) call.block = *block;
    call.result = block && !refused_.count(kind);
    if (call.result && knownKind(kind)) store_[kind] = *block;
    calls_.push_back(call);
    return call.result;
}

void TestRtApi::material_meta_data_set(int material_id, const material_meta_data& data) {
    MetaDataCall call;
    call.materialId = material_id;
    if (!data.json.empty()) call.document.parse(data.json.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        metaDataCalls_.push_back(call);
    }
    postToRenderThread([this] { ++metaDataRun_; });
}

vornParameter_edit* TestRtApi::node_type_parameters_get(vornNode* node) {
    vornParameter_edit* edit = parameter_edit_for_node(nullptr, node);
    if (edit) ++nodeEditsMade_;
    return edit;
}

bool TestRtApi::node_edit_set(vornParameter_edit* edit) {
    if (!edit) return false;
    postToRenderThread([this, edit] {
        edit->set_parameters(static_cast<vornRay*>(nullptr));
        ++nodeEditsApplied_;
        std::lock_guard<std::mutex> lock(mutex_);
        nodeEditLog_ += 'a';
    });
    return true;
}

void TestRtApi::node_edit_free(vornParameter_edit* edit) {
    if (!edit) return;
    postToRenderThread([this, edit] {
        delete edit;
        ++nodeEditsFreed_;
        std::lock_guard<std::mutex> lock(mutex_);
        nodeEditLog_ += 'f';
    });
}

std::string TestRtApi::nodeEditLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodeEditLog_;
}

std::vector<bool> TestRtApi::restartRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return restartRequests_;
}

std::vector<MetaDataCall> TestRtApi::metaDataCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return metaDataCalls_;
}

void TestRtApi::refuseKind(unsigned kind, bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refuse)
        refused_.insert(kind);
    else
        refused_.erase(kind);
}

std::vector<SettingsCall> TestRtApi::settingsCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void TestRtApi::clearSettingsCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

vornRT_settings TestRtApi::stored(unsigned kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = store_.find(kind);
    return it != store_.end() ? it->second : vornRT_settings();
}

void TestRtApi::store(unsigned kind, const vornRT_settings& block) {
    std::lock_guard<std::mutex> lock(mutex_);
    store_[kind] = block;
}

}  // namespace vorn_test
