// The results window offscreen, over managers the tests drive: modes, zoom, pan, measuring,
// the overview, saving and the end of the evaluation.

#include "window.h"

#include <ImfHeader.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

#include "manip_button.h"
#include "measurement.h"
#include "p_tab_bar.h"
#include "tool_containers.h"
#include "user_prompts.h"

using namespace render_output;

namespace {

// Answers file dialogs from a list and records every box.
class RecordingPrompts : public user_prompts {
public:
    // Kept apart from the prompts object because that object is owned by user_prompts once
    // installed. The test reads and fills this part through PromptsGuard.
    struct Shared {
        // Answers for the coming file dialogs, used from the front, one per dialog. With none left
        // the answer is an empty string, as from a dialog the user cancels.
        std::deque<QString> names;
        QStringList captions;
        QStringList warnings;
        // Counts calls of the dialog variant without the overwrite question, which is how a test
        // sees that the window took the path for several images.
        int numbered = 0;
    };
    explicit RecordingPrompts(Shared* shared) : s(shared) {}

    // Stores title and text joined by a colon, the form the tests compare against, and answers Ok
    // at once so that no modal box blocks the run.
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        s->warnings << box.title + QStringLiteral(": ") + box.text;
        return QMessageBox::Ok;
    }
    QString open_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        return next(caption);
    }
    QString save_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        return next(caption);
    }
    QString save_file_name_no_overwrite_question(QWidget*, const QString& caption, const QString&,
                                                 const QString&) override {
        ++s->numbered;
        return next(caption);
    }
    // Answers as if refused and leaves the float untouched; run() below likewise returns 0, the
    // value of QDialog::Rejected.
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return 0; }

private:
    QString next(const QString& caption) {
        // The caption is noted before the queue is looked at, so a dialog that gets no name still
        // leaves a trace. An empty caption list therefore proves that no file was asked for.
        s->captions << caption;
        if (s->names.empty()) return {};
        const QString name = s->names.front();
        s->names.pop_front();
        return name;
    }
    Shared* s;
};

// Installs the recording prompts for the length of a test. The destructor uninstalls them in its
// body, before the member shared is destroyed, so their pointer into it stays valid. Declared
// ahead of the window in the tests, the guard also outlives it, and a box raised during the
// window's destruction is still caught.
class PromptsGuard {
public:
    PromptsGuard() { user_prompts::install(std::make_unique<RecordingPrompts>(&shared)); }
    ~PromptsGuard() { user_prompts::install(nullptr); }
    RecordingPrompts::Shared shared;
};

// Fills a picture with a diagonal ramp from 0 at the top left to just below scale at the bottom
// right. In a 4 by 3 picture with scale 1, the last pixel (3, 2) has v = 5 / 7, about 0.71. Green
// is half and blue a quarter of red, so swapped channels would show.
std::vector<Rgb> gradient(int w, int h, float scale) {
    std::vector<Rgb> f(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = scale * float(x + y) / float(w + h);
            f[std::size_t(y) * w + x] = Rgb{v, v * 0.5f, v * 0.25f};
        }
    return f;
}

// Camera images the test renders by hand.
class PlayedCamera : public CameraImageManager {
public:
    PlayedCamera(int n, int w, int h) : width(w), height(h) {
        // Frame i has scale 1 + i, so the frames differ: frame 2 is three times as bright as frame
        // 0.
        for (int i = 0; i < n; ++i) frames.push_back(gradient(w, h, 1.0f + float(i)));
    }
    // Depends on both flags, so a test may set withOverview before the window exists and the
    // overview still appears no sooner than finish().
    bool hasOverview() const override { return withOverview && finished; }
    OverviewPicture overviewPicture() const override {
        std::vector<std::unique_ptr<ColorMapper>> mappers;
        // composeOverview takes one mapper per frame, hence the loop. The 4 passed to it is the
        // number of columns: five frames make a second row.
        for (std::size_t i = 0; i < frames.size(); ++i)
            mappers.push_back(std::make_unique<DirectColorMapper>());
        return composeOverview(frames, width, height, 4, mappers, {});
    }
    LegendDescription legendDescription() const override { return legend; }
    bool isMeasurable() const override { return finished; }
    // Just counts. The work ends when the test calls finish(), which lets a test look at the
    // window in its unfinished state for as long as it likes.
    void start() override { ++starts; }
    std::size_t activeImageIndex() const override { return active; }
    bool setActiveImage(std::size_t index) override {
        // Notes the request before judging it, so the list also holds indices that are refused. A
        // refused request leaves active unchanged and emits nothing.
        selected.push_back(index);
        if (!finished || index >= frames.size()) return false;
        active = index;
        emit newActiveImage();
        return true;
    }
    std::size_t imageCount() const override { return frames.size(); }
    bool isImageReady(std::size_t) const override { return finished; }
    bool isFinished() const override { return finished; }
    DisplayImage image(std::size_t index) const override {
        return renderDisplayImage(frames[index], unsigned(width), unsigned(height), DirectColorMapper(), {});
    }
    MeasureData measureData(std::size_t index) const override {
        // Points into frames without copying. Tests that overwrite pixels in place therefore
        // change what the window reads the next time, once a signal makes it look.
        return MeasureData{&frames[index], std::uint32_t(width), std::uint32_t(height),
                           dovuvuda_metric::Illuminance{}};
    }
    void updateInfo(InfoWidget&, std::size_t) const override {}
    void setupTools(ToolboxWidget&) override {}
    bool rendersImages() const override { return rendering; }
    bool stopRendering() override {
        // Counts the request and returns true while the work is unfinished, that is, when there
        // was something to stop. It doesn't set finished, so a cancelled camera stays
        // unmeasurable.
        ++stops;
        return !finished;
    }

    void finish() {
        // The flag goes first: slots run during the emit and ask isFinished(), isMeasurable() and
        // image readiness straight away. Emitting first would show them the old state.
        finished = true;
        emit doneRenderingAllImages();
    }

