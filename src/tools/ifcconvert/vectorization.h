#pragma once
// The converter's vectorisation: a device and view that let the kit draw the file as it would
// for a display, and a sink that keeps the triangles, per drawn entity, in a collector.

#include <memory>

#include "geometry_collector.h"
#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

// The geometry sink: three-point polygons become triangles of the entity being drawn.
class OdGiConveyorGeometryDumper {
public:
    explicit OdGiConveyorGeometryDumper(std::shared_ptr<IfcGeometryCollector> collector)
        : collector_(std::move(collector)) {}
    // Polygons of other point counts are ignored; without a normal, the unit normal of the
    // corners' winding is used (a zero vector for a degenerate triangle).
    void polygonOut(int count, const ifc_sdk::Point3d* points, const ifc_sdk::Vector3d* normal);
    void setDeviation(double deviation) { deviation_ = deviation; }

private:
    std::shared_ptr<IfcGeometryCollector> collector_;
    double deviation_ = 0.8;
};

class GsSimpleDevice;

// The view: opens an entity record per drawn IFC entity (shape representations draw into the
// product around them), passes item styles and the kit's notes to the collector, and empties it
// at the start of every pass.
class SimpleView : public ifc_sdk::DrawSink {
public:
    SimpleView(std::shared_ptr<IfcGeometryCollector> collector,
               std::shared_ptr<OdGiConveyorGeometryDumper> sink)
        : collector_(std::move(collector)), sink_(std::move(sink)) {}

    void beginUpdate() override;
    void beginDrawable(const ifc_sdk::ObjectId& id) override;
    void itemStyle(const ifc_sdk::SurfaceStyle& style) override { collector_->setStyle(style); }
    void openSurface(bool open) override { collector_->setOpen(open); }
    void cutSurface(bool cut) override { collector_->setCut(cut); }
    void polygon(int count, const ifc_sdk::Point3d* points, const ifc_sdk::Vector3d* normal) override;
    void endDrawable(const ifc_sdk::ObjectId& id) override;
    void note(const ifc_sdk::DrawNote& note) override { collector_->addNote(note); }

    bool regenAbort() const { return false; }
    double deviation() const { return 0.8; }
    ifc_sdk::Display& display() { return display_; }

private:
    std::shared_ptr<IfcGeometryCollector> collector_;
    std::shared_ptr<OdGiConveyorGeometryDumper> sink_;
    // Per open drawable: whether it opened a record.
    std::vector<bool> opened_;
    ifc_sdk::Display display_;
};

class GsSimpleDevice {
public:
    ~GsSimpleDevice();
    // Draws the file through a view of this device.
    void update(const ifc_sdk::File& file);
    SimpleView& view() { return *view_; }
    ifc_sdk::Display& display() { return display_; }

    static std::unique_ptr<GsSimpleDevice> createObject(std::shared_ptr<IfcGeometryCollector> collector);

private:
    GsSimpleDevice() = default;
    std::shared_ptr<OdGiConveyorGeometryDumper> sink_;
    std::shared_ptr<IfcGeometryCollector> collector_;
    std::unique_ptr<SimpleView> view_;
    ifc_sdk::Display display_;
};

std::shared_ptr<OdGiConveyorGeometryDumper> createSink(std::shared_ptr<IfcGeometryCollector> collector);

}  // namespace ifc_convert
