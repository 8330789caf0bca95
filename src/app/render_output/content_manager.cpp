#include "render_output/content_manager.h"

namespace render_output {

ContentManager::ContentManager(QObject* parent) : QObject(parent) {}
ContentManager::~ContentManager() = default;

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
    return measureData(activeImageIndex());
}

void CameraImageManager::updateCurrentInfo(InfoWidget& info) const {
    updateInfo(info, activeImageIndex());
}

}  // namespace render_output