    // Says whether this manager counts as one that renders, which decides if the window shows the
    // progress row with Cancel. Set it before the manager is handed to the window.
    bool rendering = false;
    int stops = 0;
    // Fixed at construction and used as the stride for each frame, so a test may change pixel
    // values but must keep the frame sizes.
    int width, height;
    std::vector<std::vector<Rgb>> frames;
    std::size_t active = 0;
    bool finished = false;
    bool withOverview = false;
    int starts = 0;
    // Indices asked for through setActiveImage(), in order, including refused ones.
    std::vector<std::size_t> selected;
    LegendDescription legend = LegendDescription::none();
};

// Zones the test completes by hand, the counterpart of the camera above. Until generate() is
// called the manager reports itself as not generated, although its frames already hold values.
class PlayedZones : public ZoneManager {
public:
    explicit PlayedZones(QStringList zoneNames) : names(std::move(zoneNames)) {
        // Each zone gets the same 40 by 30 picture; the sizes are repeated as plain numbers in
        // zoneImage() and zoneMeasureData(). A test that needs different pictures replaces the
        // frames.
        for (int i = 0; i < names.size(); ++i) frames.push_back(gradient(40, 30, 1.0f));
    }
    LegendDescription legendDescription() const override { return LegendDescription::none(); }
    void start() override { ++starts; }
    bool isGenerated() const override { return generated; }
    int currentZoneIndex() const override { return 0; }
    std::size_t zoneCount() const override { return std::size_t(names.size()); }
    void setGamma(float) override { emit currentZoneChanged(false); }
    DisplayImage zoneImage(std::size_t index) const override {
        return renderDisplayImage(frames[index], 40, 30, DirectColorMapper(), {});
    }
    MeasureData zoneMeasureData(std::size_t index) const override {
        return MeasureData{&frames[index], 40, 30, dovuvuda_metric::Illuminance{}};
    }
    ZoneInfo zoneInfo(std::size_t index) const override {
        // The same three values stand for each zone, so the statistics in a report don't depend on
        // the frames.
        std::vector<float> values{1.0f, 2.0f, 3.0f};
        return ZoneInfo{names[int(index)],
                        value_statistics(std::move(values), dovuvuda_metric::Illuminance{})};
    }
    void updateInfo(InfoWidget&, std::size_t) const override {}
    void setupTools(ToolboxWidget&) override {}

    void generate() {
        // Set before the signals for the same reason as in PlayedCamera::finish(): the listeners
        // query isGenerated() while the signals are being delivered.
        generated = true;
        emit generationProgress(1.0);
        emit doneGeneratingZones();
    }

    QStringList names;
    std::vector<std::vector<Rgb>> frames;
    bool generated = false;
    int starts = 0;
};

// Stands in for the desktop when a file is opened. QDesktopServices calls the handler by the name
// of its slot, which is why this needs Q_OBJECT, and a Q_OBJECT class inside a .cpp file needs the
// include of window_test.moc further down.
class UrlReceiver : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// Delivers the event directly with sendEvent(), so its effects are complete when the call returns
// and a test can check at once. The position is in the widget's own pixels; the screen position is
// derived from it. The button is the one that caused the event, while buttons are those held down
// after it.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

