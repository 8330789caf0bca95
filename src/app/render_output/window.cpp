/*
 * Runs the results window: it shows camera pictures and zone pictures, lets the user zoom, pan and
 * measure in them, and saves them as image files or as a zone report. Either manager may be
 * absent, and current_ points to the one whose mode is shown. refresh and refreshImage fetch
 * picture and legend from it into shown_ and legend_, from which repaintCanvas and repaintLegend
 * draw. start sets the managers going; their signals then drive progress, redrawing and
 * finishEvaluation, which reports the end once. Mouse events on the image label are turned into
 * image pixels and go to panning, the overview or the measurement creator.
 */
#include "window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "NPictureFormat.h"
#include "info_widget.h"
#include "manip_button.h"
#include "measurement.h"
#include "measurement_creator.h"
#include "small_widgets.h"
#include "tool_containers.h"
#include "user_prompts.h"
#include "value_statistics.h"
#include "zone_report.h"

namespace render_output {

namespace {

// Zoom is relative to the scroll area: at 1 the picture fits into it, at 2 it takes twice the
// width and height.
constexpr float kMaxZoom = 2.0f;
constexpr float kMinZoom = 0.333f;
// Lower limits for the zoomed area before it is fitted to the picture's proportions; setZoom
// refuses a factor that falls below one of them.
constexpr int kMinCanvasWidth = 320;
constexpr int kMinCanvasHeight = 200;

bool endsWithNoCase(const QString& name, const char* ending) {
    return name.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

}  // namespace

// ---- file names

QStringList imageSavePaths(const QString& chosen, std::size_t count, int& fileType) {
    // The format any of whose endings the name has ("photo.jpeg" is a JPEG as "photo.jpg" is);
    // else the one of names without an ending.
    const NPictureFormat* format = nullptr;
    // The first usable format marked withoutExtension. For a name with no known ending it takes
    // the place of format and is dereferenced below, so the format table has to contain one.
    const NPictureFormat* fallback = nullptr;
    for (const NPictureFormat* f = NPictureFormats::begin(); f != NPictureFormats::end() && !format; ++f) {
        if (f->pictureType < 0) continue;
        // The dot belongs to the ending compared, so a name like "scanpng" counts as having none.
        // The loop head ends the search with the first format that matches.
        for (const char* e : f->extensions)
            if (e && endsWithNoCase(chosen, (QByteArray(".") + e).constData())) format = f;
        if (f->withoutExtension && !fallback) fallback = f;
    }
    // Noted before the fallback is put in, because afterwards format no longer tells whether the
    // name had an ending.
    const bool named = format != nullptr;
    if (!format) format = fallback;
    fileType = format->pictureType;
    // A single picture keeps the name exactly as chosen, even if that has no ending.
    if (count <= 1) return {chosen};
    // Numbers go before the extension; a name saved without one gets it first, so that the
    // numbers do not eat into the name.
    QString name = chosen;
    // Without this, "plan v1.2" would be split at its last dot into "plan v1" and "2", and the
    // numbers would land inside the version.
    if (!named) name += QLatin1String(QByteArray(".") + format->extensions[0]);
    const QFileInfo info(name);
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    const QString suffix = info.suffix();
    QStringList paths;
    // Counts from 1 with at least two digits: "plan.png" with three pictures gives plan_01.png,
    // plan_02.png and plan_03.png. From the hundredth on the numbers simply grow longer.
    for (std::size_t i = 0; i < count; ++i)
        paths << QStringLiteral("%1_%2.%3")
                     .arg(stem)
                     .arg(qulonglong(i + 1), 2, 10, QLatin1Char('0'))
                     .arg(suffix);
    return paths;
}

namespace {

// A name from a model or a user as part of a file name: no separators, no "..", no leading dot.
QString safeFileNamePart(QString base) {
    // Path separators, characters that Windows does not accept in file names, and control
    // characters; each one becomes an underscore.
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    base.replace(unsafe, QStringLiteral("_"));
    base.replace(QStringLiteral(".."), QStringLiteral("_"));
    // Trimmed before the leading dots go, so that a dot behind blanks is found as well: "  .plan"
    // becomes "plan". The result can be empty, and the callers handle that.
    base = base.trimmed();
    // No hidden files and nothing that reads as the folder itself.
    while (base.startsWith(QLatin1Char('.'))) base.remove(0, 1);
    return base;
}

}  // namespace

// Returns one name per zone in the order given, which writeZoneReport relies on when it pairs them
// by index. For the report "plan" and the zones "Hall" and "hall" the names are "plan - Hall.png"
// and "plan - hall_2.png".
QStringList zoneImageFileNames(const QStringList& zoneNames, const QString& reportName) {
    const QString report = safeFileNamePart(reportName);
    QStringList names;
    QSet<QString> taken;
    for (const QString& zone : zoneNames) {
        QString base = safeFileNamePart(zone);
        if (base.isEmpty()) base = QStringLiteral("zone");
        if (!report.isEmpty()) base = report + QStringLiteral(" - ") + base;
        QString candidate = base;
        // Compared in lower case because some file systems treat such names as the same file. A
        // numbered candidate is checked again: for the zones A, A_2, A the third finds A_2 taken
        // and becomes A_3.
        for (int n = 2; taken.contains(candidate.toLower()); ++n)
            candidate = QStringLiteral("%1_%2").arg(base).arg(n);
        taken.insert(candidate.toLower());
        names << candidate + QStringLiteral(".png");
    }
    return names;
}

// Writes the zone pictures beside the report and then the report that refers to them. A picture
// that fails does not stop the rest; its message is collected. The result is empty on success,
// otherwise the report's own error followed by one line per failed picture.
QString writeZoneReport(const QString& projectName, const QString& reportPath, const ZoneManager& zones) {
    const QDir folder = QFileInfo(reportPath).absoluteDir();
    std::vector<ZoneInfo> infos;
    QStringList zoneNames;
    for (std::size_t i = 0; i < zones.zoneCount(); ++i) {
        infos.push_back(zones.zoneInfo(i));
        zoneNames << infos.back().name;
    }
    const QStringList files = zoneImageFileNames(zoneNames, QFileInfo(reportPath).completeBaseName());
    const LegendDescription legend = zones.legendDescription();
    QStringList paths;
    QStringList failed;  // one line per picture: its file and why
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const QString path = folder.filePath(files[int(i)]);
        QString why;
        if (!saveImageWithLegend(path, 1, zones.zoneImage(i).image, legend, &why))
            failed << QCoreApplication::translate("render_output::Window",
                                                  "Could not save the zone image %1: %2")
                          .arg(QDir::toNativeSeparators(path), why);
        // Added even if saving failed, so that paths and infos keep matching by index.
        paths << path;
    }
    // The index is negative when no zone is current; the first zone then supplies the metric.
    const int current = std::max(zones.currentZoneIndex(), 0);
    const dovuvuda_metric::Metric metric = zones.zoneMeasureData(std::size_t(current)).metric;
    QString error = zone_report::write(metric, reportPath, projectName, infos, paths);
    if (!failed.isEmpty()) {
        if (!error.isEmpty()) error += QLatin1Char('\n');
        error += failed.join(QLatin1Char('\n'));
    }
    return error;
}

// ---- the window

Window::Window(const QString& title, const QString& projectName, bool measureGrid,
               std::unique_ptr<CameraImageManager> camera, std::unique_ptr<ZoneManager> zones,
               QWidget* parent)
    : QMainWindow(parent),
      projectName_(projectName),
      dialogFolder_(QDir::homePath()),
      measureGrid_(measureGrid),
      camera_(std::move(camera)),
      zones_(std::move(zones)) {
    setObjectName(QStringLiteral("RenderOutput"));
    // Closing the window deletes it, so it has to be created with new, and pointers to it are not
    // valid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // The camera has precedence when both managers exist. The cast gives both branches a common
    // pointer type; with neither manager current_ is null, which refresh and the measuring methods
    // check for.
    current_ = camera_ ? static_cast<ContentManager*>(camera_.get()) : zones_.get();
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(200);
    hoverTimer_ = new QTimer(this);
    hoverTimer_->setInterval(500);
    // The widgets and both timers have to exist before connectManagers, which connects to them and
    // whose handlers use them unchecked.
    buildLayout();
    connectManagers();
}

Window::~Window() {
    // The creator works on MeasureData, which points to pixels of a manager's picture.
    // Measurements, creator and overview are therefore released before the managers.
    measurements_.clear();
    creator_.reset();
    overview_.reset();
    zones_.reset();
    camera_.reset();
}

// Reached from several sides: zones done, images done, cancelling, a failed job and closing the
// window. The flag lets doneEvaluation go out just once, whichever comes first.
void Window::finishEvaluation() {
    if (evaluationDone_) return;
    evaluationDone_ = true;
    emit doneEvaluation();
}

void Window::connectManagers() {
    if (ZoneManager* z = zones_.get()) {
        connect(z, &ZoneManager::generationProgress, this, [this](double p) {
            modeBar_->setModeProgress(ModeBar::Zones, p);
            // Compared with a value just below 1, so that a sum of progress steps that misses 1 by
            // rounding still counts as complete.
            if (p > 0.999999) modeBar_->resetModeText(ModeBar::Zones);
        });
        connect(z, &ZoneManager::generationStatus, this,
                [this](const QString& status) { statusLabel_->setText(status); });
        connect(z, &ZoneManager::generationError, this, [this](const QString& error) {
            user_prompts::current().warning(this, QString(), error);
            modeBar_->setModeEnabled(ModeBar::Zones, false);
        });
        connect(z, &ZoneManager::doneGeneratingZones, this, [this] {
            modeBar_->setModeEnabled(ModeBar::Zones, true);
            modeBar_->resetModeText(ModeBar::Zones);
            statusLabel_->hide();
            zoneToolbox_->setEnabled(true);
            if (modeBar_->currentMode() == ModeBar::Zones) refresh();
            // Zones and camera finish in either order. This and its counterpart in
            // doneRenderingAllImages each look at the other side, so the later one ends the
            // evaluation. A cancelled rendering counts as finished.
            if (!camera_ || camera_->isFinished() || renderingStopped_) finishEvaluation();
        });
        // If the values under the picture changed, existing measurements belong to another zone's
        // data and are dropped with the creator. Otherwise they stay, and refreshImage relabels
        // them.
        connect(z, &ZoneManager::currentZoneChanged, this, [this](bool measureDataChanged) {
            if (modeBar_->currentMode() != ModeBar::Zones) return;
            if (measureDataChanged) {
                measurements_.clear();
                rebuildMeasurementCreator();
            }
            refreshImage();
        });
        connect(z, &ZoneManager::newCurrentZone, this, [this] {
            if (modeBar_->currentMode() == ModeBar::Zones) refresh();
        });
    }
    if (CameraImageManager* c = camera_.get()) {
        connect(c, &CameraImageManager::beginRenderingImage, this, [this](std::size_t) {
            if (modeBar_->currentMode() == ModeBar::Camera) refresh();
            // While an image is being rendered the timer fetches the partial picture every 200 ms;
            // doneRenderingImage stops it until the next image begins.
            refreshTimer_->start();
            if (!renderingStopped_ && camera_->rendersImages()) renderProgressRow_->show();
        });
        connect(c, &CameraImageManager::doneRenderingImage, this,
                [this](std::size_t) { refreshTimer_->stop(); });
        connect(c, &CameraImageManager::doneRenderingAllImages, this, [this] {
            refreshTimer_->stop();
            renderProgressRow_->hide();
            modeBar_->setModeEnabled(ModeBar::Camera, true);
            modeBar_->resetModeText(ModeBar::Camera);
            if (modeBar_->currentMode() == ModeBar::Camera) refresh();
            if (!zones_ || zones_->isGenerated()) finishEvaluation();
        });
        connect(c, &CameraImageManager::renderProgress, this, [this](double p) {
            // Progress may still arrive after a cancel and would put a percentage back into the
            // mode bar, whose text cancelRendering has reset.
            if (renderingStopped_) return;
            modeBar_->setModeProgress(ModeBar::Camera, p);
            // Clamped and rounded to whole percent: 0.426 shows as 43.
            renderProgressBar_->setValue(int(std::clamp(p, 0.0, 1.0) * 100.0 + 0.5));
            if (p > 0.999999) modeBar_->resetModeText(ModeBar::Camera);
        });
        connect(c, &CameraImageManager::activeImageChanged, this, [this] {
            if (modeBar_->currentMode() == ModeBar::Camera) refreshImage();
        });
        connect(c, &CameraImageManager::newActiveImage, this, [this] {
            if (modeBar_->currentMode() == ModeBar::Camera) refresh();
        });
        connect(c, &CameraImageManager::renderJobFailed, this, &Window::onRenderJobFailed);
    }
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        if (modeBar_->currentMode() == ModeBar::Camera) refreshImage();
    });
    connect(hoverTimer_, &QTimer::timeout, this, &Window::showHoverInfo);
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        measurements_.clear();
        repaintCanvas();
    });
    connect(saveButton_, &QPushButton::clicked, this, &Window::saveResult);
    connect(cancelButton_, &QPushButton::clicked, this, &Window::cancelRendering);
    connect(measureWidget_, &MeasureWidget::measurePointGridVisibilityChanged, this,
            &Window::setMeasurePointGrid);
    // A click toggles the pan button's down state; the zoom buttons are plain push buttons.
    connect(panButton_, &manip_button::on_selected, this, [this] {
        panMode_ = (panButton_->state() & manip_button::down_bit) != 0;
        // Panning takes over the left button, so a measurement that was begun but not finished is
        // dropped.
        if (panMode_ && creator_) creator_->resetToIdle();
    });
    const auto zoomButton = [this](manip_button* button, auto factor) {
        connect(button, &manip_button::on_selected, this, [this, button, factor] {
            // These share the toggling button class of the pan button, so they have to be put back
            // up by hand after a click.
            button->set_pressed(false, false);
            if (!overview_) setZoom(factor(zoom_), true);
        });
    };
    // 1.25 and 0.8 are reciprocal: one step in and one step out return to the zoom before, as long
    // as no limit is met.
    zoomButton(zoomInButton_, [](float z) { return z * 1.25f; });
    zoomButton(zoomOutButton_, [](float z) { return z * 0.8f; });
    zoomButton(fitButton_, [](float) { return 1.0f; });
}

