#pragma once
// The results window: shows the content of a camera-image manager (renderings) and of a zone
// manager (measured zones), one at a time, with zooming, panning, measurements, a hover read-out,
// an overview of all images, saving with the colour legend and the HTML zone report.

#include <QMainWindow>
#include <QPixmap>
#include <QPointF>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "content_manager.h"
#include "image_overview.h"
#include "result_image.h"
#include "tool_widgets.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class manip_button;

namespace render_output {

class FloatingInfoWidget;
class InfoWidget;
class Measurement;
class MeasurementCreator;
class ToolboxWidget;

// Where the images of one save go: `count` images under the chosen name. Several images are
// numbered before the extension ("out.png" gives "out_01.png", ...); a name saved as OpenEXR
// without the ".exr" extension gets it first. fileType: 0 JPEG, 1 PNG, 2 OpenEXR, from the name.
QStringList imageSavePaths(const QString& chosen, std::size_t count, int& fileType);

// File names (without folder) for zone pictures: no separators or "..", never empty, unique
// without regard to case, each ending in ".png". A report's name comes first ("study - Kitchen.png"
// for the report "study.html"), so that reports written into one folder keep their own pictures.
QStringList zoneImageFileNames(const QStringList& zoneNames, const QString& reportName = QString());

// Writes one PNG per zone next to the report, named after the report and the zone, and the report
// itself; an error text, empty on success. Zone pictures that could not be written are named in
// the text.
QString writeZoneReport(const QString& projectName, const QString& reportPath, const ZoneManager& zones);

// Shrinks and moves a top-level window, frame and all, into the available area of its screen: a
// results window opened over the main window would otherwise reach below a small screen.
void keepWindowOnScreen(QWidget& window);

class Window : public QMainWindow {
    Q_OBJECT
public:
    // Either manager may be null. The window owns both.
    Window(const QString& title, const QString& projectName, bool measureGrid,
           std::unique_ptr<CameraImageManager> camera, std::unique_ptr<ZoneManager> zones,
           QWidget* parent = nullptr);
    ~Window() override;

    const QString& projectName() const { return projectName_; }
    // Where the save dialogs start: the project's folder (the home folder until set).
    void setDialogFolder(const QString& folder) { dialogFolder_ = folder; }
    const QString& dialogFolder() const { return dialogFolder_; }
    float zoom() const { return zoom_; }
    bool overviewShown() const { return overview_ != nullptr; }
    const ImageOverview* overview() const { return overview_.get(); }
    bool panMode() const { return panMode_; }
    const std::vector<std::unique_ptr<Measurement>>& measurements() const { return measurements_; }
    bool canMeasure() const { return creator_ != nullptr; }
    ContentManager* currentManager() const { return current_; }
    CameraImageManager* cameraManager() const { return camera_.get(); }
    ZoneManager* zoneManager() const { return zones_.get(); }

    ModeBar* modeBar() const { return modeBar_; }
    QLabel* imageLabel() const { return imageLabel_; }
    QLabel* legendLabel() const { return legendLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    // A line under the picture about what else the work wrote (empty: none).
    void setNote(const QString& note);
    QLabel* noteLabel() const { return noteLabel_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* clearButton() const { return clearButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    // The rendering's progress with its Cancel button, shown while the picture is rendered.
    QWidget* renderProgressRow() const { return renderProgressRow_; }
    QProgressBar* renderProgressBar() const { return renderProgressBar_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // Starts the work of the managers, once: startEvaluation, then the zones and the rendering.
    // Whoever sets the evaluation up starts it (before or after showing the window); showing
    // the window starts nothing.
    void start();
    bool started() const { return started_; }
    // Stops the rendering (Cancel): what was rendered stays, the editor is free again.
    void cancelRendering();
    manip_button* panButton() const { return panButton_; }
    manip_button* zoomInButton() const { return zoomInButton_; }
    manip_button* zoomOutButton() const { return zoomOutButton_; }
    manip_button* fitButton() const { return fitButton_; }
    MeasureWidget* measureWidget() const { return measureWidget_; }
    ToolboxWidget* cameraToolbox() const { return cameraToolbox_; }
    ToolboxWidget* zoneToolbox() const { return zoneToolbox_; }
    QStackedWidget* toolboxes() const { return toolboxes_; }
    InfoWidget* infoWidget() const { return info_; }
    FloatingInfoWidget* floatingInfo() const { return floatingInfo_; }
    const QPixmap& canvas() const { return canvas_; }

signals:
    void startEvaluation();
    void doneEvaluation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void connectManagers();
    void buildLayout();
    void refresh();
    void refreshImage();
    void repaintCanvas();
    void repaintLegend();
    void setZoom(float factor, bool repaint);
    void rebuildMeasurementCreator();
    void switchMode(ModeBar::Mode mode);
    void showHoverInfo();
    void setMeasurePointGrid(bool visible);
    void saveResult();
    void saveImage();
    void saveZoneReport();
    QPoint toImagePixel(const QPointF& labelPoint) const;
    bool labelEvent(QEvent* event);
    void placeButtons();
    void finishEvaluation();
    void onRenderJobFailed(const QString& message);

    QString projectName_;
    QString dialogFolder_;
    bool measureGrid_;
    std::unique_ptr<CameraImageManager> camera_;
    std::unique_ptr<ZoneManager> zones_;
    ContentManager* current_ = nullptr;
    DisplayImage shown_;
    LegendDescription legend_ = LegendDescription::none();
    std::unique_ptr<ImageOverview> overview_;
    QPixmap canvas_;
    float zoom_ = 1.0f;
    std::map<int, int> modePages_{{0, 0}, {1, 1}};
    bool panMode_ = false;
    QPointF lastPan_;
    std::unique_ptr<MeasurementCreator> creator_;
    std::vector<std::unique_ptr<Measurement>> measurements_;
    bool firstShown_ = false;
    bool started_ = false;
    // doneEvaluation goes out once, whichever way the work ends.
    bool evaluationDone_ = false;

    ModeBar* modeBar_ = nullptr;
    InfoWidget* info_ = nullptr;
    MeasureWidget* measureWidget_ = nullptr;
    FloatingInfoWidget* floatingInfo_ = nullptr;
    QStackedWidget* toolboxes_ = nullptr;
    ToolboxWidget* cameraToolbox_ = nullptr;
    ToolboxWidget* zoneToolbox_ = nullptr;
    QLabel* imageLabel_ = nullptr;
    QLabel* legendLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* renderProgressRow_ = nullptr;
    QProgressBar* renderProgressBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool renderingStopped_ = false;
    QString cancelledText_;
    manip_button* panButton_ = nullptr;
    manip_button* zoomInButton_ = nullptr;
    manip_button* zoomOutButton_ = nullptr;
    manip_button* fitButton_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* hoverTimer_ = nullptr;
};

}  // namespace render_output
