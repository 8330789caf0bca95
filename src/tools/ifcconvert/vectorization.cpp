#include "vectorization.h"

#include <pthread.h>

#include <cmath>
#include <exception>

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

namespace {

struct DrawingRun {
    const ifc_sdk::File* file;
    SimpleView* view;
    std::exception_ptr failure;
};

void* draw_products(void* argument) {
    auto* run = static_cast<DrawingRun*>(argument);
    try {
        run->file->vectorize(*run->view);
    } catch (...) {
        run->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

// The products are drawn on a thread of their own, which the C library gives a heap of its own:
// the drawing's short-lived meshes (every cut of an opening makes and drops thousands of blocks)
// then no longer fill the gaps between the read model's millions of entities, where each request
// searched ever longer free lists (a model of twenty houses took more than twice the time per
// house of one house). The output is the same; the thread is joined before anything else runs.
// Its stack is set, not left to the process's limit (2 MiB when that is unlimited).
void GsSimpleDevice::update(const ifc_sdk::File& file) {
    DrawingRun run{&file, view_.get(), nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{64} << 20);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, draw_products, &run) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    else
        draw_products(&run);
    if (run.failure) std::rethrow_exception(run.failure);
}

std::shared_ptr<OdGiConveyorGeometryDumper> createSink(std::shared_ptr<IfcGeometryCollector> collector) {
    return std::make_shared<OdGiConveyorGeometryDumper>(std::move(collector));
}

}  // namespace ifc_convert