void Window::buildLayout() {
    modeBar_ = new ModeBar;
    modeBar_->setModeEnabled(ModeBar::Camera, camera_ != nullptr);
    modeBar_->setModeEnabled(ModeBar::Zones, zones_ != nullptr);
    connect(modeBar_, &ModeBar::modeChanged, this, &Window::switchMode);

    clearButton_ = new TabStyleButton(tr("Clear"));
    clearButton_->setIconSize(QSize(0, 0));
    clearButton_->setToolTip(tr("Clears all average rectangles and grid points."));
    saveButton_ = new TabStyleButton(tr("Save"));
    saveButton_->setIconSize(QSize(0, 0));
    switch (modeBar_->currentMode()) {
        case ModeBar::Camera:
            saveButton_->setToolTip(tr("Save image"));
            break;
        case ModeBar::Zones:
            saveButton_->setToolTip(tr("Save zone report"));
            break;
        default:
            saveButton_->setToolTip(tr("Save"));
            break;
    }
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 5, 0, 0);
    topRow->addWidget(modeBar_);
    topRow->addStretch();
    topRow->addWidget(clearButton_);
    topRow->addWidget(saveButton_);

    imageLabel_ = new QLabel;
    imageLabel_->setAlignment(Qt::AlignCenter);
    // Without tracking, Qt sends moves only while a button is held; the hover box and the
    // creator's preview need them at other times too.
    imageLabel_->setMouseTracking(true);
    imageLabel_->installEventFilter(this);
    scroll_ = new QScrollArea;
    scroll_->setAlignment(Qt::AlignCenter);
    // The bars are hidden but still hold the scroll position, which panning and setZoom change
    // through them.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet(QStringLiteral("background-color:black;"));
    scroll_->setWidget(imageLabel_);
    scroll_->installEventFilter(this);
    scroll_->horizontalScrollBar()->installEventFilter(this);
    scroll_->verticalScrollBar()->installEventFilter(this);

    const auto makeButton = [this](manip_button::type_e type) {
        // A child of the scroll area itself, not of the label inside it, so the buttons stay in
        // their corner while the picture scrolls.
        auto* button = new manip_button(type, scroll_);
        button->setStyleSheet(QStringLiteral("background-color:white;"));
        return button;
    };
    panButton_ = makeButton(manip_button::pan);
    zoomInButton_ = makeButton(manip_button::zoom_in);
    zoomOutButton_ = makeButton(manip_button::zoom_out);
    fitButton_ = makeButton(manip_button::fit);
    placeButtons();

    legendLabel_ = new QLabel;
    legendLabel_->hide();
    legendLabel_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    legendLabel_->setFrameShape(QFrame::NoFrame);
    legendLabel_->setStyleSheet(QStringLiteral("background-color:black;"));
    // The legend is painted to the height the label has. If its pixmap's height counted in the
    // layout, the label could not shrink again with the window.
    legendLabel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Ignored);
    statusLabel_ = new QLabel;
    statusLabel_->setAlignment(Qt::AlignHCenter);
    statusLabel_->setStyleSheet(QStringLiteral("background-color:black; color : white;"));
    statusLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    statusLabel_->hide();
    noteLabel_ = new QLabel;
    noteLabel_->setAlignment(Qt::AlignHCenter);
    noteLabel_->setWordWrap(true);
    noteLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    noteLabel_->hide();

    // The user waits here while the picture renders: its progress and a way out.
    renderProgressRow_ = new QWidget;
    auto* progressRow = new QHBoxLayout(renderProgressRow_);
    progressRow->setContentsMargins(5, 3, 5, 3);
    auto* progressTitle = new QLabel(tr("Rendering image"));
    renderProgressBar_ = new QProgressBar;
    renderProgressBar_->setRange(0, 100);
    renderProgressBar_->setValue(0);
    cancelButton_ = new QPushButton(tr("Cancel"));
    cancelButton_->setToolTip(tr("Stops the rendering; what was rendered so far stays."));
    progressRow->addWidget(progressTitle);
    progressRow->addWidget(renderProgressBar_, 1);
    progressRow->addWidget(cancelButton_);
    // Shown from the start only if there is rendering still to come; beginRenderingImage and the
    // end of rendering switch it afterwards.
    renderProgressRow_->setVisible(camera_ && camera_->rendersImages() && !camera_->isFinished());

    auto* picture = new QVBoxLayout;
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setSpacing(0);
    picture->addWidget(renderProgressRow_);
    picture->addWidget(statusLabel_);
    picture->addWidget(scroll_);
    picture->addWidget(noteLabel_);
    auto* middleRow = new QHBoxLayout;
    middleRow->setContentsMargins(0, 0, 0, 0);
    middleRow->setSpacing(0);
    middleRow->addWidget(legendLabel_);
    middleRow->addLayout(picture);

    cameraToolbox_ = new ToolboxWidget;
    cameraToolbox_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    if (camera_) camera_->setupTools(*cameraToolbox_);
    measureWidget_ = new MeasureWidget;
    cameraToolbox_->addTool(measureWidget_);
    measureWidget_->setVisible(measureGrid_);
    zoneToolbox_ = new ToolboxWidget;
    zoneToolbox_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    if (zones_) zones_->setupTools(*zoneToolbox_);
    // The zone tools wait for doneGeneratingZones, which enables them.
    zoneToolbox_->setEnabled(false);
    toolboxes_ = new QStackedWidget;
    toolboxes_->addWidget(cameraToolbox_);
    toolboxes_->addWidget(zoneToolbox_);
    info_ = new InfoWidget;
    info_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::MinimumExpanding);

    auto* bottom = new BottomRowWidget;
    bottom->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(5, 5, 5, 5);
    bottomRow->addWidget(toolboxes_, 0, Qt::AlignTop);
    bottomRow->addStretch();
    bottomRow->addWidget(info_, 0, Qt::AlignTop);

    auto* main = new MainWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(topRow);
    column->addLayout(middleRow);
    column->addWidget(bottom);
    setCentralWidget(main);
    floatingInfo_ = new FloatingInfoWidget(this);
    floatingInfo_->hide();
}

