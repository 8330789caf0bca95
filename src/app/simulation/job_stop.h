#pragma once
// Stopping running jobs. A job makes a stop token current on the thread it runs on; every renderer
// session started on that thread while the token is current belongs to the job, and a request on
// the token stops them all at once (and every session the job starts afterwards). Quitting the
// program stops every session of every job.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct vornScene;

namespace render {

class StopToken {
public:
    // Stops the job's open sessions now and makes every later one stop at once. Any thread.
    void request();
    bool requested() const { return requested_.load(); }

    // Stops the open sessions again when the request was made: the core clears a scene's request
    // when it sets the scene up, so a job that was setting one up at the moment keeps going.
    void reassert();

    void attach(vornScene* scene);
    void detach(vornScene* scene);

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::vector<vornScene*> scenes_;
};

// Makes a token current on the calling thread for the scope's life (a null token: none).
class CurrentStopToken {
public:
    explicit CurrentStopToken(std::shared_ptr<StopToken> token);
    ~CurrentStopToken();
    CurrentStopToken(const CurrentStopToken&) = delete;
    CurrentStopToken& operator=(const CurrentStopToken&) = delete;

private:
    std::shared_ptr<StopToken> previous_;
};

// The token current on the calling thread (null: none).
std::shared_ptr<StopToken> current_stop_token();
// True when the calling thread's job or the whole program is stopping.
bool stop_requested_here();

// Stops every open session and every session started from now on (the program is ending).
void stop_all_sessions();
bool all_sessions_stopping();

// Called by the session start and release: the scene joins the current token's job and the
// program's list of open sessions.
void register_session_scene(vornScene* scene);
void unregister_session_scene(vornScene* scene);

}  // namespace render
