#pragma once
// Render jobs of the front end: a job owns the emitter through which a rendering reaches the
// results window and starts the matching render task on the global thread pool.

#include <QString>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include "render_output.h"
#include "render_task.h"

class scene;

class RenderJob {
public:
    virtual ~RenderJob() = default;
    // The same emitter on every call, valid from construction on.
    virtual std::shared_ptr<RenderJobOutputProvider> outputProvider() = 0;
    // Starts a task in the background and returns at once.
    virtual void start() = 0;
    // Asks the rendering to stop; whether the output was still active before.
    virtual bool stop() = 0;
    // The emitter's skyReference goes out before the picture renders (call before start); a job
    // that computes no sky ignores it.
    virtual void setSkyReferenceWanted(bool) {}
};

// Task is RenderTaskImage, RenderTaskMovie or RenderTaskAnnualOverview.
template <class Task>
class RenderTaskJob : public RenderJob {
public:
    RenderTaskJob(const QString& name, scene* model)
        : name_(name), scene_(model), emitter_(new RenderJobOutputEmitter, deleteOnItsThread) {}
    ~RenderTaskJob() override { emitter_->disconnect(); }

    std::shared_ptr<RenderJobOutputProvider> outputProvider() override { return emitter_; }
    void start() override {
        auto* task = new Task(name_, scene_, emitter_);
        task->setSkyReferenceWanted(skyReferenceWanted_);
        QThreadPool::globalInstance()->start(task);
    }
    bool stop() override { return emitter_->disconnect(); }
    void setSkyReferenceWanted(bool wanted) override { skyReferenceWanted_ = wanted; }

private:
    // A window closed while its job renders leaves the task the last owner of the emitter: the
    // task's thread must not delete an object of the GUI thread, where the task's last signals
    // to it may still wait or be running.
    static void deleteOnItsThread(RenderJobOutputEmitter* emitter) {
        if (emitter->thread() == QThread::currentThread())
            delete emitter;
        else
            emitter->deleteLater();
    }

    QString name_;
    scene* scene_;
    std::shared_ptr<RenderJobOutputEmitter> emitter_;
    bool skyReferenceWanted_ = false;
};