// Lines the four buttons up in the upper right corner, 20 pixels apart: an area 800 wide puts them
// at 720, 740, 760 and 780. The event filter calls this again when the scroll area is resized.
void Window::placeButtons() {
    const int w = scroll_->width();
    panButton_->move(w - 80, 0);
    zoomInButton_->move(w - 60, 0);
    zoomOutButton_->move(w - 40, 0);
    fitButton_->move(w - 20, 0);
}

// ---- showing content

void Window::refresh() {
    if (!current_) return;
    // For a different picture: existing measurements refer to positions in the old one and are
    // dropped. refreshImage is the gentler form that keeps them. The creator comes before
    // repaintCanvas because that paints it.
    measurements_.clear();
    rebuildMeasurementCreator();
    shown_ = current_->currentImage();
    legend_ = current_->legendDescription();
    repaintCanvas();
    repaintLegend();
    current_->updateCurrentInfo(*info_);
}

namespace {

// What the measuring reads besides the pixel values: the picture's buffer and size, the metric,
// its parameters and unit.
QString pictureKey(const MeasureData& data) {
    // Compares where and how the values are read, not the values themselves. A rendering that goes
    // on in the same buffer keeps its key, whereas a new buffer, size, metric, parameter or unit
    // changes it.
    return QStringLiteral("%1|%2x%3|").arg(quintptr(data.pixels)).arg(data.width).arg(data.height) +
           dovuvuda_metric::metricSymbol(data.metric) + QLatin1Char('|') +
           dovuvuda_metric::metricParameterText(data.metric) + QLatin1Char('|') +
           dovuvuda_metric::metricUnit(data.metric);
}

}  // namespace