// Sends a press, two moves and a release. The halfway move matters: panning uses the first move as
// its reference and scrolls by what follows, so a drag scrolls by half its length. Moves name no
// causing button, and the release reports no button held.
void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    sendMouse(w, QEvent::MouseButtonPress, from, button, button, modifiers);
    sendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, modifiers);
    sendMouse(w, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
    sendMouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

void click(manip_button* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Bundles the window with plain pointers to the managers it owns. Those pointers die with the
// window, so don't use them once it has been closed and deleted. The spies are separate objects
// and can still be read after that.
struct Shown {
    // A QPointer, since the window deletes itself after being closed; it turns null then.
    QPointer<Window> window;
    PlayedCamera* camera = nullptr;
    PlayedZones* zones = nullptr;
    std::unique_ptr<QSignalSpy> started, done;

    ~Shown() {
        // Deletes the window if a test left it open. After a completed close the pointer is null,
        // and the check prevents a second deletion.
        if (window) delete window.data();
    }
};

// Builds a window over the given managers, either of which may be null, then sizes, starts and
// shows it. Tests finish or generate the managers afterwards.
std::unique_ptr<Shown> show(std::unique_ptr<PlayedCamera> camera, std::unique_ptr<PlayedZones> zones,
                            QSize size = QSize(1300, 900), bool measureGrid = true) {
    auto s = std::make_unique<Shown>();
    // The plain pointers are taken before the unique pointers are moved into the window, after
    // which those are empty.
    s->camera = camera.get();
    s->zones = zones.get();
    s->window = new Window(QStringLiteral("Render"), QStringLiteral("house"), measureGrid, std::move(camera),
                           std::move(zones));
    // Both spies are attached before start(), so the startEvaluation signal it emits is counted.
    s->started = std::make_unique<QSignalSpy>(s->window.data(), &Window::startEvaluation);
    s->done = std::make_unique<QSignalSpy>(s->window.data(), &Window::doneEvaluation);
    s->window->resize(size);
    s->window->start();
    s->window->show();
    // An EXPECT, because a fatal ASSERT returns without a value and can't be used in a function
    // that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(s->window.data()));
    return s;
}

}  // namespace

// Whoever sets the evaluation up starts the window's work, once; showing it starts nothing.
TEST(ResultsWindow, StartsItsWorkWhenToldNotWhenShown) {
    auto camera = std::make_unique<PlayedCamera>(1, 4, 3);
    auto zones = std::make_unique<PlayedZones>(QStringList{"Kitchen"});
    PlayedCamera* c = camera.get();
    PlayedZones* z = zones.get();
    // Built by hand and not with show(), since that helper already calls start() and would hide
    // the difference tested here.
    QPointer<Window> window = new Window(QStringLiteral("Render"), QStringLiteral("house"), true,
                                         std::move(camera), std::move(zones));
    QSignalSpy started(window.data(), &Window::startEvaluation);
    window->resize(1300, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    // Checked after the window is exposed, so a start hidden in the show event would be seen by
    // now.
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(c->starts, 0);
    EXPECT_FALSE(window->started());
    window->start();
    // The second call has to change nothing: the signal and both managers' start counts stay at 1.
    window->start();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(z->starts, 1);
    EXPECT_TRUE(window->started());
    delete window.data();
}

// Walks through one zones-only window: its state before and after the zones are generated, the
// files a report writes, the ending given to the page name, and the message when a picture can't
// be written.
TEST(ResultsWindow, WithOnlyZonesItStartsInZonesAndSavesTheReport) {
    PromptsGuard prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The names are chosen to be awkward: one contains a path to the parent folder, and two differ
    // in case alone, which would collide on a file system that ignores case.
    auto s = show(nullptr, std::make_unique<PlayedZones>(QStringList{"Kitchen", "../Hall", "kitchen"}));
    Window& w = *s->window;
    EXPECT_EQ(s->started->count(), 1);
    EXPECT_EQ(s->zones->starts, 1);
    EXPECT_EQ(w.modeBar()->currentMode(), ModeBar::Zones);
    // With no camera manager the Camera tab remains in the bar but can't be chosen.
    EXPECT_FALSE(w.modeBar()->tabBar()->isTabEnabled(w.modeBar()->tabForMode(ModeBar::Camera)));
    EXPECT_EQ(w.currentManager(), w.zoneManager());
    // Page 0 holds the camera's tools and page 1 those of the zones.
    EXPECT_EQ(w.toolboxes()->currentIndex(), 1);
    EXPECT_FALSE(w.zoneToolbox()->isEnabled());
    EXPECT_EQ(w.saveButton()->toolTip(), QStringLiteral("Save zone report"));

    s->zones->generate();
    EXPECT_TRUE(w.zoneToolbox()->isEnabled());
    // The zones are the whole work here, so their end is the end of the evaluation; with a camera
    // present the window waits for both.
    EXPECT_EQ(s->done->count(), 1);
    EXPECT_TRUE(w.canMeasure());

    UrlReceiver receiver;
    // Catches the opening of the finished page, which would otherwise start a browser on the
    // machine running the tests. The handler is global to the application and is therefore removed
    // right after the click.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    prompts.shared.names.push_back(dir.filePath("report.html"));
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(prompts.shared.captions, QStringList{"Generate zone report."});
    EXPECT_TRUE(prompts.shared.warnings.isEmpty()) << prompts.shared.warnings.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("report.html")));
    // Model names become safe, distinct file names next to the report, after the report's name.
    for (const char* name : {"report - Kitchen.png", "report - __Hall.png", "report - kitchen_2.png"})
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name;
    // One page and three pictures. A picture that escaped to the parent folder or overwrote
    // another would make the count fall short.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);

    // The report is a web page whatever name is typed; a name that says so already is kept.
    struct Named {
        const char* typed;
        const char* written;
    } const names[] = {{"plan.png", "plan.png.html"}, {"named", "named.html"}, {"Page.HTM", "Page.HTM"}};
    for (const Named& n : names) {
        // A fresh folder for each name, so the checks below see the files of one report at a time.
        QTemporaryDir other;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
        prompts.shared.names.push_back(other.filePath(n.typed));
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        EXPECT_TRUE(QFile::exists(other.filePath(n.written))) << n.typed;
        // Where an ending was added, nothing may be left under the name as typed. Page.HTM is
        // written as typed, so the check doesn't apply to it.
        if (QString(n.typed) != n.written) {
            EXPECT_FALSE(QFile::exists(other.filePath(n.typed))) << n.typed;
        }
        EXPECT_EQ(QDir(other.path()).entryList({"*.htm*", "*.HTM"}, QDir::Files).size(), 1) << n.typed;
    }
    EXPECT_TRUE(prompts.shared.warnings.isEmpty()) << prompts.shared.warnings.join("\n").toStdString();

    // A zone picture that cannot be written is named in the box, with the reason.
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocked"));
    // A folder that already bears the picture's name makes writing that picture fail, without
    // relying on file permissions, which a privileged user would get around.
    ASSERT_TRUE(QDir(dir.filePath("blocked")).mkdir("report - Kitchen.png"));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    prompts.shared.names.push_back(dir.filePath("blocked/report.html"));
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // No warning was recorded up to here, as checked above, so the single entry belongs to this
    // save.
    ASSERT_EQ(prompts.shared.warnings.size(), 1);
    EXPECT_TRUE(prompts.shared.warnings[0].startsWith(QStringLiteral("Creating report failed: ")));
    const QString named = QStringLiteral("Could not save the zone image ") +
                          QDir::toNativeSeparators(dir.filePath("blocked/report - Kitchen.png")) + ": ";
    const qsizetype at = prompts.shared.warnings[0].indexOf(named);
    EXPECT_GE(at, 0) << prompts.shared.warnings[0].toStdString();
    // The text has to go on after the name and its colon; a message that stopped there would lack
    // the reason.
    EXPECT_GT(prompts.shared.warnings[0].size(), at + named.size()) << "a reason after the name";

    // Closing after the work ended says nothing more.
    w.close();
    // The count was already 1 after generate(), and closing must not announce the end a second
    // time.
    EXPECT_EQ(s->done->count(), 1);
}

// Zones still being drawn have no pictures and no figures yet: Save writes no report of black
// pictures and empty statistics, and says why.
TEST(ResultsWindow, SaveWritesNoZoneReportBeforeTheZonesAreReady) {
    PromptsGuard prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto s = show(nullptr, std::make_unique<PlayedZones>(QStringList{"Kitchen"}));
    Window& w = *s->window;
    ASSERT_EQ(w.modeBar()->currentMode(), ModeBar::Zones);
    UrlReceiver receiver;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    // A usable name is queued although no dialog should appear. If one did, the report would be
    // written and the checks on the folder would fail, where an empty answer would look like a
    // cancelled save.
    prompts.shared.names.push_back(dir.filePath("early.html"));
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(receiver.urls.isEmpty());
    EXPECT_TRUE(prompts.shared.captions.isEmpty()) << "no file is asked for";
    // Exactly one box tells the user why nothing was saved.
    ASSERT_EQ(prompts.shared.warnings.size(), 1);
    EXPECT_TRUE(prompts.shared.warnings[0].contains(QStringLiteral("not ready")))
        << prompts.shared.warnings[0].toStdString();
}

