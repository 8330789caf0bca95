#pragma once
// What the results window talks to: one content manager per kind of content (rendered images or
// measured zones). The window never touches the content itself, only this interface.

#include <QObject>
#include <QString>
#include <cstddef>

#include "image_overview.h"
#include "result_image.h"
#include "zone_info.h"

namespace render_output {

class InfoWidget;
class ToolboxWidget;

class ContentManager : public QObject {
    Q_OBJECT
public:
    explicit ContentManager(QObject* parent = nullptr);
    ~ContentManager() override;

    // How many managers live in the process: each holds its results' buffers (float frames,
    // masks, zone pictures), which go with it when its results window closes.
    static int liveCount();

    virtual std::size_t itemCount() const = 0;
    // The user clicked cell `index` of the overview picture.
    virtual bool selectFromOverview(std::size_t index) = 0;
    virtual DisplayImage currentImage() const = 0;
    virtual bool hasOverview() const = 0;
    virtual OverviewPicture overviewPicture() const = 0;
    virtual LegendDescription legendDescription() const = 0;
    virtual bool isMeasurable() const = 0;
    virtual MeasureData currentMeasureData() const = 0;
    virtual void updateCurrentInfo(InfoWidget& info) const = 0;
    virtual void start() = 0;
};

// Managers of rendered images: indexed images, one of them active.
class CameraImageManager : public ContentManager {
    Q_OBJECT
public:
    explicit CameraImageManager(QObject* parent = nullptr);
    ~CameraImageManager() override;

    std::size_t itemCount() const override;
    // Switching may be refused (the image is not ready yet); the click counts as handled anyway.
    bool selectFromOverview(std::size_t index) override;
    DisplayImage currentImage() const override;
    MeasureData currentMeasureData() const override;
    void updateCurrentInfo(InfoWidget& info) const override;

    virtual std::size_t activeImageIndex() const = 0;
    // On success emits newActiveImage; otherwise changes nothing and returns false.
    virtual bool setActiveImage(std::size_t index) = 0;
    virtual std::size_t imageCount() const = 0;
    virtual bool isImageReady(std::size_t index) const = 0;
    virtual bool isFinished() const = 0;
    // A picture that is not ready is black, in the job's size.
    virtual DisplayImage image(std::size_t index) const = 0;
    virtual MeasureData measureData(std::size_t index) const = 0;
    virtual void updateInfo(InfoWidget& info, std::size_t index) const = 0;
    virtual void setupTools(ToolboxWidget& toolbox) = 0;
    // Asks a running rendering to stop; whether one was running. What was rendered stays shown.
    virtual bool stopRendering() { return false; }
    // Whether the pictures come from a rendering (which shows its progress and can be stopped).
    virtual bool rendersImages() const { return false; }

    // Side of a pixel in metres for pictures of the work plane seen from above (0: no plan scale);
    // the measurements of every image read it.
    void setMetresPerPixel(float metres) { metresPerPixel_ = metres; }
    float metresPerPixel() const { return metresPerPixel_; }
    // The angle a pixel spans for perspective pictures (0: none); points read over it.
    void setRadiansPerPixel(float radians) { radiansPerPixel_ = radians; }
    float radiansPerPixel() const { return radiansPerPixel_; }

signals:
    void beginRenderingImage(std::size_t id);
    void doneRenderingImage(std::size_t id);
    void renderProgress(double progress);
    void doneRenderingAllImages();
    void activeImageChanged();
    void newActiveImage();
    // The job could not run; its finish that follows does not make the images complete.
    void renderJobFailed(QString message);

private:
    float metresPerPixel_ = 0.0f;
    float radiansPerPixel_ = 0.0f;
};

// Managers of measured zones: one picture per zone, one zone current.
class ZoneManager : public ContentManager {
    Q_OBJECT
public:
    explicit ZoneManager(QObject* parent = nullptr);
    ~ZoneManager() override;

    std::size_t itemCount() const override;
    // Zones have no overview to choose from.
    bool selectFromOverview(std::size_t index) override;
    DisplayImage currentImage() const override;
    bool hasOverview() const override;
    OverviewPicture overviewPicture() const override;
    bool isMeasurable() const override;
    MeasureData currentMeasureData() const override;
    void updateCurrentInfo(InfoWidget& info) const override;

    virtual bool isGenerated() const = 0;
    // -1 for none.
    virtual int currentZoneIndex() const = 0;
    virtual std::size_t zoneCount() const = 0;
    // Stores the display gamma and emits currentZoneChanged(false).
    virtual void setGamma(float gamma) = 0;
    virtual DisplayImage zoneImage(std::size_t index) const = 0;
    virtual MeasureData zoneMeasureData(std::size_t index) const = 0;
    virtual ZoneInfo zoneInfo(std::size_t index) const = 0;
    virtual void updateInfo(InfoWidget& info, std::size_t index) const = 0;
    virtual void setupTools(ToolboxWidget& toolbox) = 0;

signals:
    void generationProgress(double progress);
    void generationStatus(QString status);
    void generationError(QString error);
    void doneGeneratingZones();
    void currentZoneChanged(bool measureDataChanged);
    void newCurrentZone();
};

}  // namespace render_output