void Window::refreshImage() {
    if (!current_) return;
    // The values on screen may have changed: another metric, another occupancy schedule or
    // target, a rendering that has gone on. Every label reads the picture again, and new
    // measurements read the picture on screen.
    if (creator_ && current_->isMeasurable()) {
        const MeasureData data = current_->currentMeasureData();
        // Rebuilding throws away a measurement being drawn. With the refresh timer firing every
        // 200 ms, an unconditional rebuild would make it impossible to finish a rectangle during
        // rendering.
        if (pictureKey(data) != pictureKey(creator_->picture())) rebuildMeasurementCreator();
        for (const auto& m : measurements_) relabelMeasurement(*m, data);
    }
    shown_ = current_->currentImage();
    legend_ = current_->legendDescription();
    repaintCanvas();
    repaintLegend();
}

void Window::rebuildMeasurementCreator() {
    // Where the manager has an overview, a click opens it or picks from it, so no creator is made
    // and the clicks stay free for that.
    if (current_ && !current_->hasOverview() && current_->isMeasurable()) {
        const MeasureData data = current_->currentMeasureData();
        if (measureWidget_) measureWidget_->showFootprint(pointFootprintText(data));
        creator_ = std::make_unique<MeasurementCreator>(data);
        // Called when the user has completed a measurement; the window takes ownership of it.
        // Capturing this is sound since the window owns the creator.
        creator_->setMeasurementCreatedHandler([this](std::unique_ptr<Measurement>&& measurement) {
            measurements_.push_back(std::move(measurement));
            repaintCanvas();
        });
    } else {
        creator_.reset();
    }
}