// Two reports written into one folder keep their own pictures: the first page still shows the
// first report's, whatever the second wrote.
TEST(ResultsWindow, TwoZoneReportsInOneFolderKeepTheirOwnPictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // These managers are used without a window and without generate(). The report is still
    // written, so the check for readiness belongs to the window's Save and not to
    // writeZoneReport(); a direct caller has to see to it.
    PlayedZones first(QStringList{"Zone 1", "Zone 2"});
    PlayedZones second(QStringList{"Zone 1", "Zone 2"});
    // Makes the second set of pictures darker. With equal pictures, an overwritten file would have
    // the same bytes and the comparison below couldn't notice.
    for (auto& frame : second.frames) frame = gradient(40, 30, 0.25f);
    UrlReceiver receiver;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    // An empty string means success; otherwise the returned text is the reason for the failure.
    EXPECT_EQ(writeZoneReport(QStringLiteral("house"), dir.filePath("autonomy.html"), first), QString());
    // Read before the second report is written, so these are the bytes the first report left. A
    // file that can't be opened gives an empty array, which is asserted against below.
    const QByteArray firstPicture = [&] {
        QFile f(dir.filePath("autonomy - Zone 1.png"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(writeZoneReport(QStringLiteral("house"), dir.filePath("udi.html"), second), QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_FALSE(firstPicture.isEmpty());
    // entryList() sorts by name by default, so the order can be compared directly. Both reports
    // use the same zone names, and the page name in front keeps the four files apart.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.png"}, QDir::Files),
              QStringList({"autonomy - Zone 1.png", "autonomy - Zone 2.png", "udi - Zone 1.png",
                           "udi - Zone 2.png"}));
    QFile again(dir.filePath("autonomy - Zone 1.png"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), firstPicture) << "the second report left the first one's pictures";
    for (const char* page : {"autonomy", "udi"}) {
        QFile html(dir.filePath(QString::fromLatin1(page) + ".html"));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << page;
        const QString text = QString::fromUtf8(html.readAll());
        // The name of the opposite page, used to check that neither page refers to the other's
        // pictures.
        const QString other = QString::fromLatin1(QByteArray(page) == "udi" ? "autonomy" : "udi");
        EXPECT_TRUE(text.contains(QString::fromLatin1(page) + " - Zone 1.png")) << page;
        EXPECT_FALSE(text.contains(other + " - Zone")) << page;
    }
}

// Makes a window larger than the free screen area in both directions and moves it partly outside,
// so that both its size and its position have to be corrected.
TEST(ResultsWindow, AWindowLargerThanTheScreenIsFittedIntoIt) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    window.resize(area.width() + 400, area.height() + 300);
    window.move(area.left() + 200, area.top() + 150);
    keepWindowOnScreen(window);
    // The frame's extent is the difference between outer and inner size. Where the platform
    // reports no frame, the check allows for a title bar 32 pixels high, so that much room must be
    // left free.
    const QSize frame = window.frameGeometry().size() != window.size()
                            ? window.frameGeometry().size() - window.size()
                            : QSize(0, 32);
    EXPECT_TRUE(area.contains(QRect(window.frameGeometry().topLeft(), window.size() + frame)))
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
    // Guards against passing by making the window needlessly small. On a free area 800 wide, the
    // window with its frame has to span at least 799.
    EXPECT_GE(window.width() + frame.width(), area.width() - 1) << "as large as the screen allows";
}

// Uses two window sizes so that both lower limits are met: the small one stops because the canvas
// would get too small, the large one at the zoom factor 0.333. The upper limit of 2 is the same
// for both.
TEST(ResultsWindow, ZoomStopsAtItsLimits) {
    for (const QSize size : {QSize(1300, 740), QSize(2400, 2000)}) {
        auto camera = std::make_unique<PlayedCamera>(1, 400, 250);
        auto s = show(std::move(camera), nullptr, size);
        Window& w = *s->window;
        EXPECT_FLOAT_EQ(w.zoom(), 1.0f);
        for (int i = 0; i < 6; ++i) click(w.zoomInButton());
        EXPECT_FLOAT_EQ(w.zoom(), 2.0f);
        const QSize label = w.imageLabel()->size();
        // The label must keep the picture's proportions of 400 to 250; the tolerance allows for
        // rounding to whole pixels.
        EXPECT_NEAR(double(label.width()) / label.height(), 400.0 / 250.0, 0.01);

        click(w.fitButton());
        EXPECT_FLOAT_EQ(w.zoom(), 1.0f);
        // Where zooming out must stop: at 0.333, or before the canvas would shrink below 320 x 200.
        const QSize area = w.scrollArea()->size();
        // Works out the expected stop from the scroll area actually laid out, since that depends
        // on style and fonts. With an area of 900 by 600 the steps 0.8, 0.64, 0.512 and 0.4096
        // pass, the last giving 369 by 246. The next one is raised from 0.328 to 0.333 and gives a
        // width of 300, below 320, so 0.4096 is expected.
        float expected = 1.0f;
        for (int i = 0; i < 12; ++i) {
            float next = expected * 0.8f;
            if (next < 0.333f) next = 0.333f;
            // Tested after the factor is raised to 0.333 and before it is accepted, so expected
            // keeps the last step that still fits.
            if (std::lround(area.width() * next) < 320 || std::lround(area.height() * next) < 200) break;
            expected = next;
        }
        // More clicks than needed: from 1, five steps of 0.8 reach 0.333. The rest must leave the
        // zoom where it is.
        for (int i = 0; i < 12; ++i) click(w.zoomOutButton());
        EXPECT_FLOAT_EQ(w.zoom(), expected) << area.width() << "x" << area.height();
        // True for the 2400 by 2000 window alone. These checks make sure the two sizes really end
        // at different limits and not at the same one.
        if (size.height() > 1500)
            EXPECT_FLOAT_EQ(w.zoom(), 0.333f);
        else
            EXPECT_GT(w.zoom(), 0.34f) << area.width() << "x" << area.height();
    }
}

TEST(ResultsWindow, PanModeScrollsWithoutMeasuring) {
    auto camera = std::make_unique<PlayedCamera>(1, 400, 250);
    auto s = show(std::move(camera), nullptr);
    s->camera->finish();
    Window& w = *s->window;
    ASSERT_TRUE(w.canMeasure());
    // Enlarges the picture until it overflows the scroll area; without scroll range the bars could
    // not move and the values below would mean nothing.
    for (int i = 0; i < 3; ++i) click(w.zoomInButton());
    QScrollBar* h = w.scrollArea()->horizontalScrollBar();
    QScrollBar* v = w.scrollArea()->verticalScrollBar();
    ASSERT_GT(h->maximum(), 100);
    ASSERT_GT(v->maximum(), 100);
    // Starts away from 0 so that the second drag, which scrolls back, isn't cut off at the end of
    // the bar.
    h->setValue(10);
    v->setValue(10);

    click(w.panButton());
    ASSERT_TRUE(w.panMode());
    QLabel* label = w.imageLabel();
    // The first step of a drag only notes where the pointer is.
    drag(label, QPoint(300, 300), QPoint(240, 260), Qt::LeftButton);
    // The halfway move to (270, 280) sets the reference. From there to (240, 260) the pointer goes
    // 30 left and 20 up, and the content follows it: 10 + 30 = 40 and 10 + 20 = 30.
    EXPECT_EQ(h->value(), 40);
    EXPECT_EQ(v->value(), 30);
    EXPECT_TRUE(w.measurements().empty());

    click(w.panButton());
    ASSERT_FALSE(w.panMode());
    // The middle button pans in any mode.
    drag(label, QPoint(300, 300), QPoint(320, 310), Qt::MiddleButton);
    // Now the reference is (310, 305) and the rest of the drag is 10 right and 5 down, so the bars
    // go back to 40 - 10 = 30 and 30 - 5 = 25.
    EXPECT_EQ(h->value(), 30);
    EXPECT_EQ(v->value(), 25);
    EXPECT_TRUE(w.measurements().empty());
    // Outside pan mode a left drag draws a rectangle.
    drag(label, QPoint(300, 300), QPoint(400, 380), Qt::LeftButton);
    EXPECT_EQ(w.measurements().size(), 1u);
}

// First checks the number of grid points for several picture sizes, then how the grid and a
// hand-drawn rectangle replace and join each other.
TEST(ResultsWindow, MeasureGridAndItsRemoval) {
    struct Case {
        int w, h;
        std::size_t points;
    };
    // 8 x 6 from 128 x 72 on; smaller images get a point per pixel where a step would be 0.
    const Case cases[] = {{160, 96, 48}, {130, 75, 48}, {5, 4, 20}, {12, 3, 12 * 3}};
    for (const Case& c : cases) {
        auto s = show(std::make_unique<PlayedCamera>(1, c.w, c.h), nullptr);
        Window& w = *s->window;
        QCheckBox* grid = w.measureWidget()->checkBox();
        grid->setChecked(true);
        EXPECT_TRUE(w.measurements().empty());  // nothing to measure before the rendering is done
        // Unchecked again so that the next setChecked(true) is a change; setting a box to the
        // state it already has emits nothing and would build no grid.
        grid->setChecked(false);
        s->camera->finish();
        grid->setChecked(true);
        EXPECT_EQ(w.measurements().size(), c.points) << c.w << "x" << c.h;
        EXPECT_EQ(w.measureWidget()->footprintLabel()->text(), QStringLiteral("Points: one pixel"));
    }

    auto s = show(std::make_unique<PlayedCamera>(1, 160, 96), nullptr);
    Window& w = *s->window;
    s->camera->finish();
    drag(w.imageLabel(), QPoint(20, 20), QPoint(200, 150), Qt::LeftButton);
    ASSERT_EQ(w.measurements().size(), 1u);
    w.measureWidget()->checkBox()->setChecked(true);
    // The count is 48 and not 49: switching the grid on drops the rectangle drawn before.
    ASSERT_EQ(w.measurements().size(), 48u);
    // The first grid point sits at (10, 8); its label is 100 x the pixel's luma.
    const auto* first = dynamic_cast<const PointMeasurement*>(w.measurements().front().get());
    ASSERT_NE(first, nullptr);
    // In a 160 by 96 picture, 8 by 6 points have 20 by 16 pixels each, and the first sits in the
    // middle of its share.
    EXPECT_EQ(first->position(), QPoint(10, 8));
    // Row 8, column 10. The picture has no metres per pixel set, so the grid point reads this
    // single pixel and no mean.
    const Rgb p = s->camera->frames[0][8 * 160 + 10];
    EXPECT_EQ(first->label(), w.locale().toString(double(measurementSample(p)) * 100.0, 'f', 1));
    drag(w.imageLabel(), QPoint(20, 20), QPoint(200, 150), Qt::LeftButton);
    // A rectangle drawn while the grid is on is added to the 48 points.
    EXPECT_EQ(w.measurements().size(), 49u);
    w.measureWidget()->checkBox()->setChecked(false);
    // Switching the grid off clears the list completely, including the rectangle drawn after it.
    EXPECT_TRUE(w.measurements().empty());
}

// Values that change under the same metric (another occupancy schedule, another target, new
// data): every label reads the picture again, grid points keeping their bare numbers.
TEST(ResultsWindow, LabelsFollowChangedValuesOfTheSameMetric) {
    auto s = show(std::make_unique<PlayedCamera>(1, 160, 96), nullptr);
    Window& w = *s->window;
    s->camera->finish();
    // A uniform picture makes the expected value independent of where the rectangle falls: 0.5 on
    // each pixel is shown as 0.5 * 100 = 50.0.
    for (Rgb& p : s->camera->frames[0]) p = Rgb{0.5f, 0.5f, 0.5f};
    // The pixels were changed behind the window's back; this signal is what makes it read them
    // again.
    emit s->camera->activeImageChanged();
    drag(w.imageLabel(), QPoint(20, 20), QPoint(200, 150), Qt::LeftButton);
    ASSERT_EQ(w.measurements().size(), 1u);
    const QString before = w.measurements().front()->label();
    // Compares just the start, because a rectangle's label has more text after the number.
    EXPECT_TRUE(before.startsWith(w.locale().toString(50.0, 'f', 1))) << before.toStdString();

    for (Rgb& p : s->camera->frames[0]) p = Rgb{0.25f, 0.25f, 0.25f};
    emit s->camera->activeImageChanged();
    // The expected text is the old label with the number swapped, so the part after the number
    // must survive the update unchanged.
    EXPECT_EQ(w.measurements().front()->label(),
              QString(before).replace(w.locale().toString(50.0, 'f', 1), w.locale().toString(25.0, 'f', 1)));

    w.measureWidget()->checkBox()->setChecked(true);
    ASSERT_EQ(w.measurements().size(), 48u);
    // Compared as a whole, unlike the rectangle's label: a grid point shows the number and nothing
    // else.
    EXPECT_EQ(w.measurements().front()->label(), w.locale().toString(25.0, 'f', 1));
    for (Rgb& p : s->camera->frames[0]) p = Rgb{0.75f, 0.75f, 0.75f};
    emit s->camera->activeImageChanged();
    EXPECT_EQ(w.measurements().front()->label(), w.locale().toString(75.0, 'f', 1));
    // Looking at the last point as well as the first shows that the update reaches the far end of
    // the grid.
    EXPECT_EQ(w.measurements().back()->label(), w.locale().toString(75.0, 'f', 1));
}

TEST(ResultsWindow, MeasureGridOnAPlanPictureReadsFootprintMeans) {
    // 4 cm per pixel: each grid value is the mean of the 5 x 5 pixels around its point.
    auto camera = std::make_unique<PlayedCamera>(1, 160, 96);
    // Set before the window takes the manager over. At 0.04 m per pixel, the footprint of 0.2 m
    // shown below covers 5 pixels.
    camera->setMetresPerPixel(0.04f);
    // Uneven values, so that a mean differs from the middle pixel.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 160; ++x) {
            // Gives values from 0.1 to 0.5 that change from pixel to pixel. At (10, 8) the
            // remainder is (70 + 24) % 5 = 4, so the pixel is 0.5. Five neighbours in a row take
            // each of the five values once, so the 5 by 5 mean is 0.3, and the label must read
            // 30.0 and not 50.0.
            const float v = 0.1f + 0.1f * float((7 * x + 3 * y) % 5);
            camera->frames[0][std::size_t(y * 160 + x)] = Rgb{v, v, v};
        }
    auto s = show(std::move(camera), nullptr);
    Window& w = *s->window;
    s->camera->finish();
    EXPECT_EQ(w.measureWidget()->footprintLabel()->text(),
              QStringLiteral("Points: mean over %1 m").arg(QLocale().toString(0.2, 'f', 1)));
    w.measureWidget()->checkBox()->setChecked(true);
    ASSERT_EQ(w.measurements().size(), 48u);
    const auto* first = dynamic_cast<const PointMeasurement*>(w.measurements().front().get());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->position(), QPoint(10, 8));
    double sum = 0.0;
    // Two pixels to either side of the point (10, 8): rows 6 to 10 and columns 8 to 12, 25 pixels
    // in all.
    for (int y = 6; y <= 10; ++y)
        for (int x = 8; x <= 12; ++x)
            sum += measurementSample(s->camera->frames[0][std::size_t(y * 160 + x)]);
    EXPECT_EQ(first->label(), w.locale().toString(sum / 25.0 * 100.0, 'f', 1));
}

