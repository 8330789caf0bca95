// The writer of small IFC models (walls), for tests and benchmarks that need IFC files.

#include <cstdint>
#include <initializer_list>
#include <sstream>

#include "ifc_sdk/ifc_sdk.h"
#include "ifcpp_model.h"
#include "kit_text.h"

namespace ifc_sdk {

using detail::from_ascii;

struct ModelWriter::Impl {
    shared_ptr<BuildingModel> model = std::make_shared<BuildingModel>();
    shared_ptr<IfcGeometricRepresentationSubContext> body;
    shared_ptr<IfcDirection> up;
    int next_id = 1;
    int guid_counter = 0;

    template <class T>
    shared_ptr<T> make() {
        auto e = std::make_shared<T>(next_id++);
        model->insertEntity(e);
        return e;
    }
    shared_ptr<IfcCartesianPoint> point(std::initializer_list<double> xs) {
        auto p = make<IfcCartesianPoint>();
        for (double x : xs) p->m_Coordinates.push_back(std::make_shared<IfcLengthMeasure>(x));
        return p;
    }
    shared_ptr<IfcAxis2Placement3D> placement(double x, double y, double z) {
        auto a = make<IfcAxis2Placement3D>();
        a->m_Location = point({x, y, z});
        return a;
    }
    // Deterministic 22-character ids of the IFC alphabet, so that written files repeat.
    std::wstring guid() {
        static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
        std::wstring g(22, L'0');
        std::uint64_t n = 0x5A17ull * 1000003ull + static_cast<std::uint64_t>(++guid_counter) * 2654435761ull;
        g[0] = L'2';
        for (int i = 21; i > 0; --i, n /= 64) g[i] = static_cast<wchar_t>(alphabet[n % 64]);
        return g;
    }
};

ModelWriter::ModelWriter(bool metres) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    auto project = m.make<IfcProject>();
    project->m_GlobalId = std::make_shared<IfcGloballyUniqueId>(m.guid());
    project->m_Name = std::make_shared<IfcLabel>(L"Project");
    auto units = m.make<IfcUnitAssignment>();
    auto length = m.make<IfcSIUnit>();
    length->m_UnitType = std::make_shared<IfcUnitEnum>(IfcUnitEnum::ENUM_LENGTHUNIT);
    if (!metres) length->m_Prefix = std::make_shared<IfcSIPrefix>(IfcSIPrefix::ENUM_MILLI);
    length->m_Name = std::make_shared<IfcSIUnitName>(IfcSIUnitName::ENUM_METRE);
    units->m_Units.push_back(length);
    project->m_UnitsInContext = units;
    auto context = m.make<IfcGeometricRepresentationContext>();
    context->m_ContextType = std::make_shared<IfcLabel>(L"Model");
    context->m_CoordinateSpaceDimension = std::make_shared<IfcDimensionCount>(3);
    context->m_Precision = std::make_shared<IfcReal>(1e-5);
    context->m_WorldCoordinateSystem = m.placement(0, 0, 0);
    project->m_RepresentationContexts.push_back(context);
    m.body = m.make<IfcGeometricRepresentationSubContext>();
    m.body->m_ContextIdentifier = std::make_shared<IfcLabel>(L"Body");
    m.body->m_ContextType = std::make_shared<IfcLabel>(L"Model");
    m.body->m_ParentContext = context;
    m.body->m_TargetView =
        std::make_shared<IfcGeometricProjectionEnum>(IfcGeometricProjectionEnum::ENUM_MODEL_VIEW);
    m.up = m.make<IfcDirection>();
    for (double r : {0.0, 0.0, 1.0}) m.up->m_DirectionRatios.push_back(std::make_shared<IfcReal>(r));
    m.model->setIfcProject(project);
}

ModelWriter::~ModelWriter() = default;

std::string ModelWriter::addWall(const Wall& wall) {
    Impl& m = *impl_;
    auto profile = m.make<IfcRectangleProfileDef>();
    profile->m_ProfileType = std::make_shared<IfcProfileTypeEnum>(IfcProfileTypeEnum::ENUM_AREA);
    profile->m_XDim = std::make_shared<IfcPositiveLengthMeasure>(wall.length);
    profile->m_YDim = std::make_shared<IfcPositiveLengthMeasure>(wall.thickness);
    auto solid = m.make<IfcExtrudedAreaSolid>();
    solid->m_SweptArea = profile;
    solid->m_Position = m.placement(0, 0, 0);
    solid->m_ExtrudedDirection = m.up;
    solid->m_Depth = std::make_shared<IfcPositiveLengthMeasure>(wall.height);
    auto body = m.make<IfcShapeRepresentation>();
    body->m_ContextOfItems = m.body;
    body->m_RepresentationIdentifier = std::make_shared<IfcLabel>(L"Body");
    body->m_RepresentationType = std::make_shared<IfcLabel>(L"SweptSolid");
    body->m_Items.push_back(solid);
    auto shape = m.make<IfcProductDefinitionShape>();
    shape->m_Representations.push_back(body);
    auto local = m.make<IfcLocalPlacement>();
    local->m_RelativePlacement = m.placement(wall.x, wall.y, 0);
    auto w = m.make<IfcWall>();
    const std::wstring guid = m.guid();
    w->m_GlobalId = std::make_shared<IfcGloballyUniqueId>(guid);
    if (!wall.name.empty()) {
        std::wstring name;
        for (unsigned char c : wall.name) name += static_cast<wchar_t>(c);
        w->m_Name = std::make_shared<IfcLabel>(name);
    }
    w->m_ObjectPlacement = local;
    w->m_Representation = shape;
    w->m_PredefinedType = std::make_shared<IfcWallTypeEnum>(IfcWallTypeEnum::ENUM_STANDARD);
    return to_utf8(guid);
}

std::string ModelWriter::text() const {
    impl_->model->initFileHeader(from_ascii("model.ifc"));
    std::stringstream out;
    WriterSTEP writer;
    writer.writeModelToStream(out, impl_->model);
    return out.str();
}

}  // namespace ifc_sdk