void Window::repaintCanvas() {
    // The canvas follows the label's size. A label without an area has nothing to paint on, and
    // the old canvas then stays.
    if (canvas_.isNull() || canvas_.size() != imageLabel_->size()) {
        if (imageLabel_->width() <= 0 || imageLabel_->height() <= 0) return;
        canvas_ = QPixmap(imageLabel_->size());
    }
    canvas_.fill(Qt::black);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be shared while it is being painted on.
        QPainter painter(&canvas_);
        if (overview_) {
            overview_->paint(painter, QPoint(0, 0), canvas_.size());
        } else if (!shown_.image.isNull() && shown_.image.width() > 0 && shown_.image.height() > 0) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QSize size = shown_.image.size().scaled(canvas_.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint(0, 0), size), shown_.image);
            MeasurementDrawParams params;
            // Uses the whole canvas rather than the scaled picture size. Both agree to within a
            // pixel because setZoom gives the label the picture's proportions.
            params.scaleX = float(canvas_.width()) / float(shown_.image.width());
            params.scaleY = float(canvas_.height()) / float(shown_.image.height());
            params.fontPixelSize = 12;
            params.markerSize = 5;
            painter.setRenderHint(QPainter::Antialiasing, true);
            for (const auto& m : measurements_) m->draw(painter, params);
            if (creator_) creator_->paint(painter, params);
        }
    }
    imageLabel_->setPixmap(canvas_);
    imageLabel_->update();
}

void Window::repaintLegend() {
    if (overview_ || legend_.mode == NoMapping) {
        legendLabel_->hide();
        return;
    }
    if (legendLabel_->isHidden()) {
        legendLabel_->show();
        // The label gets its height from the layout; let it have one before painting for it.
        if (QLayout* layout = centralWidget()->layout()) layout->activate();
    }
    const qreal ratio = devicePixelRatioF();
    // Painted in device pixels and marked with the ratio below, so the legend stays sharp on
    // scaled screens. With a minimum width of 1000 and a ratio of 2 the image is 140 pixels wide
    // and takes up 70 on the window.
    const int w = int(std::lround(std::trunc(centralWidget()->minimumSizeHint().width() * 0.07) * ratio));
    const int h = int(std::lround(legendLabel_->height() * ratio));
    if (w <= 0 || h <= 0) return;
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        legend_.paint(painter, QPoint(0, 0), w, h);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    legendLabel_->setPixmap(pixmap);
}

// Sizes the label to the scroll area times the factor, then shrinks one side to the picture's
// proportions. For an area of 800x600, a factor of 1.25 gives 1000x750, and a 1600x900 picture
// makes that 1000x562. The label thus never exceeds the zoomed area.
void Window::setZoom(float factor, bool repaint) {
    const float old = zoom_;
    zoom_ = factor;
    bool clamped = false;
    if (factor > kMaxZoom) {
        zoom_ = kMaxZoom;
        clamped = true;
    } else if (factor < kMinZoom) {
        zoom_ = kMinZoom;
        clamped = true;
    }
    const QSize area = scroll_->size();
    int w = int(std::lround(double(area.width()) * double(zoom_)));
    int h = int(std::lround(double(area.height()) * double(zoom_)));
    // The former zoom comes back and nothing else has changed yet. An area of 800x600 at 0.333
    // would give 266x200, which is narrower than 320, so the step is refused.
    if (w < kMinCanvasWidth || h < kMinCanvasHeight) {
        zoom_ = old;
        return;
    }
    const QImage& picture = overview_ ? overview_->image : shown_.image;
    if (picture.width() > 0 && picture.height() > 0) {
        const double a = double(picture.width()) / double(picture.height());
        if (double(w) > double(h) * a)
            w = int(double(h) * a);
        else
            h = int(double(w) / a);
    }
    imageLabel_->resize(w, h);
    // The new pixmap has no defined content until repaintCanvas fills it. Callers that pass
    // repaint as false have to bring about the redraw themselves.
    canvas_ = QPixmap(w, h);
    // At a zoom limit the scroll position is left alone, so that turning the wheel further does
    // not push the picture aside.
    if (!clamped)
        for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()})
            bar->setValue(int(float(bar->value()) * zoom_ + float(bar->pageStep()) * (zoom_ - 1.0f) * 0.5f));
    if (repaint) {
        repaintCanvas();
        repaintLegend();
    }
}

