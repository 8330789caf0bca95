#pragma once
// A render job whose output the test drives by hand, and the signals a render task would send.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>

#include "render_job.h"
#include "render_output.h"
#include "user_prompts.h"

namespace render_output_test {

class HandJob : public RenderJob {
public:
    std::shared_ptr<RenderJobOutputProvider> outputProvider() override { return emitter; }
    void start() override { ++starts; }
    bool stop() override { return emitter->disconnect(); }

    std::shared_ptr<RenderJobOutputEmitter> emitter = std::make_shared<RenderJobOutputEmitter>();
    int starts = 0;
};

// A block of w x h pixels of one value at (x, y).
inline RenderOutputImageBlock block(int x, int y, int w, int h, float value) {
    RenderOutputImageBlock b;
    b.x = x;
    b.y = y;
    b.width = w;
    b.height = h;
    b.pixels.assign(std::size_t(w) * std::size_t(h), RenderJobOutput::Pixel{value, value, value});
    return b;
}

// One whole frame of one value, as a task sends it: begun, filled, completed.
inline void sendFrame(RenderJobOutputEmitter& emitter, int frame, int width, int height, float value) {
    emit emitter.renderingFrame(frame);
    emit emitter.putBlock(block(0, 0, width, height / 2, value), 0.5f);
    emit emitter.putBlock(block(0, height / 2, width, height - height / 2, value), 1.0f);
    emit emitter.completedFrame(frame);
}

// Prompts that record their boxes and answer OK.
class RecordingPrompts : public user_prompts {
public:
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        boxes.append(box);
        return QMessageBox::Ok;
    }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return 0; }

    QList<message_box> boxes;
};

// Takes the file URLs the program asks the desktop to open, while it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace render_output_test