// Opens the overview from a single image with a click, then clicks outside the cells and finally
// in the fifth one, whose image must become the active one.
TEST(ResultsWindow, OverviewClickSelectsAnImage) {
    auto camera = std::make_unique<PlayedCamera>(5, 60, 40);
    // The overview becomes available with finish(), so the first click has to come after that.
    camera->withOverview = true;
    auto s = show(std::move(camera), nullptr);
    Window& w = *s->window;
    s->camera->finish();
    QLabel* label = w.imageLabel();
    sendMouse(label, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(w.overviewShown());
    // The overview mixes several images and scales them for display, so measuring is off while it
    // is shown.
    EXPECT_FALSE(w.canMeasure());
    const ImageOverview& o = *w.overview();
    // Four columns of 60 by 40 cells with gaps of 10 make 4 * 60 + 5 * 10 = 290 across; five
    // images need two rows, 2 * 40 + 3 * 10 = 110 down.
    EXPECT_EQ(o.image.size(), QSize(290, 110));
    ASSERT_EQ(o.cells.size(), 5u);
    // The fifth image opens the second row: x is one gap, 10, and y is a gap, a cell and another
    // gap, 10 + 40 + 10 = 60.
    EXPECT_EQ(o.cells[4].topLeft(), QPoint(10, 60));
    EXPECT_NEAR(double(label->width()) / label->height(), 290.0 / 110.0, 0.01);

    // Outside every cell nothing happens.
    sendMouse(label, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(w.overviewShown());
    // The middle of the fifth cell, in label pixels.
    const double scale = double(label->width()) / 290.0;
    // The cell starts at (10, 60) and measures 60 by 40, so its middle in the overview picture is
    // (40, 80). The label shows the picture scaled, and mouse positions are in label pixels, hence
    // the factor.
    const QPoint inFifth(int(40 * scale), int(80 * scale));
    sendMouse(label, QEvent::MouseButtonRelease, inFifth, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.overviewShown());
    // One request in total, so the click in the margin asked for no image either.
    ASSERT_EQ(s->camera->selected.size(), 1u);
    EXPECT_EQ(s->camera->selected[0], 4u);
    EXPECT_EQ(s->camera->active, 4u);
}

// Saves three images under one chosen name, then a single image under three names: one with an
// ending, one without, and one in a folder that doesn't exist.
TEST(ResultsWindow, SavesNumberedImagesAndReportsFailures) {
    PromptsGuard prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        auto s = show(std::make_unique<PlayedCamera>(3, 32, 20), nullptr);
        s->camera->finish();
        prompts.shared.names.push_back(dir.filePath("out.png"));
        QTest::mouseClick(s->window->saveButton(), Qt::LeftButton);
        // Several images use the dialog without the overwrite question, because the files written
        // bear other names than the one chosen.
        EXPECT_EQ(prompts.shared.numbered, 1);
        for (const char* name : {"out_01.png", "out_02.png", "out_03.png"}) {
            QImage saved(dir.filePath(name));
            EXPECT_EQ(saved.size(), QSize(32, 20)) << name;
        }
        // The chosen name is just the pattern for the numbered files and isn't written itself.
        EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
    }
    {
        auto s = show(std::make_unique<PlayedCamera>(1, 32, 20), nullptr);
        s->camera->finish();
        // One name per click in the loop below. The third points into a folder that isn't there
        // and has to fail.
        prompts.shared.names = {dir.filePath("img.JPG"), dir.filePath("img"), dir.filePath("missing/x.png")};
        for (int i = 0; i < 3; ++i) QTest::mouseClick(s->window->saveButton(), Qt::LeftButton);
        // Still 1 from the block above: saving a single image goes through the ordinary dialog.
        EXPECT_EQ(prompts.shared.numbered, 1);
        // Reads the first bytes of a file, since these and not the name tell which format was
        // really written. A file that can't be opened gives an empty array and fails the
        // comparison.
        const auto head = [&](const char* name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
        };
        EXPECT_EQ(head("img.JPG").left(2), QByteArray("\xFF\xD8", 2));
        EXPECT_EQ(head("img"), QByteArray("\x76\x2F\x31\x01", 4));
        // One box for three saves, so the first two raised none and the missing folder raised
        // exactly one.
        ASSERT_EQ(prompts.shared.warnings.size(), 1);
        EXPECT_TRUE(prompts.shared.warnings[0].contains(QStringLiteral("x.png")));
    }
}

TEST(ResultsWindow, AFailedOpenExrSaveTellsTheLibrarysReason) {
    PromptsGuard prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto s = show(std::make_unique<PlayedCamera>(1, 32, 20), nullptr);
    s->camera->finish();
    prompts.shared.names.push_back(dir.filePath("big.exr"));
    // OpenEXR refuses pictures wider than its limit while it is set.
    Imf::Header::setMaxImageSize(8, 8);
    // The picture is 32 by 20, above the limit of 8, so writing fails inside the library with a
    // message of its own.
    QTest::mouseClick(s->window->saveButton(), Qt::LeftButton);
    // The limit is static and applies to the whole process. Setting it back to 0, which means no
    // limit, right after the click keeps later OpenEXR saves in this program working.
    Imf::Header::setMaxImageSize(0, 0);
    ASSERT_EQ(prompts.shared.warnings.size(), 1);
    const QString& warning = prompts.shared.warnings[0];
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Saving image failed: Could not save the image to ")))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("big.exr: "))) << warning.toStdString();
    // Part of the library's own text, which shows that its reason reached the user and not just a
    // general failure message.
    EXPECT_TRUE(warning.contains(QStringLiteral("maximum width"))) << warning.toStdString();
    // A failed save must not leave a broken file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("big.exr")));
}

// Checks the pure name functions with a table and no window: the paths and format for saved
// images, then the file names made from zone names.
TEST(ResultsWindowFiles, SavePathsAndZoneFileNames) {
    struct SaveCase {
        QString chosen;
        std::size_t count;
        // The format chosen from the ending. In the table 0 goes with the JPEG endings, 1 with
        // .png and 2 with .exr or no ending at all.
        int type;
        QStringList paths;
    };
    // A single image keeps the chosen path untouched, even without an ending. Several images get
    // _01, _02 and so on in front of the ending, which keeps its case, and .exr is added where
    // there was none. In /t/x.y/img the dot belongs to the folder and doesn't count as an ending.
    const SaveCase saves[] = {
        {"/t/out.png", 1, 1, {"/t/out.png"}},
        {"/t/year.png", 3, 1, {"/t/year_01.png", "/t/year_02.png", "/t/year_03.png"}},
        {"/t/a.JPG", 2, 0, {"/t/a_01.JPG", "/t/a_02.JPG"}},
        {"/t/img", 1, 2, {"/t/img"}},
        {"/t/img", 2, 2, {"/t/img_01.exr", "/t/img_02.exr"}},
        {"/t/x.y/img", 2, 2, {"/t/x.y/img_01.exr", "/t/x.y/img_02.exr"}},
        {"/t/m.EXR", 2, 2, {"/t/m_01.EXR", "/t/m_02.EXR"}},
        // Every ending of a format names it, not only the one it writes first.
        {"/t/photo.jpeg", 1, 0, {"/t/photo.jpeg"}},
        {"/t/b.JPEG", 2, 0, {"/t/b_01.JPEG", "/t/b_02.JPEG"}},
    };
    for (const SaveCase& c : saves) {
        // Starts at a value that isn't a format, so a call that leaves the type unset fails the
        // check.
        int type = -1;
        EXPECT_EQ(imageSavePaths(c.chosen, c.count, type), c.paths) << c.chosen.toStdString();
        EXPECT_EQ(type, c.type) << c.chosen.toStdString();
    }
    // Slashes, colons and stars become underscores, as does each pair of dots, so ../../etc/passwd
    // turns into four underscores followed by etc_passwd. A leading single dot is dropped and an
    // empty name becomes zone. Names are compared without regard to case: OFFICE is the second
    // Office and gets _2, the next one _3.
    EXPECT_EQ(zoneImageFileNames(
                  {"Office", "a/b\\c", "..", "../../etc/passwd", "", ".hidden", "OFFICE", "Office", "x:y*z"}),
              QStringList({"Office.png", "a_b_c.png", "_.png", "____etc_passwd.png", "zone.png", "hidden.png",
                           "OFFICE_2.png", "Office_3.png", "x_y_z.png"}));
    // The report's name is cleaned in the same way before it goes in front, and the number for a
    // repeated zone still follows the zone's name.
    EXPECT_EQ(zoneImageFileNames({"Office", "office", ""}, QStringLiteral("../week 12")),
              QStringList({"__week 12 - Office.png", "__week 12 - office_2.png", "__week 12 - zone.png"}));
}

// Goes through the ways an evaluation ends: closing early, both managers finishing, and a failed
// rendering. Each time the signal must come once, even when the window is closed afterwards. The
// last part checks that closing frees the window and its managers.
TEST(ResultsWindow, DoneEvaluationOnceWhicheverWayTheWorkEnds) {
    {  // closed while rendering
        auto s = show(std::make_unique<PlayedCamera>(1, 32, 20), nullptr);
        EXPECT_EQ(s->camera->starts, 1);
        EXPECT_EQ(s->started->count(), 1);
        s->window->close();
        EXPECT_EQ(s->done->count(), 1);
    }
    {  // both managers finished, then closed
        auto s =
            show(std::make_unique<PlayedCamera>(1, 32, 20), std::make_unique<PlayedZones>(QStringList{"A"}));
        s->camera->finish();
        // The camera alone isn't enough; the zones are still being generated.
        EXPECT_EQ(s->done->count(), 0);
        s->zones->generate();
        EXPECT_EQ(s->done->count(), 1);
        s->window->close();
        EXPECT_EQ(s->done->count(), 1);
    }
    {  // a failed rendering: a box, the end of the evaluation, no measuring
        // Catches the error box, which would otherwise be modal and hold up the test.
        PromptsGuard prompts;
        auto s = show(std::make_unique<PlayedCamera>(1, 32, 20), nullptr);
        emit s->camera->renderJobFailed(QStringLiteral("The scene has no camera."));
        ASSERT_EQ(prompts.shared.warnings.size(), 1);
        EXPECT_TRUE(prompts.shared.warnings[0].contains(QStringLiteral("The scene has no camera.")));
        // The failure itself ends the evaluation, before any close, although the camera never
        // reports that it is finished.
        EXPECT_EQ(s->done->count(), 1);
        EXPECT_FALSE(s->window->canMeasure());
        s->window->close();
        EXPECT_EQ(s->done->count(), 1);
    }
    // The window goes with its close, and its managers with their buffers go with it.
    QTest::qWait(10);
    // Carries out deletions still pending from deleteLater(), so that the count taken next is a
    // steady baseline.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The count covers the whole process, so the checks below compare with this value and not with
    // 0.
    const int live = ContentManager::liveCount();
    auto s = show(std::make_unique<PlayedCamera>(1, 32, 20), std::make_unique<PlayedZones>(QStringList{"A"}));
    // One camera and one zone manager.
    EXPECT_EQ(ContentManager::liveCount(), live + 2);
    s->camera->finish();
    s->zones->generate();
    s->window->close();
    QTest::qWait(10);
    // A closed window is deleted later and not during close(). The deletion has to be carried out
    // here before the pointer and the count can show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s->window.isNull());
    EXPECT_EQ(ContentManager::liveCount(), live);
}

// With both managers present the window opens in camera mode. The test follows the tab texts and
// then switches to zones that aren't ready yet.
TEST(ResultsWindow, ModesSwitchManagersAndProgressShowsOnTheTabs) {
    auto s = show(std::make_unique<PlayedCamera>(1, 32, 20), std::make_unique<PlayedZones>(QStringList{"A"}));
    Window& w = *s->window;
    EXPECT_EQ(w.modeBar()->currentMode(), ModeBar::Camera);
    EXPECT_EQ(w.currentManager(), w.cameraManager());
    const int cameraTab = w.modeBar()->tabForMode(ModeBar::Camera);
    emit s->camera->renderProgress(0.426);
    // The percentage is cut off and not rounded: 0.426 shows as 42, where rounding would give 43.
    EXPECT_EQ(w.modeBar()->tabBar()->tabText(cameraTab), QStringLiteral("Camera [42%]"));
    s->camera->finish();
    EXPECT_EQ(w.modeBar()->tabBar()->tabText(cameraTab), QStringLiteral("Camera"));

    w.modeBar()->tabBar()->setCurrentIndex(w.modeBar()->tabForMode(ModeBar::Zones));
    EXPECT_EQ(w.currentManager(), w.zoneManager());
    EXPECT_EQ(w.toolboxes()->currentIndex(), 1);
    EXPECT_FALSE(w.statusLabel()->isHidden());
    // Measuring follows the manager in view. The camera has finished, but the zones now shown have
    // no values yet.
    EXPECT_FALSE(w.canMeasure());
    s->zones->generate();
    EXPECT_TRUE(w.statusLabel()->isHidden());
    EXPECT_TRUE(w.canMeasure());
}

#include "window_test.moc"

// A rendering shows its progress with Cancel over the picture; Cancel stops the job, frees the
// editor and says where it stopped. Managers that render nothing show no such row.
TEST(ResultsWindow, ARenderingShowsItsProgressWithCancel) {
    PromptsGuard prompts;
    auto camera = std::make_unique<PlayedCamera>(1, 40, 30);
    // Set before the window exists, because the progress row is expected as soon as the window is
    // shown.
    camera->rendering = true;
    auto s = show(std::move(camera), nullptr);
    Window& w = *s->window;
    ASSERT_TRUE(w.renderProgressRow()->isVisible());
    EXPECT_EQ(w.cancelButton()->text(), QStringLiteral("Cancel"));
    emit s->camera->renderProgress(0.37);
    // The bar counts in whole percent, so 0.37 becomes 37.
    EXPECT_EQ(w.renderProgressBar()->value(), 37);
    EXPECT_EQ(s->done->count(), 0);
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(s->camera->stops, 1);
    EXPECT_FALSE(w.renderProgressRow()->isVisible());
    // Cancelling ends the evaluation even though the camera doesn't report itself as finished.
    EXPECT_EQ(s->done->count(), 1) << "the editor is free again";
    EXPECT_TRUE(w.statusLabel()->isVisible());
    // The figure comes from the last progress received before the click.
    EXPECT_EQ(w.statusLabel()->text(), QStringLiteral("Rendering cancelled at 37 %"));
    // Later progress of the stopped job changes nothing; a second Cancel stops nothing more.
    emit s->camera->renderProgress(0.5);
    EXPECT_EQ(w.renderProgressBar()->value(), 37);
    // Called directly, since the row with the button is hidden by now and can't be clicked.
    w.cancelRendering();
    EXPECT_EQ(s->camera->stops, 1);

    // A camera whose rendering flag stays false, for the case of a manager that merely shows
    // finished images. Calling cancelRendering() on its window must not reach stopRendering(), so
    // the stop count stays at 0.
    auto still = std::make_unique<PlayedCamera>(1, 40, 30);
    auto t = show(std::move(still), nullptr);
    EXPECT_FALSE(t->window->renderProgressRow()->isVisible()) << "nothing is rendered";
    t->window->cancelRendering();
    EXPECT_EQ(t->camera->stops, 0);
}