void Window::switchMode(ModeBar::Mode mode) {
    // Noted before the page changes, because the tools left behind are the source of the settings
    // copied below.
    const int before = toolboxes_->currentIndex();
    if (mode == ModeBar::Zones) {
        current_ = zones_.get();
        toolboxes_->setCurrentIndex(modePages_[1]);
        statusLabel_->setVisible(zones_ && !zones_->isGenerated());
    } else if (mode == ModeBar::Camera) {
        current_ = camera_.get();
        toolboxes_->setCurrentIndex(modePages_[0]);
        // A cancelled rendering says so over its picture.
        statusLabel_->setText(cancelledText_);
        statusLabel_->setVisible(!cancelledText_.isEmpty());
    }
    if ((mode == ModeBar::Zones || mode == ModeBar::Camera) && zones_) {
        auto* now = qobject_cast<ToolboxWidget*>(toolboxes_->currentWidget());
        auto* previous = qobject_cast<ToolboxWidget*>(toolboxes_->widget(before));
        // Carries the settings of matching tools over to the mode now shown. Notifying lets its
        // tool set follow, and this happens before refresh so that the picture is fetched with the
        // new settings.
        if (now && previous && now != previous) now->syncFrom(previous, true);
    }
    refresh();
}

// ---- measuring

QPoint Window::toImagePixel(const QPointF& p) const {
    const QImage& picture = overview_ ? overview_->image : shown_.image;
    // At least 1, so that a label without size does not lead to a division by zero.
    const int lw = std::max(imageLabel_->width(), 1), lh = std::max(imageLabel_->height(), 1);
    // Scales from the label to the picture: with a picture 1600 wide in a label 800 wide, x =
    // 100.5 becomes 201. A drag can leave the label, so the result is clamped to the border
    // pixels; an empty picture gives 0, 0.
    const int x = int(float(picture.width()) / float(lw) * float(p.x()));
    const int y = int(float(picture.height()) / float(lh) * float(p.y()));
    return {std::clamp(x, 0, std::max(picture.width() - 1, 0)),
            std::clamp(y, 0, std::max(picture.height() - 1, 0))};
}

void Window::setMeasurePointGrid(bool visible) {
    if (!current_ || !current_->isMeasurable()) return;
    // The grid replaces whatever was measured before, and switching it off clears the rectangles
    // as well as the points.
    measurements_.clear();
    if (visible) {
        const MeasureData data = current_->currentMeasureData();
        const int w = shown_.image.width(), h = shown_.image.height();
        // Images narrower than 8 or lower than 6 pixels get a point per pixel rather than a step of 0.
        const int stepX = std::max(w / 8, 1), stepY = std::max(h / 6, 1);
        // Starting half a step in centres the points in their cells. At 800x600 both steps are
        // 100, so x runs from 50 to 750 and y from 50 to 550, which makes 8 by 6 points.
        for (int y = stepY / 2; y < h; y += stepY)
            for (int x = stepX / 2; x < w; x += stepX) {
                auto point = std::make_unique<PointMeasurement>(QString(), QPoint(x, y));
                point->setBareNumber(true);
                relabelMeasurement(*point, data);
                measurements_.push_back(std::move(point));
            }
    }
    repaintCanvas();
}

void Window::showHoverInfo() {
    // The timer repeats by itself; stopping it makes this one box per rest of the mouse, until the
    // next move starts it again.
    hoverTimer_->stop();
    if (!current_ || !current_->isMeasurable()) return;
    const QPoint global = QCursor::pos();
    const QPoint local = imageLabel_->mapFromGlobal(global);
    // The cursor may have left the picture since the timer was started.
    if (!imageLabel_->rect().contains(local)) return;
    if (measurements_.empty()) {
        if (modeBar_->currentMode() != ModeBar::Zones || !zones_) return;
        floatingInfo_->showZone(zones_->zoneInfo(std::size_t(std::max(zones_->currentZoneIndex(), 0))));
    } else {
        const QPoint pixel = toImagePixel(local);
        // Picks the smallest measurement under the cursor, so a rectangle inside a larger one can
        // still be reached. Those with practically no area, such as points, are passed over
        // because there is nothing to take statistics of.
        const Measurement* best = nullptr;
        for (const auto& m : measurements_)
            if (m->contains(pixel) && m->area() > 1e-8f && (!best || m->area() < best->area()))
                best = m.get();
        if (!best) return;
        const MeasureData data = current_->currentMeasureData();
        floatingInfo_->showMeasurement(value_statistics(best->values(data), data.metric));
    }
    // The box stays inside the results window, beside the cursor on the side that has room.
    floatingInfo_->resize(floatingInfo_->sizeHint());
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    floatingInfo_->move(floatingBoxPosition(global, floatingInfo_->size(), area));
    floatingInfo_->show();
}

// ---- events

bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imageLabel_) return labelEvent(event);
    // The wheel is meant for zooming. A wheel event that the label passes on would end up at the
    // scroll bars and move the picture as well.
    if (event->type() == QEvent::Wheel &&
        (watched == scroll_->horizontalScrollBar() || watched == scroll_->verticalScrollBar()))
        return true;
    if (watched == scroll_ && event->type() == QEvent::Resize) placeButtons();
    return QMainWindow::eventFilter(watched, event);
}

// Returns false on all paths, so the label still handles its events itself after the window has
// looked at them.
bool Window::labelEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (overview_) break;
            auto* e = static_cast<QMouseEvent*>(event);
            if (panMode_ || e->button() == Qt::MiddleButton) {
                if (creator_) creator_->resetToIdle();
                break;
            }
            if (creator_)
                creator_->mousePress(int(e->button()), toImagePixel(e->position()),
                                     e->modifiers().testFlag(Qt::ShiftModifier));
            // A press continues as if the mouse had moved: the hover box goes away, its timer
            // restarts, and the repaint shows what the press began.
            [[fallthrough]];
        }
        case QEvent::MouseMove: {
            if (overview_) break;
            auto* e = static_cast<QMouseEvent*>(event);
            hoverTimer_->start();
            floatingInfo_->hide();
            const bool panning = (panMode_ && e->buttons().testFlag(Qt::LeftButton)) ||
                                 e->buttons().testFlag(Qt::MiddleButton);
            if (panning) {
                // Global coordinates, because the label moves under the cursor while it scrolls;
                // positions relative to the label would shift along with it.
                const QPointF now = e->globalPosition();
                // The first move of a drag just records the position. Scrolling starts with the
                // second, so the picture does not jump.
                if (!lastPan_.isNull()) {
                    const QPointF d = lastPan_ - now;
                    scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() +
                                                             int(d.x()));
                    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() +
                                                           int(d.y()));
                }
                lastPan_ = now;
            } else if (event->type() == QEvent::MouseMove) {
                if (creator_)
                    creator_->mouseMove(toImagePixel(e->position()),
                                        e->modifiers().testFlag(Qt::ShiftModifier));
                repaintCanvas();
            } else {
                repaintCanvas();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if ((panMode_ && e->button() == Qt::LeftButton) ||
                (!panMode_ && e->button() == Qt::MiddleButton)) {
                // Ends the drag, so that the next one does not measure from this position, and
                // leaves before the release can count as a click.
                lastPan_ = QPointF();
                break;
            }
            // With such a manager clicks alternate: one on the picture opens the overview, one on
            // a cell selects that cell and closes it. A click that hits no cell leaves the
            // overview open.
            if (current_ && current_->hasOverview()) {
                if (overview_) {
                    bool found = false;
                    const std::size_t cell = overview_->hitTest(toImagePixel(e->position()), found);
                    if (found) {
                        // Dropped before setZoom, which takes the proportions from the overview's
                        // image as long as there is one.
                        overview_.reset();
                        setZoom(1.0f, false);
                        current_->selectFromOverview(cell);
                    }
                } else {
                    overview_ = std::make_unique<ImageOverview>(current_->overviewPicture());
                    setZoom(1.0f, false);
                    refreshImage();
                }
            } else if (creator_) {
                creator_->mouseRelease(int(e->button()), toImagePixel(e->position()),
                                       e->modifiers().testFlag(Qt::ShiftModifier));
                refreshImage();
            }
            break;
        }
        case QEvent::Enter:
            if (!overview_) hoverTimer_->start();
            break;
        case QEvent::Leave:
            if (!overview_) {
                hoverTimer_->stop();
                floatingInfo_->hide();
            }
            break;
        case QEvent::Wheel:
            if (!overview_) {
                auto* e = static_cast<QWheelEvent*>(event);
                // A usual wheel notch is 120, which gives a factor of 1.12 upwards and 0.88
                // downwards; setZoom applies the limits.
                setZoom(zoom_ * (float(e->angleDelta().y()) / 1000.0f + 1.0f), true);
            }
            break;
        default:
            break;
    }
    return false;
}

void Window::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A new window size fits the picture into the area again; an earlier zoom is given up.
    setZoom(1.0f, true);
}

void Window::closeEvent(QCloseEvent* event) {
    // Closing during the work still reports the end, so that whoever waits for doneEvaluation is
    // not left waiting.
    if ((camera_ && !camera_->isFinished()) || (zones_ && !zones_->isGenerated())) finishEvaluation();
    QMainWindow::closeEvent(event);
}

// Shrinks the window to the available screen area and then moves it inside. Called before the
// window is shown, it has to estimate the frame; afterwards it uses the real one.
void keepWindowOnScreen(QWidget& window) {
    QScreen* shown = window.screen();
    if (!shown) return;
    const QRect area = shown->availableGeometry();
    // The window manager's frame is not known before the window is mapped: a title bar's worth.
    const QRect outer = window.frameGeometry();
    const QSize frame = outer.size() != window.size() ? outer.size() - window.size() : QSize(0, 32);
    // The minimum size has the last word, so on a very small screen the window can remain larger
    // than the area.
    const QSize fitting = window.size().boundedTo(area.size() - frame).expandedTo(window.minimumSizeHint());
    if (fitting != window.size()) window.resize(fitting);
    const QSize whole = fitting + frame;
    // right() is the last column inside the area, hence the + 1. On an area from 0 to 1919 a
    // window 1200 wide may start at 720 at most. If the window is wider than the area, max keeps
    // the upper bound from falling below the lower one, which std::clamp requires.
    const int x = std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - whole.width()));
    const int y = std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - whole.height()));
    if (x != outer.x() || y != outer.y()) window.move(x, y);
}

