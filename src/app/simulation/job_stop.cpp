/*
 * Spreads stop requests to renderer scenes, by job through a token and for the whole program
 * through a global list. Registering a scene enters it in both, and unregistering removes it from
 * both. In each case the stop flag is set before the list is walked under its mutex, and newcomers
 * check the flag under that same mutex, so no scene slips between the two.
 */
#include "job_stop.h"

#include <algorithm>

#include "vorn/scene.h"

namespace render {

namespace {

// Per thread: a thread started by a job begins with no token until one is made current there.
thread_local std::shared_ptr<StopToken> current_token;

// The token is held weakly, so an open scene does not prolong its job's token; it is empty for a
// scene registered without one.
struct OpenSessions {
    std::mutex mutex;
    std::vector<std::pair<vornScene*, std::weak_ptr<StopToken>>> scenes;
    std::atomic<bool> stopping{false};
};

OpenSessions& open_sessions() {
    static OpenSessions* sessions = new OpenSessions;  // never destroyed: workers may outlive main
    return *sessions;
}

}  // namespace

// The flag goes first: a scene attached before the walk is in the list, and one attached later
// sees the flag.
void StopToken::request() {
    requested_.store(true);
    reassert();
}

void StopToken::reassert() {
    if (!requested_.load()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (vornScene* scene : scenes_) vorn_stop_request(scene);
}

void StopToken::attach(vornScene* scene) {
    if (!scene) return;
    std::lock_guard<std::mutex> lock(mutex_);
    scenes_.push_back(scene);
    if (requested_.load()) vorn_stop_request(scene);
}

// Once this returns, the token no longer touches the scene.
void StopToken::detach(vornScene* scene) {
    std::lock_guard<std::mutex> lock(mutex_);
    scenes_.erase(std::remove(scenes_.begin(), scenes_.end(), scene), scenes_.end());
}

// Scopes may nest; each must end on the thread that opened it, innermost first, to restore the
// right token.
CurrentStopToken::CurrentStopToken(std::shared_ptr<StopToken> token) : previous_(std::move(current_token)) {
    current_token = std::move(token);
}

CurrentStopToken::~CurrentStopToken() {
    current_token = std::move(previous_);
}

std::shared_ptr<StopToken> current_stop_token() {
    return current_token;
}

bool stop_requested_here() {
    return all_sessions_stopping() || (current_token && current_token->requested());
}

// Scenes are stopped directly as well as through their tokens, which reaches those without a
// token. The list's mutex is taken before a token's, so code holding a token's mutex must not ask
// for the list's.
void stop_all_sessions() {
    OpenSessions& all = open_sessions();
    all.stopping.store(true);
    std::lock_guard<std::mutex> lock(all.mutex);
    for (auto& entry : all.scenes) {
        vorn_stop_request(entry.first);
        if (auto token = entry.second.lock()) token->request();
    }
}

bool all_sessions_stopping() {
    return open_sessions().stopping.load();
}

void register_session_scene(vornScene* scene) {
    if (!scene) return;
    if (current_token) current_token->attach(scene);
    OpenSessions& all = open_sessions();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.scenes.emplace_back(scene, current_token);
    if (all.stopping.load()) vorn_stop_request(scene);
}

// Call while the scene still exists. Uses the token recorded at registration rather than the
// current one, so the release may happen on another thread. An unknown scene is ignored.
void unregister_session_scene(vornScene* scene) {
    if (!scene) return;
    OpenSessions& all = open_sessions();
    std::shared_ptr<StopToken> token;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        auto at = std::find_if(all.scenes.begin(), all.scenes.end(),
                               [scene](const auto& entry) { return entry.first == scene; });
        if (at == all.scenes.end()) return;
        token = at->second.lock();
        all.scenes.erase(at);
    }
    if (token) token->detach(scene);
}

}  // namespace render
