/*
 * Declares the adapter that owns a zone manager and answers the image interface from it. There is
 * no overview picture, and the active image follows the manager's current zone instead of being
 * set here.
 */
#pragma once
// Shows a zone manager's zones in the results window's Camera mode: one "image" per zone.

#include <memory>

#include "content_manager.h"

namespace render_output {

class ZoneImageManagerWrapper : public CameraImageManager {
    Q_OBJECT
public:
    // Takes over the manager, which must not be null: the methods use it without a check.
    explicit ZoneImageManagerWrapper(std::unique_ptr<ZoneManager> zones, QObject* parent = nullptr);
    ~ZoneImageManagerWrapper() override;

    bool hasOverview() const override { return false; }
    OverviewPicture overviewPicture() const override { return ImageOverview::empty(); }
    LegendDescription legendDescription() const override;
    bool isMeasurable() const override;
    void start() override;

    std::size_t activeImageIndex() const override;
    // The wrapper cannot change the zone.
    bool setActiveImage(std::size_t index) override;
    std::size_t imageCount() const override;
    bool isImageReady(std::size_t index) const override;
    bool isFinished() const override;
    DisplayImage image(std::size_t index) const override;
    MeasureData measureData(std::size_t index) const override;
    void updateInfo(InfoWidget& info, std::size_t index) const override;
    void setupTools(ToolboxWidget& toolbox) override;

    // The reference is valid only as long as the wrapper lives; ownership stays here.
    ZoneManager& zoneManager() const { return *zones_; }

private:
    std::unique_ptr<ZoneManager> zones_;
    // Set at the first progress report and not reset, so a wrapper announces the beginning once.
    bool began_ = false;
};

}  // namespace render_output