void Window::start() {
    if (started_) return;
    started_ = true;
    // Sent before the managers start, so that listeners hear of the beginning before a
    // doneEvaluation can follow.
    emit startEvaluation();
    if (zones_) zones_->start();
    if (camera_) camera_->start();
}

void Window::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again, for instance after minimizing. Mode and zoom are set up the first
    // time only, so the user's choices survive.
    if (firstShown_) return;
    firstShown_ = true;
    modeBar_->announceMode(camera_ ? ModeBar::Camera : ModeBar::Zones, true);
    setZoom(1.0f, true);
}

void Window::setNote(const QString& note) {
    noteLabel_->setText(note);
    noteLabel_->setVisible(!note.isEmpty());
}

void Window::cancelRendering() {
    // Nothing happens without a running rendering, and a second click on Cancel has no effect.
    if (!camera_ || renderingStopped_ || !camera_->rendersImages() || camera_->isFinished()) return;
    // Set before the rendering is stopped, so that progress arriving during the stop is already
    // ignored.
    renderingStopped_ = true;
    camera_->stopRendering();
    renderProgressRow_->hide();
    // Takes the percentage last shown. The text is kept because switchMode puts it up again
    // whenever the user returns to the camera picture.
    cancelledText_ = tr("Rendering cancelled at %1 %").arg(renderProgressBar_->value());
    refreshTimer_->stop();
    modeBar_->resetModeText(ModeBar::Camera);
    // The partial picture remains, so the mode is opened for viewing, measuring and saving it.
    modeBar_->setModeEnabled(ModeBar::Camera, true);
    if (modeBar_->currentMode() == ModeBar::Camera) {
        refresh();
        statusLabel_->setText(cancelledText_);
        statusLabel_->show();
    }
    if (!zones_ || zones_->isGenerated()) finishEvaluation();
}

// Ends the evaluation without waiting for the zones, unlike a rendering that completes or is
// cancelled.
void Window::onRenderJobFailed(const QString& message) {
    refreshTimer_->stop();
    renderProgressRow_->hide();
    modeBar_->resetModeText(ModeBar::Camera);
    // The editor lock ends first; the box may wait for the user.
    finishEvaluation();
    user_prompts::current().warning(this, tr("Rendering failed"), message);
}

// ---- saving

void Window::saveResult() {
    const ModeBar::Mode mode = modeBar_->currentMode();
    if (mode == ModeBar::Camera)
        saveImage();
    else if (mode == ModeBar::Zones && zones_)
        saveZoneReport();
}

void Window::saveImage() {
    if (!camera_) return;
    const std::size_t n = camera_->imageCount();
    const QString caption = tr("Save image in PNG, JPG or OpenEXR format.");
    const QString filter = NPictureFormats::saveFilter();
    // With several pictures the files get numbered names, so a question about overwriting the name
    // chosen here would concern a file that is not written.
    const QString chosen = n > 1
                               ? user_prompts::current().save_file_name_no_overwrite_question(
                                     this, caption, dialogFolder_, filter)
                               : user_prompts::current().save_file_name(this, caption, dialogFolder_, filter);
    if (chosen.isEmpty()) return;
    int fileType = 2;
    const QStringList paths = imageSavePaths(chosen, n, fileType);
    const LegendDescription legend = camera_->legendDescription();
    QStringList failed;
    QString reason;  // the first failure's
    // Collects failures instead of stopping, so the remaining pictures are still saved and one
    // message names the files concerned. It gives the reason of the first failure.
    const auto save = [&](const QString& path, const QImage& image) {
        QString why;
        if (saveImageWithLegend(path, fileType, image, legend, &why)) return;
        failed << QDir::toNativeSeparators(path);
        if (reason.isEmpty()) reason = why;
    };
    if (n <= 1) {
        // A single picture goes to the name as chosen; with several, paths and images correspond
        // by index.
        save(paths.front(), camera_->image(camera_->activeImageIndex()).image);
    } else {
        for (std::size_t i = 0; i < n; ++i) save(paths[int(i)], camera_->image(i).image);
    }
    if (!failed.isEmpty())
        user_prompts::current().warning(
            this, tr("Saving image failed"),
            reason.isEmpty()
                ? tr("Could not save the image to %1.").arg(failed.join(QStringLiteral(", ")))
                : tr("Could not save the image to %1: %2").arg(failed.join(QStringLiteral(", ")), reason));
}

void Window::saveZoneReport() {
    // Until the zones are drawn and evaluated their pictures are black and their figures empty:
    // such a page would pass for a result.
    if (!zones_->isGenerated()) {
        user_prompts::current().warning(
            this, QCoreApplication::translate("general", "Creating report failed"),
            tr("The zones are not ready yet: save the zone report once their evaluation has ended."));
        return;
    }
    QString path = user_prompts::current().save_file_name(this, tr("Generate zone report."), dialogFolder_,
                                                          QStringLiteral("HTML file (*.html)"));
    if (path.isEmpty()) return;
    // The report is a web page whatever the name typed: "plan.png" becomes "plan.png.html".
    if (!path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) &&
        !path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
        path += QStringLiteral(".html");
    // Pictures may have failed although the page itself was written, so the message can hold
    // several lines.
    const QString error = writeZoneReport(projectName_, path, *zones_);
    if (!error.isEmpty())
        user_prompts::current().warning(
            this, QCoreApplication::translate("general", "Creating report failed"), error);
}

}  // namespace render_output
