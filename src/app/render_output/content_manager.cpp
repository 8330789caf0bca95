/*
 * Answers the results window's questions about what it currently shows by passing the active
 * image's or current zone's index to the per-index virtuals that concrete managers implement.
 * Camera managers also fill gaps in the pixel scale on the way. Each construction and destruction
 * moves one process-wide counter.
 */
#include "content_manager.h"

#include <atomic>

#include "zone_info.h"

namespace render_output {

namespace {
// Relaxed ordering is enough because only the number itself is read; no other data is published
// through it.
std::atomic<int> live_managers{0};
}  // namespace

ContentManager::ContentManager(QObject* parent) : QObject(parent) {
    live_managers.fetch_add(1, std::memory_order_relaxed);
}
ContentManager::~ContentManager() {
    live_managers.fetch_sub(1, std::memory_order_relaxed);
}

int ContentManager::liveCount() {
    return live_managers.load(std::memory_order_relaxed);
}

CameraImageManager::CameraImageManager(QObject* parent) : ContentManager(parent) {}
CameraImageManager::~CameraImageManager() = default;

std::size_t CameraImageManager::itemCount() const {
    return imageCount();
}

bool CameraImageManager::selectFromOverview(std::size_t index) {
    setActiveImage(index);
    return true;
}

DisplayImage CameraImageManager::currentImage() const {
    return image(activeImageIndex());
}

MeasureData CameraImageManager::currentMeasureData() const {
    MeasureData data = measureData(activeImageIndex());
    // An image's own scale wins over the manager's. The manager's angle is used only when neither
    // source gives metres: with 0 from the image and 0.02 here, the result has 0.02 metres and its
    // angle stays untouched.
    if (data.metresPerPixel <= 0.0f) data.metresPerPixel = metresPerPixel_;
    if (data.metresPerPixel <= 0.0f && data.radiansPerPixel <= 0.0f) data.radiansPerPixel = radiansPerPixel_;
    return data;
}

void CameraImageManager::updateCurrentInfo(InfoWidget& info) const {
    updateInfo(info, activeImageIndex());
}

ZoneManager::ZoneManager(QObject* parent) : ContentManager(parent) {}
ZoneManager::~ZoneManager() = default;

std::size_t ZoneManager::itemCount() const {
    return zoneCount();
}

bool ZoneManager::selectFromOverview(std::size_t) {
    return false;
}

DisplayImage ZoneManager::currentImage() const {
    // With no current zone, -1 converts to the largest std::size_t, so implementations of
    // zoneImage must cope with an index beyond their zones.
    return zoneImage(std::size_t(currentZoneIndex()));
}

bool ZoneManager::hasOverview() const {
    return false;
}

OverviewPicture ZoneManager::overviewPicture() const {
    return emptyOverview(0, 0);
}

bool ZoneManager::isMeasurable() const {
    return isGenerated();
}

MeasureData ZoneManager::currentMeasureData() const {
    return zoneMeasureData(std::size_t(currentZoneIndex()));
}

void ZoneManager::updateCurrentInfo(InfoWidget& info) const {
    updateInfo(info, std::size_t(currentZoneIndex()));
}

}  // namespace render_output
