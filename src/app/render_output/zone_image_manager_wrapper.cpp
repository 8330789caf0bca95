/*
 * Lets a ZoneManager be used through the CameraImageManager interface. The constructor translates
 * the manager's signals into image signals, and the queries and start() forward to the manager it
 * owns. The whole generation counts as one rendering, reported as image 0, even though
 * imageCount() gives the number of zones.
 */
#include "zone_image_manager_wrapper.h"

#include <algorithm>

namespace render_output {

ZoneImageManagerWrapper::ZoneImageManagerWrapper(std::unique_ptr<ZoneManager> zones, QObject* parent)
    : CameraImageManager(parent), zones_(std::move(zones)) {
    // The parameter has been moved from by now, so the manager is reached through zones_.
    ZoneManager* z = zones_.get();
    connect(z, &ZoneManager::newCurrentZone, this, &CameraImageManager::newActiveImage);
    connect(z, &ZoneManager::currentZoneChanged, this, [this](bool) { emit activeImageChanged(); });
    connect(z, &ZoneManager::generationProgress, this, [this](double progress) {
        // The manager has no start signal connected here, so the first progress report stands in
        // for it and the begin signal goes out once, ahead of that progress.
        if (!began_) {
            began_ = true;
            emit beginRenderingImage(0);
        }
        emit renderProgress(progress);
    });
    // Status and errors stay with the zone manager: the wrapper then simply never finishes.
    connect(z, &ZoneManager::generationStatus, this, [](const QString&) {});
    connect(z, &ZoneManager::generationError, this, [](const QString&) {});
    connect(z, &ZoneManager::doneGeneratingZones, this, [this] {
        emit doneRenderingImage(0);
        emit doneRenderingAllImages();
    });
}

ZoneImageManagerWrapper::~ZoneImageManagerWrapper() = default;

LegendDescription ZoneImageManagerWrapper::legendDescription() const {
    return zones_->legendDescription();
}

bool ZoneImageManagerWrapper::isMeasurable() const {
    return zones_->isGenerated();
}

void ZoneImageManagerWrapper::start() {
    zones_->start();
}

std::size_t ZoneImageManagerWrapper::activeImageIndex() const {
    // A negative index, such as -1 for no zone, becomes 0; cast directly to size_t it would be a
    // huge number.
    return std::size_t(std::max(zones_->currentZoneIndex(), 0));
}

bool ZoneImageManagerWrapper::setActiveImage(std::size_t) {
    return false;
}

std::size_t ZoneImageManagerWrapper::imageCount() const {
    return zones_->zoneCount();
}

// Readiness is known only for the generation as a whole, so the index plays no part.
bool ZoneImageManagerWrapper::isImageReady(std::size_t) const {
    return zones_->isGenerated();
}

bool ZoneImageManagerWrapper::isFinished() const {
    return zones_->isGenerated();
}

DisplayImage ZoneImageManagerWrapper::image(std::size_t index) const {
    return zones_->zoneImage(index);
}

MeasureData ZoneImageManagerWrapper::measureData(std::size_t index) const {
    return zones_->zoneMeasureData(index);
}

void ZoneImageManagerWrapper::updateInfo(InfoWidget& info, std::size_t index) const {
    zones_->updateInfo(info, index);
}

void ZoneImageManagerWrapper::setupTools(ToolboxWidget& toolbox) {
    zones_->setupTools(toolbox);
}

}  // namespace render_output
