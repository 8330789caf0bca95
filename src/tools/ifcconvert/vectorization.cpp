#include "vectorization.h"

#include <cmath>

namespace ifc_convert {

void OdGiConveyorGeometryDumper::polygonOut(int count, const ifc_sdk::Point3d* points,
                                            const ifc_sdk::Vector3d* normal) {
    if (count != 3 || !points) return;
    const ifc_sdk::Point3d& p = points[0];
    const ifc_sdk::Point3d& q = points[1];
    const ifc_sdk::Point3d& r = points[2];
    ifc_sdk::Vector3d n;
    if (normal) {
        n = *normal;
    } else {
        const double ax = q.x - p.x, ay = q.y - p.y, az = q.z - p.z;
        const double bx = r.x - p.x, by = r.y - p.y, bz = r.z - p.z;
        n = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 1e-300) n = {n.x / length, n.y / length, n.z / length};
    }
    collector_->addTriangle(p, q, r, n);
}

void SimpleView::beginUpdate() {
    // Whatever an earlier pass collected is discarded.
    collector_->clear();
    opened_.clear();
    sink_->setDeviation(deviation());
}

void SimpleView::beginDrawable(const ifc_sdk::ObjectId& id) {
    // A drawable without an IFC instance behind it draws into whatever is open; a shape
    // representation draws into the product that owns it.
    const bool opens =
        !id.isNull() && id.file->exists(id) && id.file->typeName(id) != "IfcShapeRepresentation";
    if (opens) collector_->beginEntity(id);
    opened_.push_back(opens);
}

void SimpleView::polygon(int count, const ifc_sdk::Point3d* points, const ifc_sdk::Vector3d* normal) {
    sink_->polygonOut(count, points, normal);
}

void SimpleView::endDrawable(const ifc_sdk::ObjectId&) {
    if (opened_.empty()) return;
    if (opened_.back()) collector_->endEntity();
    opened_.pop_back();
}

GsSimpleDevice::~GsSimpleDevice() {
    view_.reset();
    sink_.reset();
    collector_.reset();
}

std::unique_ptr<GsSimpleDevice> GsSimpleDevice::createObject(
    std::shared_ptr<IfcGeometryCollector> collector) {
    std::unique_ptr<GsSimpleDevice> device(new GsSimpleDevice());
    device->sink_ = createSink(collector);
    device->collector_ = collector;
    device->display_.setLogicalPalette(ifc_sdk::whiteBackgroundPalette(), 256);
    device->display_.setOutputRect(0, 0, 100, 100);
    device->view_ = std::make_unique<SimpleView>(collector, device->sink_);
    return device;
}

void GsSimpleDevice::update(const ifc_sdk::File& file) {
    file.vectorize(*view_);
}

std::shared_ptr<OdGiConveyorGeometryDumper> createSink(std::shared_ptr<IfcGeometryCollector> collector) {
    return std::make_shared<OdGiConveyorGeometryDumper>(std::move(collector));
}

}  // namespace ifc_convert
