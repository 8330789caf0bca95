// The geometry of one drawing pass: placements, representation items (mapped items, Booleans,
// half-spaces), faces of B-reps and surface models, sweeps along a curve on a surface.

#include <ifcpp/IFC4/include/IfcArbitraryClosedProfileDef.h>
#include <ifcpp/IFC4/include/IfcArbitraryOpenProfileDef.h>
#include <ifcpp/IFC4/include/IfcArbitraryProfileDefWithVoids.h>
#include <ifcpp/IFC4/include/IfcAxis2Placement2D.h>
#include <ifcpp/IFC4/include/IfcCartesianPointList2D.h>
#include <ifcpp/IFC4/include/IfcCartesianPointList3D.h>
#include <ifcpp/IFC4/include/IfcCartesianTransformationOperator2D.h>
#include <ifcpp/IFC4/include/IfcCartesianTransformationOperator3DnonUniform.h>
#include <ifcpp/IFC4/include/IfcCircle.h>
#include <ifcpp/IFC4/include/IfcCompositeCurveSegment.h>
#include <ifcpp/IFC4/include/IfcCurveBoundedPlane.h>
#include <ifcpp/IFC4/include/IfcEllipse.h>
#include <ifcpp/IFC4/include/IfcFixedReferenceSweptAreaSolid.h>
#include <ifcpp/IFC4/include/IfcIndexedPolyCurve.h>
#include <ifcpp/IFC4/include/IfcIndexedPolygonalFaceWithVoids.h>
#include <ifcpp/IFC4/include/IfcLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcMirroredProfileDef.h>
#include <ifcpp/IFC4/include/IfcOffsetCurve2D.h>
#include <ifcpp/IFC4/include/IfcOffsetCurve3D.h>
#include <ifcpp/IFC4/include/IfcPolygonalFaceSet.h>
#include <ifcpp/IFC4/include/IfcPositiveInteger.h>
#include <ifcpp/IFC4/include/IfcSweptDiskSolid.h>
#include <ifcpp/IFC4/include/IfcTriangulatedFaceSet.h>
#include <ifcpp/IFC4/include/IfcTrimmedCurve.h>
#include <ifcpp/geometry/Carve/GeometryInputData.h>
#include <ifcpp/geometry/Carve/RepresentationConverter.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

#include "drawing.h"
#include "reader_messages.h"
#include "step_prescan.h"
#include "surface_triangles.h"

namespace ifc_sdk::detail {

namespace {

// The frame of a conic: its centre and axes, in metres.
Matrix conic_frame(const IfcConic& conic, RepresentationConverter& converter) {
    shared_ptr<TransformData> t;
    if (const auto p2 = dynamic_pointer_cast<IfcAxis2Placement2D>(conic.m_Position))
        converter.getPlacementConverter()->convertIfcAxis2Placement2D(p2, t);
    else if (const auto p3 = dynamic_pointer_cast<IfcAxis2Placement3D>(conic.m_Position))
        converter.getPlacementConverter()->convertIfcAxis2Placement3D(p3, t);
    return t ? t->m_matrix : Matrix::IDENT();
}

// A trim of a curve: its parameter (an angle in the file's unit) and its point, where it has them.
struct Trim {
    shared_ptr<IfcParameterValue> parameter;
    shared_ptr<IfcCartesianPoint> point;
};

Trim trim_of(const std::vector<shared_ptr<IfcTrimmingSelect>>& trims) {
    Trim out;
    for (const auto& s : trims) {
        if (!out.parameter) out.parameter = dynamic_pointer_cast<IfcParameterValue>(s);
        if (!out.point) out.point = dynamic_pointer_cast<IfcCartesianPoint>(s);
    }
    return out;
}

// Each point that trims the circle, with no parameter beside it, is given its angle on the circle.
void give_angles(IfcTrimmedCurve& trimmed, const IfcCircle& circle, RepresentationConverter& converter,
                 double length, double factor) {
    Matrix to_circle;
    if (!invert(conic_frame(circle, converter), to_circle)) return;
    for (auto* trims : {&trimmed.m_Trim1, &trimmed.m_Trim2}) {
        const Trim trim = trim_of(*trims);
        Vec3 at;
        if (trim.parameter || !trim.point ||
            !PointConverter::convertIfcCartesianPoint(trim.point, at, length))
            continue;
        const Vec3 local = to_circle * at;
        if (!(local.x * local.x + local.y * local.y > 0)) continue;
        // Within half a turn either way: without a stated unit IFC++ reads a parameter beyond
        // pi as degrees.
        const double angle = std::atan2(local.y, local.x);
        if (std::isfinite(angle)) trims->push_back(std::make_shared<IfcParameterValue>(angle / factor));
    }
}

// IFC++ draws every ellipse whole, trimmed or not: the arc of a trimmed one becomes the polyline
// of its points (in the file's unit), from the first trim to the second in the curve's sense.
void draw_ellipse_arc(IfcTrimmedCurve& trimmed, const IfcEllipse& ellipse, RepresentationConverter& converter,
                      double length, double factor, bool stated) {
    if (!ellipse.m_SemiAxis1 || !ellipse.m_SemiAxis2) return;
    const double a = ellipse.m_SemiAxis1->m_value * length, b = ellipse.m_SemiAxis2->m_value * length;
    const Matrix frame = conic_frame(ellipse, converter);
    Matrix to_ellipse;
    if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b) || !invert(frame, to_ellipse)) return;
    const double pi = M_PI;
    // The angle of each end on the ellipse (x = a cos t, y = b sin t), and its point where a point trims it.
    double angle[2];
    Vec3 end[2];
    bool at_point[2] = {false, false};
    const std::vector<shared_ptr<IfcTrimmingSelect>>* trims[2] = {&trimmed.m_Trim1, &trimmed.m_Trim2};
    for (int k = 0; k < 2; ++k) {
        const Trim trim = trim_of(*trims[k]);
        if (trim.parameter) {
            const double v = trim.parameter->m_value;
            angle[k] = v * (stated ? factor : v > pi ? pi / 180 : 1.0);
        } else if (trim.point && PointConverter::convertIfcCartesianPoint(trim.point, end[k], length)) {
            const Vec3 local = to_ellipse * end[k];
            angle[k] = std::atan2(local.y / b, local.x / a);
            at_point[k] = true;
        } else {
            return;  // not trimmed at this end: drawn whole as before
        }
        if (!std::isfinite(angle[k])) return;
    }
    const bool forward = !trimmed.m_SenseAgreement || trimmed.m_SenseAgreement->m_value;
    double sweep = forward ? angle[1] - angle[0] : angle[0] - angle[1];
    sweep = std::fmod(sweep, 2 * pi);
    if (sweep <= 0) sweep += 2 * pi;
    if (!forward) sweep = -sweep;
    auto& settings = *converter.getGeomSettings();
    const int segments =
        std::max(settings.getMinNumVerticesPerArc(),
                 static_cast<int>(std::ceil(settings.getNumVerticesPerCircleWithRadius(std::max(a, b)) *
                                            std::fabs(sweep) / (2 * pi))));
    const bool flat = dynamic_pointer_cast<IfcAxis2Placement2D>(ellipse.m_Position) != nullptr;
    auto polyline = std::make_shared<IfcPolyline>();
    for (int i = 0; i <= segments; ++i) {
        Vec3 p;
        if ((i == 0 && at_point[0]) || (i == segments && at_point[1])) {
            p = end[i == 0 ? 0 : 1];
        } else {
            const double t = angle[0] + sweep * i / segments;
            p = frame * carve::geom::VECTOR(a * std::cos(t), b * std::sin(t), 0.0);
        }
        auto point = std::make_shared<IfcCartesianPoint>();
        for (int c = 0; c < (flat ? 2 : 3); ++c)
            point->m_Coordinates.push_back(std::make_shared<IfcLengthMeasure>(p[c] / length));
        polyline->m_Points.push_back(std::move(point));
    }
    trimmed.m_BasisCurve = polyline;
}

// IFC++ measures the angle of a point that trims a circle against the world's x axis, not the
// circle's own, and finds none for a point on that axis (at 0 or 180 degrees, where an arch
// springs from the ends of its diameter): it then draws the whole circle, and an arched opening
// is cut wrongly or not at all. Each point that trims a circle with no parameter beside it is
// given its angle on the circle as a parameter, in the file's angle unit; IFC++ takes a
// parameter before a point. Trimmed ellipses (which IFC++ draws whole) are drawn as their arcs.
void mend_trimmed_conics(BuildingModel& model, RepresentationConverter& converter, double length) {
    const auto units = model.getUnitConverter();
    const bool stated = units && units->getAngularUnit() != UnitConverter::UNDEFINED;
    const double factor = stated ? units->getAngleInRadiantFactor() : 1.0;
    if (!std::isfinite(factor) || factor <= 0) return;
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto trimmed = dynamic_pointer_cast<IfcTrimmedCurve>(entry.second);
        if (!trimmed) continue;
        try {
            if (const auto circle = dynamic_pointer_cast<IfcCircle>(trimmed->m_BasisCurve))
                give_angles(*trimmed, *circle, converter, length, factor);
            else if (const auto ellipse = dynamic_pointer_cast<IfcEllipse>(trimmed->m_BasisCurve))
                draw_ellipse_arc(*trimmed, *ellipse, converter, length, factor, stated);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (...) {
            // A damaged conic: drawn, or left out, as IFC++ reads it.
        }
    }
}

// The points of an indexed curve's point list in the file's unit, and whether it is flat; false
// when a point is not two (or three) finite numbers.
bool list_points(const shared_ptr<IfcCartesianPointList>& list, std::vector<Vec3>& out, bool& flat) {
    const std::vector<std::vector<shared_ptr<IfcLengthMeasure>>>* rows = nullptr;
    std::size_t dimension = 0;
    if (const auto l2 = dynamic_pointer_cast<IfcCartesianPointList2D>(list))
        rows = &l2->m_CoordList, dimension = 2;
    else if (const auto l3 = dynamic_pointer_cast<IfcCartesianPointList3D>(list))
        rows = &l3->m_CoordList, dimension = 3;
    if (!rows) return false;
    flat = dimension == 2;
    out.clear();
    for (const auto& row : *rows) {
        if (row.size() != dimension || !GeomUtils::allPointersValid(row)) return false;
        Vec3 p =
            carve::geom::VECTOR(row[0]->m_value, row[1]->m_value, dimension == 3 ? row[2]->m_value : 0.0);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        out.push_back(p);
    }
    return !out.empty();
}

// The arc from a through b to c, without a, as points on it; straight where the three points
// are (all but) in line.
void append_arc(const Vec3& a, const Vec3& b, const Vec3& c, double length, GeometrySettings& settings,
                std::vector<Vec3>& out) {
    const Vec3 u = b - a, v = c - a, w = carve::geom::cross(u, v);
    if (!(w.length2() > 1e-12 * u.length2() * v.length2())) {
        out.push_back(b);
        out.push_back(c);
        return;
    }
    const Vec3 centre =
        a +
        (carve::geom::cross(v, w) * u.length2() + carve::geom::cross(w, u) * v.length2()) / (2 * w.length2());
    const double r = (a - centre).length();
    const Vec3 e1 = (a - centre) / r, e3 = w / w.length(), e2 = carve::geom::cross(e3, e1);
    // a, b and c turn about w the way the arc runs.
    const auto angle = [&](const Vec3& p) {
        double t = std::atan2(carve::geom::dot(p - centre, e2), carve::geom::dot(p - centre, e1));
        return t <= 0 ? t + 2 * M_PI : t;
    };
    const double sweep = angle(c);
    const int segments =
        std::max(settings.getMinNumVerticesPerArc(),
                 static_cast<int>(
                     std::ceil(settings.getNumVerticesPerCircleWithRadius(r * length) * sweep / (2 * M_PI))));
    for (int i = 1; i < segments; ++i) {
        const double t = sweep * i / segments;
        out.push_back(centre + (e1 * std::cos(t) + e2 * std::sin(t)) * r);
    }
    out.push_back(c);
}

// IFC++ reads no segments of an IfcIndexedPolyCurve (the kit takes them from the text) and draws
// no such curve at all: a profile bounded by one, as IFC4 exports write the profiles of walls and
// openings alike, gave no solid. Each such curve is put, wherever the drawing meets it, as the
// polyline of its points, an arc through three of them as points on it.
void mend_indexed_poly_curves(BuildingModel& model, const StepIndex& index, GeometrySettings& settings,
                              double length) {
    // By instance number; looked up, never walked in order.
    std::unordered_map<int, shared_ptr<IfcPolyline>> polyline_of;
    std::vector<Vec3> points, path;
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto curve = dynamic_pointer_cast<IfcIndexedPolyCurve>(entry.second);
        bool flat = true;
        if (!curve || index.unread_segments.count(curve->m_entity_id) ||
            !list_points(curve->m_Points, points, flat))
            continue;
        std::vector<StepIndex::PolySegment> all(1);
        for (std::size_t k = 1; k <= points.size(); ++k)
            all.front().points.push_back(static_cast<std::int64_t>(k));
        const auto listed = index.poly_segments.find(curve->m_entity_id);
        const auto& segments = listed == index.poly_segments.end() ? all : listed->second;
        path.clear();
        bool ok = true;
        const auto add = [&path](const Vec3& p) {
            if (path.empty() || (path.back() - p).length2() > 0) path.push_back(p);
        };
        for (const auto& segment : segments) {
            for (const std::int64_t k : segment.points)
                ok = ok && k >= 1 && k <= static_cast<std::int64_t>(points.size());
            if (!ok) break;
            const auto at = [&points](std::int64_t k) { return points[static_cast<std::size_t>(k - 1)]; };
            if (!segment.arc) {
                for (const std::int64_t k : segment.points) add(at(k));
                continue;
            }
            add(at(segment.points[0]));
            std::vector<Vec3> arc;
            append_arc(at(segment.points[0]), at(segment.points[1]), at(segment.points[2]), length, settings,
                       arc);
            for (const Vec3& p : arc) add(p);
        }
        if (!ok || path.size() < 2) continue;  // drawn, or left out, as IFC++ reads it
        auto polyline = std::make_shared<IfcPolyline>();
        for (const Vec3& p : path) {
            auto point = std::make_shared<IfcCartesianPoint>();
            for (int c = 0; c < (flat ? 2 : 3); ++c)
                point->m_Coordinates.push_back(std::make_shared<IfcLengthMeasure>(p[c]));
            polyline->m_Points.push_back(std::move(point));
        }
        polyline_of.emplace(curve->m_entity_id, std::move(polyline));
    }
    if (polyline_of.empty()) return;
    const auto mend = [&polyline_of](auto& slot) {
        const auto curve = dynamic_pointer_cast<IfcIndexedPolyCurve>(slot);
        if (!curve) return;
        const auto it = polyline_of.find(curve->m_entity_id);
        if (it != polyline_of.end()) slot = it->second;
    };
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto& e = entry.second;
        if (const auto p = dynamic_pointer_cast<IfcArbitraryClosedProfileDef>(e)) {
            mend(p->m_OuterCurve);
            if (const auto v = dynamic_pointer_cast<IfcArbitraryProfileDefWithVoids>(e))
                for (auto& inner : v->m_InnerCurves) mend(inner);
        } else if (const auto open = dynamic_pointer_cast<IfcArbitraryOpenProfileDef>(e)) {
            mend(open->m_Curve);
        } else if (const auto segment = dynamic_pointer_cast<IfcCompositeCurveSegment>(e)) {
            mend(segment->m_ParentCurve);
        } else if (const auto half = dynamic_pointer_cast<IfcPolygonalBoundedHalfSpace>(e)) {
            mend(half->m_PolygonalBoundary);
        } else if (const auto disk = dynamic_pointer_cast<IfcSweptDiskSolid>(e)) {
            mend(disk->m_Directrix);
        } else if (const auto fixed = dynamic_pointer_cast<IfcFixedReferenceSweptAreaSolid>(e)) {
            mend(fixed->m_Directrix);
        } else if (const auto sweep = dynamic_pointer_cast<IfcSurfaceCurveSweptAreaSolid>(e)) {
            mend(sweep->m_Directrix);
        } else if (const auto edge = dynamic_pointer_cast<IfcEdgeCurve>(e)) {
            mend(edge->m_EdgeGeometry);
        } else if (const auto plane = dynamic_pointer_cast<IfcCurveBoundedPlane>(e)) {
            mend(plane->m_OuterBoundary);
            for (auto& inner : plane->m_InnerBoundaries) mend(inner);
        } else if (const auto offset2 = dynamic_pointer_cast<IfcOffsetCurve2D>(e)) {
            mend(offset2->m_BasisCurve);
        } else if (const auto offset3 = dynamic_pointer_cast<IfcOffsetCurve3D>(e)) {
            mend(offset3->m_BasisCurve);
        }
    }
}

// A mirrored profile's operator is derived (written "*"), and IFC++, which reads none, drew the
// profile unmirrored: each gets the mirror about its y axis it stands for.
void mend_mirrored_profiles(BuildingModel& model) {
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto profile = dynamic_pointer_cast<IfcMirroredProfileDef>(entry.second);
        if (!profile || profile->m_Operator) continue;
        const auto direction = [](double x, double y) {
            auto d = std::make_shared<IfcDirection>();
            d->m_DirectionRatios = {std::make_shared<IfcReal>(x), std::make_shared<IfcReal>(y)};
            return d;
        };
        auto mirror = std::make_shared<IfcCartesianTransformationOperator2D>();
        mirror->m_Axis1 = direction(-1, 0);
        mirror->m_Axis2 = direction(0, 1);
        mirror->m_LocalOrigin = std::make_shared<IfcCartesianPoint>();
        mirror->m_LocalOrigin->m_Coordinates = {std::make_shared<IfcLengthMeasure>(0.0),
                                                std::make_shared<IfcLengthMeasure>(0.0)};
        mirror->m_Scale = std::make_shared<IfcReal>(1.0);
        profile->m_Operator = std::move(mirror);
    }
}

// IFC++ takes a placement's x axis from its reference direction, (1, 0, 0) where it gives none,
// and has none where that runs along the z axis: whatever such a placement placed came out as
// no numbers at all. The schema then takes (0, 1, 0): a placement whose z axis runs along x,
// with no reference direction, or with one along its z axis, is given that.
void mend_placement_axes(BuildingModel& model) {
    const auto ratios = [](const shared_ptr<IfcDirection>& d, Vec3& out) {
        if (!d || d->m_DirectionRatios.size() < 3 || !GeomUtils::allPointersValid(d->m_DirectionRatios))
            return false;
        const auto& r = d->m_DirectionRatios;
        out = carve::geom::VECTOR(r[0]->m_value, r[1]->m_value, r[2]->m_value);
        return std::isfinite(out.length2()) && out.length2() > 0;
    };
    const auto along = [](const Vec3& a, const Vec3& b) {
        return !(carve::geom::cross(a, b).length2() > 1e-20 * a.length2() * b.length2());
    };
    const Vec3 x = carve::geom::VECTOR(1, 0, 0);
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto p = dynamic_pointer_cast<IfcAxis2Placement3D>(entry.second);
        Vec3 z, ref;
        if (!p || !ratios(p->m_Axis, z)) continue;
        if (!ratios(p->m_RefDirection, ref)) ref = x;
        if (!along(z, ref)) continue;
        auto d = std::make_shared<IfcDirection>();
        const Vec3 v = along(z, x) ? carve::geom::VECTOR(0, 1, 0) : x;
        for (int k = 0; k < 3; ++k) d->m_DirectionRatios.push_back(std::make_shared<IfcReal>(v[k]));
        p->m_RefDirection = std::move(d);
    }
}

// IFC++ turns by the axes of a 2D operator (of a derived profile) only when both are given. The
// schema derives the other from the one given, square to it: the second a quarter turn
// counter-clockwise from the first, the first a quarter turn clockwise from the second.
void mend_2d_operator_axes(BuildingModel& model) {
    const auto ratios = [](const shared_ptr<IfcDirection>& d, double& x, double& y) {
        if (!d || d->m_DirectionRatios.size() < 2 || !d->m_DirectionRatios[0] || !d->m_DirectionRatios[1])
            return false;
        x = d->m_DirectionRatios[0]->m_value, y = d->m_DirectionRatios[1]->m_value;
        const double l = std::hypot(x, y);
        if (!std::isfinite(l) || !(l > 0)) return false;
        x /= l, y /= l;
        return true;
    };
    const auto direction = [](double x, double y) {
        auto d = std::make_shared<IfcDirection>();
        d->m_DirectionRatios = {std::make_shared<IfcReal>(x), std::make_shared<IfcReal>(y)};
        return d;
    };
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto op = dynamic_pointer_cast<IfcCartesianTransformationOperator2D>(entry.second);
        if (!op || (op->m_Axis1 && op->m_Axis2) || (!op->m_Axis1 && !op->m_Axis2)) continue;
        double x = 0, y = 0;
        if (op->m_Axis1) {
            if (ratios(op->m_Axis1, x, y)) op->m_Axis2 = direction(-y, x);
        } else if (ratios(op->m_Axis2, x, y)) {
            op->m_Axis1 = direction(y, -x);
        }
    }
}

// IFC++ takes the ratios of an extrusion's direction for a vector of unit length: a direction
// written as (0, 0, 2) would double the depth. Each such solid gets its direction of unit length,
// its own, since other instances may share the file's.
void mend_extrusion_directions(BuildingModel& model) {
    for (const auto& entry : model.getMapIfcEntities()) {
        const auto solid = dynamic_pointer_cast<IfcExtrudedAreaSolid>(entry.second);
        if (!solid || !solid->m_ExtrudedDirection) continue;
        const auto& ratios = solid->m_ExtrudedDirection->m_DirectionRatios;
        if (ratios.size() < 2 || ratios.size() > 3 || !GeomUtils::allPointersValid(ratios)) continue;
        double sum = 0;
        for (const auto& r : ratios) sum += r->m_value * r->m_value;
        const double length = std::sqrt(sum);
        if (!std::isfinite(length) || !(length > 0) || length == 1.0) continue;
        auto unit = std::make_shared<IfcDirection>();
        for (const auto& r : ratios)
            unit->m_DirectionRatios.push_back(std::make_shared<IfcReal>(r->m_value / length));
        solid->m_ExtrudedDirection = std::move(unit);
    }
}

}  // namespace

Drawing::Drawing(const File& file, BuildingModel& model, const std::unordered_set<int>& selection,
                 const StepIndex& index, DrawSink& sink)
    : file_(file), selection_(selection), soundness_(index), sink_(sink), model_(model) {
    units_ = model.getUnitConverter();
    length_ = units_ ? units_->getLengthInMeterFactor() : 1.0;
    if (!std::isfinite(length_) || length_ <= 0) length_ = 1.0;
    carve::setEpsilon(1.5e-05 * length_);
    auto settings = std::make_shared<GeometrySettings>();
    settings->resetNumVerticesPerCircle();
    // Styles and layers are the kit's own business: IFC++ would only guess at them.
    settings->setHandleStyledItems(false);
    settings->setHandleLayerAssignments(false);
    converter_ = std::make_shared<RepresentationConverter>(settings, units_);
    converter_->setMessageCallBack(converter_.get(), &swallow_message);
    mend_placement_axes(model);
    mend_trimmed_conics(model, *converter_, length_);
    mend_extrusion_directions(model);
    mend_mirrored_profiles(model);
    mend_2d_operator_axes(model);
    mend_indexed_poly_curves(model, index, *settings, length_);
}

Drawing::~Drawing() {
    converter_->clearCache();
}

void Shape::take(ItemShapeData& data) {
    for (const auto& m : data.m_meshsets) add(m);
    for (const auto& m : data.m_meshsets_open) add(m);
}

carve::geom::vector<3> column(const Matrix& m, int c) {
    return c == 0   ? carve::geom::VECTOR(m._11, m._12, m._13)
           : c == 1 ? carve::geom::VECTOR(m._21, m._22, m._23)
                    : carve::geom::VECTOR(m._31, m._32, m._33);
}

Matrix frame_matrix(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin) {
    Matrix m = Matrix::IDENT();
    m._11 = x.x, m._12 = x.y, m._13 = x.z;
    m._21 = y.x, m._22 = y.y, m._23 = y.z;
    m._31 = z.x, m._32 = z.y, m._33 = z.z;
    m._41 = origin.x, m._42 = origin.y, m._43 = origin.z;
    return m;
}

bool invert(const Matrix& m, Matrix& out) {
    const double det = mesh::determinant(m);
    if (!std::isfinite(det) || std::fabs(det) < 1e-18) return false;
    const double a = m._11, b = m._21, c = m._31, d = m._12, e = m._22, f = m._32, g = m._13, h = m._23,
                 i = m._33;
    out = Matrix::IDENT();
    out._11 = (e * i - f * h) / det, out._21 = (c * h - b * i) / det, out._31 = (b * f - c * e) / det;
    out._12 = (f * g - d * i) / det, out._22 = (a * i - c * g) / det, out._32 = (c * d - a * f) / det;
    out._13 = (d * h - e * g) / det, out._23 = (b * g - a * h) / det, out._33 = (a * e - b * d) / det;
    const Vec3 t = carve::geom::VECTOR(m._41, m._42, m._43);
    const Vec3 r = out * t;  // the linear part only, since out has no translation yet
    out._41 = -r.x, out._42 = -r.y, out._43 = -r.z;
    return true;
}

// The axes of a 3D operator as the schema derives them where some are not given (IFC++ turns
// only by all three and takes them as written): the third, else up; the first, else x, square to
// it; the second, else y, square to both, so that the first and second alone may mirror. Each
// is scaled by its scale, the second's and third's being the first's unless given.
Matrix Drawing::transformation(const IfcCartesianTransformationOperator3D& op) const {
    const auto ratios = [](const shared_ptr<IfcDirection>& d, Vec3& out) {
        if (!d) return false;
        const auto& r = d->m_DirectionRatios;
        out = carve::geom::VECTOR(r[0]->m_value, r[1]->m_value, r[2]->m_value);
        return std::isfinite(out.length2()) && out.length2() > 0;
    };
    Vec3 z, x, y, v;
    if (!ratios(op.m_Axis3, z)) z = carve::geom::VECTOR(0, 0, 1);
    z.normalize();
    const auto first = [&z](Vec3 v) {
        Vec3 out = v - z * carve::geom::dot(v, z);
        return out.length2() > 1e-24 ? out.normalized() : out;
    };
    x = ratios(op.m_Axis1, v) ? first(v) : carve::geom::VECTOR(0, 0, 0);
    if (!(x.length2() > 0.5)) x = first(carve::geom::VECTOR(1, 0, 0));
    if (!(x.length2() > 0.5)) x = first(carve::geom::VECTOR(0, 1, 0));
    if (!ratios(op.m_Axis2, v)) v = carve::geom::VECTOR(0, 1, 0);
    y = v - z * carve::geom::dot(v, z);
    y = y - x * carve::geom::dot(y, x);
    y = y.length2() > 1e-24 ? y.normalized() : carve::geom::cross(z, x);
    const double scale = op.m_Scale ? op.m_Scale->m_value : 1.0;
    double scale2 = scale, scale3 = scale;
    if (const auto* non = dynamic_cast<const IfcCartesianTransformationOperator3DnonUniform*>(&op)) {
        if (non->m_Scale2) scale2 = non->m_Scale2->m_value;
        if (non->m_Scale3) scale3 = non->m_Scale3->m_value;
    }
    Vec3 origin = carve::geom::VECTOR(0, 0, 0);
    if (op.m_LocalOrigin && !point(op.m_LocalOrigin, origin)) origin = carve::geom::VECTOR(0, 0, 0);
    return frame_matrix(x * scale, y * scale2, z * scale3, origin);
}

Matrix Drawing::placement(const shared_ptr<IfcAxis2Placement3D>& p) const {
    if (!p) return Matrix::IDENT();
    shared_ptr<TransformData> t;
    converter_->getPlacementConverter()->convertIfcAxis2Placement3D(p, t);
    return t ? t->m_matrix : Matrix::IDENT();
}

// A placement chain, from the placement up to the world, with each step's own matrix.
std::vector<std::pair<const IfcObjectPlacement*, Matrix>> Drawing::chain(
    const shared_ptr<IfcObjectPlacement>& p) const {
    std::vector<std::pair<const IfcObjectPlacement*, Matrix>> out;
    std::unordered_set<const IfcObjectPlacement*> seen;
    for (shared_ptr<IfcObjectPlacement> at = p; at && seen.insert(at.get()).second;) {
        const auto local = dynamic_pointer_cast<IfcLocalPlacement>(at);
        if (!local) return {};
        Matrix m = Matrix::IDENT();
        if (const auto rel = dynamic_pointer_cast<IfcPlacement>(local->m_RelativePlacement)) {
            shared_ptr<TransformData> t;
            converter_->getPlacementConverter()->convertIfcPlacement(rel, t);
            if (t) m = t->m_matrix;
        }
        out.emplace_back(at.get(), m);
        at = local->m_PlacementRelTo;
    }
    return out;
}

Matrix Drawing::relative_placement(const shared_ptr<IfcObjectPlacement>& p,
                                   const shared_ptr<IfcObjectPlacement>& base, const Matrix& to_base) const {
    // Through the placement both chains share: far coordinates of the way to the world (a site
    // at surveyed coordinates) would cost digits on the way there and back.
    const auto mine = chain(p), theirs = chain(base);
    for (std::size_t i = 0; i <= mine.size(); ++i) {
        const IfcObjectPlacement* at = i < mine.size() ? mine[i].first : nullptr;
        const auto j =
            std::find_if(theirs.begin(), theirs.end(), [at](const auto& s) { return s.first == at; });
        if (j == theirs.end() && at) continue;
        Matrix down = Matrix::IDENT(), base_down = Matrix::IDENT(), inverse;
        for (std::size_t k = 0; k < i; ++k) down = mine[k].second * down;
        for (auto k = theirs.begin(); k != j; ++k) base_down = k->second * base_down;
        if (!invert(base_down, inverse)) break;
        return inverse * down;
    }
    return to_base * object_placement(p);
}

Matrix Drawing::object_placement(const shared_ptr<IfcObjectPlacement>& p) const {
    if (!p) return Matrix::IDENT();
    auto shape = std::make_shared<ProductShapeData>();
    std::unordered_set<IfcObjectPlacement*> applied;
    converter_->getPlacementConverter()->convertIfcObjectPlacement(p, shape, applied, false);
    return shape->getTransform();
}

bool Drawing::point(const shared_ptr<IfcPoint>& p, Vec3& out) const {
    const auto c = dynamic_pointer_cast<IfcCartesianPoint>(p);
    return c && PointConverter::convertIfcCartesianPoint(c, out, length_);
}

// ---- Items

std::uint64_t Drawing::expanded_items(const IfcRepresentation& r, std::uint64_t limit, int depth) {
    if (const auto known = expanded_.find(&r); known != expanded_.end()) return known->second;
    std::uint64_t count = 0;
    for (const auto& i : r.m_Items) {
        const auto mapped = dynamic_pointer_cast<IfcMappedItem>(i);
        const auto& source = mapped ? mapped->m_MappingSource : nullptr;
        if (source && source->m_MappedRepresentation && depth < max_depth)
            count += expanded_items(*source->m_MappedRepresentation, limit, depth + 1);
        else
            ++count;
        if (count > limit) {
            count = limit + 1;
            break;
        }
    }
    expanded_.emplace(&r, count);
    return count;
}

void Drawing::representation(const shared_ptr<IfcRepresentation>& r, const Matrix& m,
                             const SurfaceStyle* over, int depth, std::vector<ItemDrawing>& out) {
    for (const auto& i : r->m_Items) item(i, m, over, depth, id(r.get()), out);
}

void Drawing::item(const shared_ptr<IfcRepresentationItem>& it, const Matrix& m, const SurfaceStyle* over,
                   int depth, const ObjectId& representation_id, std::vector<ItemDrawing>& out) {
    if (!it) return;
    if (depth > max_depth) {
        note(DrawNote::item_skipped, it.get(), "its geometry nests too deeply");
        return;
    }
    if (!soundness_.sound(it)) {
        note(DrawNote::item_skipped, it.get(),
             soundness_.too_deep() ? soundness_.reason() : "it is damaged: " + soundness_.reason());
        return;
    }
    SurfaceStyle own = style_of(*it);
    // The style of a mapped item replaces the styles of what it maps.
    const SurfaceStyle* style = over ? over : (own.present ? &own : nullptr);
    if (const auto mapped = dynamic_pointer_cast<IfcMappedItem>(it)) {
        const auto& source = mapped->m_MappingSource;
        if (!source || !source->m_MappedRepresentation) return;
        Matrix origin = Matrix::IDENT(), target = Matrix::IDENT();
        if (const auto p = dynamic_pointer_cast<IfcAxis2Placement3D>(source->m_MappingOrigin)) {
            origin = placement(p);
        } else if (const auto p2 = dynamic_pointer_cast<IfcPlacement>(source->m_MappingOrigin)) {
            shared_ptr<TransformData> t;
            converter_->getPlacementConverter()->convertIfcPlacement(p2, t);
            if (t) origin = t->m_matrix;
        }
        if (const auto op =
                dynamic_pointer_cast<IfcCartesianTransformationOperator3D>(mapped->m_MappingTarget)) {
            for (const auto& axis : {op->m_Axis1, op->m_Axis2, op->m_Axis3})
                if (axis && (axis->m_DirectionRatios.size() < 3 ||
                             !GeomUtils::allPointersValid(axis->m_DirectionRatios))) {
                    note(DrawNote::item_skipped, it.get(),
                         "an axis of its mapping has fewer than three ratios");
                    return;
                }
            target = transformation(*op);
        } else if (mapped->m_MappingTarget) {
            shared_ptr<TransformData> t;
            converter_->getPlacementConverter()->convertTransformationOperator(mapped->m_MappingTarget, t);
            if (t) target = t->m_matrix;
        }
        representation(source->m_MappedRepresentation, m * target * origin, style, depth + 1, out);
        return;
    }
    const auto geom = dynamic_pointer_cast<IfcGeometricRepresentationItem>(it);
    Shape shape;
    try {
        if (geom) {
            shape = geometry(geom, depth);
        } else if (const auto topo = dynamic_pointer_cast<IfcConnectedFaceSet>(it)) {
            shape = faces(topo->m_CfsFaces, topo.get());
        } else if (dynamic_pointer_cast<IfcTopologicalRepresentationItem>(it)) {
            auto data = std::make_shared<ItemShapeData>();
            converter_->convertTopologicalRepresentationItem(
                dynamic_pointer_cast<IfcTopologicalRepresentationItem>(it), data);
            shape.take(*data);
        } else {
            return;  // styled items and other presentation
        }
    } catch (const Skip& s) {
        note(DrawNote::item_skipped, it.get(), s.reason);
        return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const OutOfMemoryException&) {
        throw std::bad_alloc();
    } catch (const std::exception& e) {
        note(DrawNote::item_skipped, it.get(), std::string("it cannot be converted (") + e.what() + ")");
        return;
    } catch (...) {
        note(DrawNote::item_skipped, it.get(), "it cannot be converted");
        return;
    }
    if (shape.empty()) return;
    ItemDrawing d{id(it.get()), representation_id, style ? *style : SurfaceStyle{}, {}, {}};
    const bool identity = GeomUtils::isMatrixIdentity(m);
    for (const auto& s : shape.closed) d.shape.closed.push_back(identity ? s : mesh::transformed(*s, m));
    for (const auto& s : shape.open) d.shape.open.push_back(identity ? s : mesh::transformed(*s, m));
    d.shape.soup = std::move(shape.soup);
    if (!identity) {
        // A mirroring placement turns the triangles, so that they keep facing the way they did.
        const bool mirrored = mesh::determinant(m) < 0;
        for (mesh::Triangle& t : d.shape.soup) {
            for (Vec3& p : t) p = m * p;
            if (mirrored) std::swap(t[1], t[2]);
        }
    }
    out.push_back(std::move(d));
}

Shape Drawing::geometry(const shared_ptr<IfcGeometricRepresentationItem>& g, int depth) {
    if (depth > max_depth) throw Skip{"its geometry nests too deeply"};
    if (const auto b = dynamic_pointer_cast<IfcBooleanResult>(g)) return boolean(b, depth + 1);
    if (const auto s = dynamic_pointer_cast<IfcSurfaceCurveSweptAreaSolid>(g)) return surface_sweep(s);
    if (const auto set = dynamic_pointer_cast<IfcTessellatedFaceSet>(g)) return face_set(set);
    if (const auto brep = dynamic_pointer_cast<IfcManifoldSolidBrep>(g)) {
        if (!brep->m_Outer) return {};
        return faces(brep->m_Outer->m_CfsFaces, brep.get());
    }
    if (const auto fbsm = dynamic_pointer_cast<IfcFaceBasedSurfaceModel>(g)) {
        Shape out;
        for (const auto& set : fbsm->m_FbsmFaces) {
            if (!set) continue;
            Shape s = faces(set->m_CfsFaces, set.get());
            out.closed.insert(out.closed.end(), s.closed.begin(), s.closed.end());
            out.open.insert(out.open.end(), s.open.begin(), s.open.end());
        }
        return out;
    }
    if (const auto sbsm = dynamic_pointer_cast<IfcShellBasedSurfaceModel>(g)) {
        Shape out;
        for (const auto& shell : sbsm->m_SbsmBoundary) {
            const auto set = dynamic_pointer_cast<IfcConnectedFaceSet>(shell);
            if (!set) continue;
            Shape s = faces(set->m_CfsFaces, set.get());
            out.closed.insert(out.closed.end(), s.closed.begin(), s.closed.end());
            out.open.insert(out.open.end(), s.open.begin(), s.open.end());
        }
        return out;
    }
    auto data = std::make_shared<ItemShapeData>();
    converter_->convertIfcGeometricRepresentationItem(g, data);
    Shape out;
    out.take(*data);
    return out;
}

Shape Drawing::operand(const shared_ptr<IfcBooleanOperand>& op, int depth) {
    if (!op) return {};
    if (const auto g = dynamic_pointer_cast<IfcGeometricRepresentationItem>(op)) return geometry(g, depth);
    return {};
}

Shape Drawing::boolean(const shared_ptr<IfcBooleanResult>& b, int depth) {
    if (!b->m_Operator || !b->m_FirstOperand || !b->m_SecondOperand)
        throw Skip{"a Boolean result lacks an operand"};
    Shape first = operand(b->m_FirstOperand, depth);
    const auto op = b->m_Operator->m_enum;
    if (const auto h = dynamic_pointer_cast<IfcHalfSpaceSolid>(b->m_SecondOperand)) {
        if (op == IfcBooleanOperator::ENUM_DIFFERENCE) return half_space_difference(first, h);
        return first;  // a union with or an intersection by a half-space is no solid of a building
    }
    const Shape second = operand(b->m_SecondOperand, depth);
    const carve::csg::CSG::OP csg_op = op == IfcBooleanOperator::ENUM_UNION ? carve::csg::CSG::UNION
                                       : op == IfcBooleanOperator::ENUM_INTERSECTION
                                           ? carve::csg::CSG::INTERSECTION
                                           : carve::csg::CSG::A_MINUS_B;
    if (second.closed.empty()) return op == IfcBooleanOperator::ENUM_INTERSECTION ? Shape{} : first;
    Shape out;
    out.open = first.open;
    if (op == IfcBooleanOperator::ENUM_UNION) {
        // Each solid of the second operand joins the first solid it can be joined to; one that
        // joins none stands beside them (drawn once either way).
        out.closed = first.closed;
        for (const MeshPtr& s : second.closed) {
            bool joined = false;
            for (MeshPtr& a : out.closed) {
                MeshPtr r;
                const auto result = mesh::boolean(a, s, csg_op, r);
                if (result == mesh::BooleanResult::ok) {
                    a = r;
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                if (!out.closed.empty())
                    note(DrawNote::item_skipped, b.get(),
                         "a Boolean operation failed; its operands stand apart");
                out.closed.push_back(s);
            }
        }
        return out;
    }
    for (MeshPtr a : first.closed) {
        bool gone = false;
        for (const MeshPtr& s : second.closed) {
            MeshPtr r;
            const auto result = csg_op == carve::csg::CSG::A_MINUS_B ? mesh::difference(a, s, r)
                                                                     : mesh::boolean(a, s, csg_op, r);
            if (result == mesh::BooleanResult::failed) {
                note(DrawNote::item_skipped, b.get(), "a Boolean operation failed; its first operand stands");
                continue;
            }
            if (result == mesh::BooleanResult::empty) {
                gone = true;
                break;
            }
            a = r;
        }
        if (!gone) out.closed.push_back(a);
    }
    return out;
}

// A - H for a half-space H: a plane cut for a plain (or boxed) half-space; for one bounded by a
// polygon, the part of the half-space inside the polygon's prism is subtracted.
Shape Drawing::half_space_difference(const Shape& first, const shared_ptr<IfcHalfSpaceSolid>& h) {
    const auto plane = dynamic_pointer_cast<IfcPlane>(h->m_BaseSurface);
    if (!plane || !h->m_AgreementFlag) throw Skip{"a half-space has no plane"};
    const Matrix pm = placement(plane->m_Position);
    Vec3 n = column(pm, 2);
    if (n.length() < 1e-12) throw Skip{"a half-space has no plane"};
    n.normalize();
    const Vec3 o = carve::geom::VECTOR(pm._41, pm._42, pm._43);
    // Agreement: the plane's normal points away from the half-space's material.
    const Vec3 keep = h->m_AgreementFlag->m_value ? n : -n;
    const double d = carve::geom::dot(keep, o);

    const auto bounded = dynamic_pointer_cast<IfcPolygonalBoundedHalfSpace>(h);
    Shape out;
    out.open = first.open;
    for (const MeshPtr& a : first.closed) {
        if (!bounded) {
            const auto cut = mesh::clip(*a, keep, d);
            if (!cut) {
                note(DrawNote::item_skipped, h.get(), "a clipping plane could not be applied");
                out.closed.push_back(a);
            } else if (*cut) {
                out.closed.push_back(*cut);
            }
            continue;
        }
        // The removed part: the prism of the boundary, long enough to pass the solid, clipped
        // to the material side of the plane.
        const Matrix bm = placement(bounded->m_Position);
        std::vector<Vec3> boundary;
        std::vector<Vec3> starts;
        converter_->getCurveConverter()->convertIfcCurve(bounded->m_PolygonalBoundary, boundary, starts);
        std::vector<carve::geom2d::P2> loop;
        for (const Vec3& p : boundary)
            if (loop.empty() || (loop.back() - carve::geom::VECTOR(p.x, p.y)).length() > 1e-9)
                loop.push_back(carve::geom::VECTOR(p.x, p.y));
        while (loop.size() > 1 && (loop.front() - loop.back()).length() <= 1e-9) loop.pop_back();
        if (loop.size() < 3) throw Skip{"a polygonal half-space has no boundary"};
        const auto box = a->getAABB();
        const Vec3 bo = carve::geom::VECTOR(bm._41, bm._42, bm._43);
        const double reach = (box.pos - bo).length() + box.extent.length() * 2 + 1.0;
        const MeshPtr prism = mesh::prism({loop}, bm, -reach, reach);
        if (!prism) throw Skip{"a polygonal half-space cannot be built"};
        const auto removed = mesh::clip(*prism, -keep, -d);
        if (!removed) throw Skip{"a polygonal half-space cannot be built"};
        if (!*removed) {
            out.closed.push_back(a);
            continue;
        }
        MeshPtr r;
        const auto result = mesh::boolean(a, *removed, carve::csg::CSG::A_MINUS_B, r);
        if (result == mesh::BooleanResult::failed) {
            note(DrawNote::item_skipped, h.get(), "a clipping by a bounded half-space failed");
            out.closed.push_back(a);
        } else if (result == mesh::BooleanResult::ok) {
            out.closed.push_back(r);
        }
    }
    return out;
}

// ---- Faces of B-reps and surface models

bool Drawing::edge_points(const shared_ptr<IfcOrientedEdge>& oriented, std::vector<Vec3>& points) {
    shared_ptr<IfcEdge> edge = oriented->m_EdgeElement;
    if (!edge) return false;
    bool forward = !oriented->m_Orientation || oriented->m_Orientation->m_value;
    const auto vertex = [this](const shared_ptr<IfcVertex>& v, Vec3& out) {
        const auto vp = dynamic_pointer_cast<IfcVertexPoint>(v);
        return vp && point(vp->m_VertexGeometry, out);
    };
    Vec3 a, b;
    if (!vertex(edge->m_EdgeStart, a) || !vertex(edge->m_EdgeEnd, b)) return false;
    std::vector<Vec3> run = {a};
    if (const auto curve = dynamic_pointer_cast<IfcEdgeCurve>(edge); curve && curve->m_EdgeGeometry) {
        // The part of the curve between the edge's vertices, in the edge's direction.
        std::vector<Vec3> pts, starts;
        converter_->getCurveConverter()->convertIfcCurve(curve->m_EdgeGeometry, pts, starts);
        const bool same = !curve->m_SameSense || curve->m_SameSense->m_value;
        if (!same) std::reverse(pts.begin(), pts.end());
        if (pts.size() > 2) {
            const auto nearest = [&pts](const Vec3& p) {
                std::size_t best = 0;
                for (std::size_t i = 1; i < pts.size(); ++i)
                    if ((pts[i] - p).length2() < (pts[best] - p).length2()) best = i;
                return best;
            };
            std::size_t i = nearest(a), j = nearest(b);
            const bool closed_curve = (pts.front() - pts.back()).length() < 1e-9;
            if (closed_curve && j <= i) j += pts.size() - 1;
            for (std::size_t k = i + 1; k < j; ++k)
                run.push_back(pts[k % (pts.size() - (closed_curve ? 1 : 0))]);
        }
    }
    run.push_back(b);
    if (!forward) std::reverse(run.begin(), run.end());
    for (std::size_t k = 0; k + 1 < run.size(); ++k)
        if (points.empty() || (points.back() - run[k]).length() > 1e-9) points.push_back(run[k]);
    return true;
}

bool Drawing::loop(const shared_ptr<IfcLoop>& l, std::vector<Vec3>& points) {
    points.clear();
    if (const auto poly = dynamic_pointer_cast<IfcPolyLoop>(l)) {
        converter_->getCurveConverter()->convertIfcLoop(poly, points);
    } else if (const auto edges = dynamic_pointer_cast<IfcEdgeLoop>(l)) {
        for (const auto& e : edges->m_EdgeList)
            if (!e || !edge_points(e, points)) return false;
    } else {
        return false;
    }
    while (points.size() > 1 && (points.front() - points.back()).length() <= 1e-9) points.pop_back();
    return points.size() >= 3;
}

namespace {

// Face sets of more triangles than this are drawn as their triangles stand: Carve takes some
// microseconds a triangle to make a mesh of them, and ordering a mesh's faces for the same output
// every run costs as much again.
constexpr std::size_t largest_face_set_mesh = 20000;

// The triangles as given; where they close (every edge met once each way) turned to face out.
std::vector<mesh::Triangle> soup_of(const std::vector<Vec3>& points,
                                    const std::vector<std::array<int, 3>>& tris) {
    std::vector<std::uint64_t> edges;
    edges.reserve(tris.size() * 3);
    const auto key = [](int a, int b) { return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b); };
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k) edges.push_back(key(t[k], t[(k + 1) % 3]));
    std::sort(edges.begin(), edges.end());
    bool closed = std::adjacent_find(edges.begin(), edges.end()) == edges.end();
    for (std::size_t i = 0; closed && i < edges.size(); ++i) {
        const std::uint64_t back = (edges[i] << 32) | (edges[i] >> 32);
        closed = std::binary_search(edges.begin(), edges.end(), back);
    }
    double volume = 0;
    const Vec3 origin = points[tris.front()[0]];
    std::vector<mesh::Triangle> out;
    out.reserve(tris.size());
    for (const auto& t : tris) {
        out.push_back({points[t[0]], points[t[1]], points[t[2]]});
        if (closed)
            volume += carve::geom::dot(points[t[0]] - origin,
                                       carve::geom::cross(points[t[1]] - origin, points[t[2]] - origin));
    }
    if (closed && volume < 0)
        for (mesh::Triangle& t : out) std::swap(t[1], t[2]);
    return out;
}

}  // namespace

namespace {

// Triangles of a planar polygon (outer loop first, then holes; indices into the points),
// triangulated in the plane its normal is most nearly along and turned the way the outer loop
// winds; false when it has no area or its loops cross.
bool polygon_triangles(const std::vector<Vec3>& points, const std::vector<std::vector<int>>& loops,
                       std::vector<std::array<int, 3>>& out) {
    Vec3 n = carve::geom::VECTOR(0, 0, 0);
    const auto& outer = loops.front();
    for (std::size_t i = 0; i < outer.size(); ++i)
        n += carve::geom::cross(points[outer[i]] - points[outer[0]],
                                points[outer[(i + 1) % outer.size()]] - points[outer[0]]);
    if (!(n.length2() > 0)) return false;
    const int drop = mesh::dominant_axis(n.x, n.y, n.z);
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    // Mirrored when the normal points down its axis, so that the winding is counter-clockwise.
    const double flip = n[drop] < 0 ? -1.0 : 1.0;
    std::vector<carve::geom2d::P2> flat;
    std::vector<int> corner;
    std::vector<std::vector<int>> rings;
    for (const auto& l : loops) {
        std::vector<int> ring;
        for (int k : l) {
            ring.push_back(static_cast<int>(flat.size()));
            flat.push_back(carve::geom::VECTOR(flip * points[k][u], points[k][v]));
            corner.push_back(k);
        }
        rings.push_back(std::move(ring));
    }
    std::vector<std::array<int, 3>> made;
    if (!mesh::triangulate_polygon(flat, rings, made)) return false;
    for (const auto& t : made) out.push_back({corner[t[0]], corner[t[1]], corner[t[2]]});
    return true;
}

}  // namespace

double loop_area(const std::vector<Vec3>& loop) {
    Vec3 n = carve::geom::VECTOR(0, 0, 0);
    for (std::size_t i = 0; i < loop.size(); ++i)
        n += carve::geom::cross(loop[i], loop[(i + 1) % loop.size()]);
    return n.length() / 2;
}

// Faces of more corners than this are triangulated by the kit, not by IFC++.
constexpr std::size_t large_face = 256;

bool planar(const std::vector<std::vector<Vec3>>& loops) {
    const Vec3 n = GeomUtils::computePolygonNormal(loops.front());
    if (n.length() < 0.5) return false;
    const double d = carve::geom::dot(n, loops.front().front());
    double size = 0;
    for (const auto& l : loops)
        for (const Vec3& p : l) size = std::max(size, (p - loops.front().front()).length());
    for (const auto& l : loops)
        for (const Vec3& p : l)
            if (std::fabs(carve::geom::dot(n, p) - d) > 1e-3 * size + 1e-6) return false;
    return true;
}

// The numbers of a B-spline surface in the kit's units; false when they make no surface.
bool Drawing::spline_patch(const IfcBSplineSurfaceWithKnots& s, mesh::SplinePatch& patch) const {
    if (!s.m_UDegree || !s.m_VDegree) return false;
    patch.degree_u = static_cast<int>(std::clamp<long long>(s.m_UDegree->m_value, 0, 64));
    patch.degree_v = static_cast<int>(std::clamp<long long>(s.m_VDegree->m_value, 0, 64));
    patch.points.clear();
    for (const auto& row : s.m_ControlPointsList) {
        std::vector<Vec3> r;
        for (const auto& c : row) {
            Vec3 p;
            if (!point(c, p)) return false;
            r.push_back(p);
        }
        patch.points.push_back(std::move(r));
    }
    const auto knots = [](const std::vector<shared_ptr<IfcParameterValue>>& values,
                          const std::vector<shared_ptr<IfcInteger>>& multiplicities,
                          std::vector<double>& out) {
        out.clear();
        if (values.size() != multiplicities.size()) return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!values[i] || !multiplicities[i] || multiplicities[i]->m_value < 1 ||
                multiplicities[i]->m_value > 64)
                return false;
            out.insert(out.end(), static_cast<std::size_t>(multiplicities[i]->m_value), values[i]->m_value);
        }
        return true;
    };
    if (!knots(s.m_UKnots, s.m_UMultiplicities, patch.knots_u) ||
        !knots(s.m_VKnots, s.m_VMultiplicities, patch.knots_v))
        return false;
    patch.weights.clear();
    if (const auto* rational = dynamic_cast<const IfcRationalBSplineSurfaceWithKnots*>(&s))
        for (const auto& row : rational->m_WeightsData) {
            std::vector<double> r;
            for (const auto& w : row) r.push_back(w ? w->m_value : 0.0);
            patch.weights.push_back(std::move(r));
        }
    return mesh::valid(patch);
}

namespace {

// The shape the faces gathered in the cache make: a soup when they are as many as a large face
// set's, else their mesh.
Shape shape_of_faces(PolyInputCache3D& cache) {
    Shape out;
    if (!cache.m_poly_data || cache.m_poly_data->getVertexCount() < 3 ||
        cache.m_poly_data->getFaceCount() == 0)
        return out;
    if (static_cast<std::size_t>(cache.m_poly_data->getFaceCount()) > largest_face_set_mesh) {
        // As many faces as a large face set: drawn as they stand, like one.
        const auto& data = *cache.m_poly_data;
        std::vector<std::array<int, 3>> tris;
        tris.reserve(data.getFaceCount());
        for (std::size_t at = 0; at < data.faceIndices.size();) {
            const int n = data.faceIndices[at];
            if (n < 3 || at + 1 + static_cast<std::size_t>(n) > data.faceIndices.size()) break;
            for (int k = 1; k + 1 < n; ++k)
                tris.push_back(
                    {data.faceIndices[at + 1], data.faceIndices[at + 1 + k], data.faceIndices[at + 2 + k]});
            at += 1 + static_cast<std::size_t>(n);
        }
        std::vector<Vec3> points;
        points.reserve(data.points.size());
        for (const auto& p : data.points) points.push_back(p);
        if (!tris.empty()) out.soup = soup_of(points, tris);
        return out;
    }
    MeshPtr mesh;
    try {
        mesh = MeshPtr(cache.m_poly_data->createMesh(carve::input::opts()));
    } catch (...) {
        throw Skip{"its faces do not make a mesh"};
    }
    // A closed shell some of whose faces are wound the wrong way has them turned to look out, and
    // one left open by faces split along their neighbours' edges is closed at the splits (else
    // its openings could not be cut, and its faces would be told from their winding which side
    // they look to); one open for other reasons stays as it is.
    const auto rebuilt = [&cache]() -> MeshPtr {
        try {
            MeshPtr m(cache.m_poly_data->createMesh(carve::input::opts()));
            if (m && mesh::closed(*m)) return m;
        } catch (...) {
            // drawn as it stood
        }
        return nullptr;
    };
    if (mesh && !mesh::closed(*mesh)) {
        MeshPtr closed = mesh::orient_faces(*cache.m_poly_data) ? rebuilt() : nullptr;
        if (!closed && mesh::close_t_junctions(*cache.m_poly_data)) {
            mesh::orient_faces(*cache.m_poly_data);
            closed = rebuilt();
        }
        if (closed) mesh = closed;
    }
    out.add(mesh);
    return out;
}

}  // namespace

Shape Drawing::faces(const std::vector<shared_ptr<IfcFace>>& list, const BuildingEntity* owner) {
    PolyInputCache3D cache;
    std::size_t curved = 0, trimmed = 0, broken = 0;
    for (const auto& face : list) {
        if (!face) continue;
        std::vector<std::vector<Vec3>> loops;
        int outer = -1;
        for (const auto& bound : face->m_Bounds) {
            if (!bound) continue;
            std::vector<Vec3> pts;
            if (!loop(bound->m_Bound, pts)) continue;
            if (bound->m_Orientation && !bound->m_Orientation->m_value) std::reverse(pts.begin(), pts.end());
            if (dynamic_pointer_cast<IfcFaceOuterBound>(bound) && outer < 0)
                outer = static_cast<int>(loops.size());
            loops.push_back(std::move(pts));
        }
        if (loops.empty()) {
            if (!face->m_Bounds.empty()) ++broken;
            continue;
        }
        // The outer boundary first: the one marked so, else the largest.
        if (outer < 0) {
            outer = 0;
            for (std::size_t i = 1; i < loops.size(); ++i)
                if (loop_area(loops[i]) > loop_area(loops[outer])) outer = static_cast<int>(i);
        }
        std::swap(loops[0], loops[static_cast<std::size_t>(outer)]);
        const auto surface_face = dynamic_pointer_cast<IfcFaceSurface>(face);
        mesh::SplinePatch patch;
        const auto spline =
            surface_face ? dynamic_pointer_cast<IfcBSplineSurfaceWithKnots>(surface_face->m_FaceSurface)
                         : nullptr;
        const bool has_patch = spline && spline_patch(*spline, patch);
        if (surface_face && surface_face->m_SameSense && !surface_face->m_SameSense->m_value) {
            // SameSense false: the face looks against its surface. Some exporters wind the
            // boundaries of such faces as the surface's parameters run, which alone would point
            // the face inwards; the surface and the flag say which way it looks.
            Vec3 facing = carve::geom::VECTOR(0, 0, 0);
            if (const auto plane = dynamic_pointer_cast<IfcPlane>(surface_face->m_FaceSurface))
                facing = column(placement(plane->m_Position), 2);
            else if (has_patch)
                facing = mesh::net_normal(patch);
            facing = -facing;
            Vec3 winding = carve::geom::VECTOR(0, 0, 0);
            const std::vector<Vec3>& boundary = loops.front();
            for (std::size_t k = 0; k < boundary.size(); ++k)
                winding += carve::geom::cross(boundary[k] - boundary[0],
                                              boundary[(k + 1) % boundary.size()] - boundary[0]);
            if (carve::geom::dot(facing, winding) < 0)
                for (auto& l : loops) std::reverse(l.begin(), l.end());
        }
        if (surface_face && !dynamic_pointer_cast<IfcPlane>(surface_face->m_FaceSurface)) {
            if (has_patch) {
                // A B-spline face bounded by its whole patch is drawn from the surface; one whose
                // control points lie in a plane is flat and drawn from its boundary like a plane.
                if (!mesh::flat(patch)) {
                    std::vector<mesh::Triangle> tris;
                    if (loops.size() != 1 || !mesh::tessellate(patch, loops.front(), tris)) {
                        ++trimmed;
                        continue;
                    }
                    for (const mesh::Triangle& t : tris)
                        converter_->getSweeper()->createTriangulated3DFace({{t[0], t[1], t[2]}}, face.get(),
                                                                           cache);
                    continue;
                }
            } else if (!planar(loops)) {
                ++curved;  // a face on a curved surface: its boundary alone does not say where it lies
                continue;
            }
        }
        std::size_t corners = 0;
        for (const auto& l : loops) corners += l.size();
        if (corners > large_face) {
            // IFC++'s ear clipping takes time quadratic in the corners: a large face is
            // triangulated here and handed over triangle by triangle.
            std::vector<Vec3> points;
            std::vector<std::vector<int>> rings;
            for (const auto& l : loops) {
                std::vector<int> ring;
                for (const Vec3& p : l) {
                    ring.push_back(static_cast<int>(points.size()));
                    points.push_back(p);
                }
                rings.push_back(std::move(ring));
            }
            std::vector<std::array<int, 3>> tris;
            if (polygon_triangles(points, rings, tris)) {
                for (const auto& t : tris)
                    converter_->getSweeper()->createTriangulated3DFace(
                        {{points[t[0]], points[t[1]], points[t[2]]}}, face.get(), cache);
                continue;
            }
        }
        converter_->getSweeper()->createTriangulated3DFace(loops, face.get(), cache);
    }
    if (curved > 0)
        note(DrawNote::item_skipped, owner,
             std::to_string(curved) + " face(s) on curved surfaces (cylinder, cone, ...) are left out");
    if (trimmed > 0)
        note(DrawNote::item_skipped, owner,
             std::to_string(trimmed) +
                 " face(s) on B-spline surfaces trimmed by curves across them are left out");
    if (broken > 0)
        note(DrawNote::item_skipped, owner, std::to_string(broken) + " face(s) without a usable boundary");
    return shape_of_faces(cache);
}

// ---- Tessellated face sets

// Built here in one pass, not face by face through IFC++: its mesh builder grows its index list
// by one face at a time (quadratic in the faces), and its ear clipping is quadratic in a face's
// corners.
Shape Drawing::face_set(const shared_ptr<IfcTessellatedFaceSet>& set) {
    if (!set->m_Coordinates) throw Skip{"a face set has no coordinates"};
    const auto& list = set->m_Coordinates->m_CoordList;
    std::vector<Vec3> points;
    points.reserve(list.size());
    for (const auto& c : list) {
        if (c.size() != 3 || !c[0] || !c[1] || !c[2])
            throw Skip{"a point of the face set has other than three coordinates"};
        points.push_back(
            carve::geom::VECTOR(c[0]->m_value * length_, c[1]->m_value * length_, c[2]->m_value * length_));
        if (!std::isfinite(points.back().x) || !std::isfinite(points.back().y) ||
            !std::isfinite(points.back().z))
            throw Skip{"a point of the face set is no finite number"};
    }
    if (points.empty()) throw Skip{"a face set holds no points"};
    const std::vector<shared_ptr<IfcPositiveInteger>>* pn = nullptr;
    if (const auto t = dynamic_pointer_cast<IfcTriangulatedFaceSet>(set); t && !t->m_PnIndex.empty())
        pn = &t->m_PnIndex;
    if (const auto p = dynamic_pointer_cast<IfcPolygonalFaceSet>(set); p && !p->m_PnIndex.empty())
        pn = &p->m_PnIndex;
    // An index of the file (1-based, through the point index list where there is one) as a point.
    const auto point_of = [&](const shared_ptr<IfcPositiveInteger>& index, int& out) {
        if (!index) return false;
        long long k = index->m_value;
        if (pn) {
            if (k < 1 || k > static_cast<long long>(pn->size()) || !(*pn)[static_cast<std::size_t>(k - 1)])
                return false;
            k = (*pn)[static_cast<std::size_t>(k - 1)]->m_value;
        }
        if (k < 1 || k > static_cast<long long>(points.size())) return false;
        out = static_cast<int>(k - 1);
        return true;
    };
    std::vector<std::array<int, 3>> triangles;
    std::size_t outside = 0, unmade = 0;
    const auto add_polygon = [&](const std::vector<std::vector<int>>& loops) {
        if (loops.front().size() == 3 && loops.size() == 1) {
            const auto& l = loops.front();
            if (l[0] != l[1] && l[1] != l[2] && l[0] != l[2]) triangles.push_back({l[0], l[1], l[2]});
            return;
        }
        std::vector<std::array<int, 3>> made;
        if (!polygon_triangles(points, loops, made)) {
            ++unmade;
            return;
        }
        for (const auto& t : made)
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) triangles.push_back(t);
    };
    std::vector<std::vector<int>> loops;
    if (const auto t = dynamic_pointer_cast<IfcTriangulatedFaceSet>(set)) {
        triangles.reserve(t->m_CoordIndex.size());
        loops.assign(1, std::vector<int>(3));
        for (const auto& tri : t->m_CoordIndex) {
            if (tri.size() != 3 || !point_of(tri[0], loops[0][0]) || !point_of(tri[1], loops[0][1]) ||
                !point_of(tri[2], loops[0][2])) {
                ++outside;
                continue;
            }
            add_polygon(loops);
        }
    } else if (const auto p = dynamic_pointer_cast<IfcPolygonalFaceSet>(set)) {
        for (const auto& face : p->m_Faces) {
            if (!face) continue;
            loops.clear();
            bool ok = true;
            const auto ring = [&](const std::vector<shared_ptr<IfcPositiveInteger>>& indices) {
                std::vector<int> r;
                for (const auto& i : indices) {
                    int k = 0;
                    if (!point_of(i, k)) return false;
                    if (r.empty() || r.back() != k) r.push_back(k);
                }
                while (r.size() > 1 && r.front() == r.back()) r.pop_back();
                if (r.size() >= 3) loops.push_back(std::move(r));
                return true;
            };
            ok = ring(face->m_CoordIndex);
            if (ok && loops.empty()) continue;  // an outer boundary of no area: nothing to draw
            if (const auto voids = dynamic_pointer_cast<IfcIndexedPolygonalFaceWithVoids>(face))
                for (const auto& inner : voids->m_InnerCoordIndices) ok = ok && ring(inner);
            if (!ok) {
                ++outside;
                continue;
            }
            add_polygon(loops);
        }
    }
    if (outside > 0)
        note(DrawNote::item_skipped, set.get(),
             std::to_string(outside) +
                 " face(s) name points that the face set does not hold (indices from 1 to " +
                 std::to_string(pn ? pn->size() : points.size()) + ") and are left out");
    if (unmade > 0)
        note(DrawNote::item_skipped, set.get(),
             std::to_string(unmade) + " face(s) whose boundaries cross are left out");
    Shape out;
    if (triangles.empty()) return out;
    if (triangles.size() > largest_face_set_mesh) {
        out.soup = soup_of(points, triangles);
        return out;
    }
    MeshPtr m = mesh::from_triangles(points, triangles);
    if (!m) throw Skip{"its faces do not make a mesh"};
    if (!mesh::closed(*m)) {
        // A closed set some of whose faces are wound the wrong way: turned to look out, as a B-rep.
        carve::input::PolyhedronData data;
        data.points = points;
        for (const auto& t : triangles) data.addFace(t[0], t[1], t[2]);
        if (mesh::orient_faces(data)) {
            std::vector<std::array<int, 3>> turned;
            for (std::size_t at = 0; at + 3 < data.faceIndices.size(); at += 4)
                turned.push_back(
                    {data.faceIndices[at + 1], data.faceIndices[at + 2], data.faceIndices[at + 3]});
            if (const MeshPtr closed = mesh::from_triangles(points, turned); closed && mesh::closed(*closed))
                m = closed;
        }
    }
    out.add(m);
    return out;
}

// ---- Sweeps along a curve on a surface

Shape Drawing::surface_sweep(const shared_ptr<IfcSurfaceCurveSweptAreaSolid>& s) {
    auto area = s->m_SweptArea;
    const auto plane = dynamic_pointer_cast<IfcPlane>(s->m_ReferenceSurface);
    if (!area || !s->m_Directrix) throw Skip{"a swept solid lacks its profile or its path"};
    if (!plane) {
        // Only planes are handled here; IFC++ sweeps along other surfaces as well as it can.
        auto data = std::make_shared<ItemShapeData>();
        converter_->getSolidConverter()->convertIfcSolidModel(s, data);
        Shape out;
        out.take(*data);
        return out;
    }
    const auto profile = converter_->getProfileCache()->getProfileConverter(area);
    if (!profile || profile->getCoordinates().empty()) throw Skip{"a swept solid has no profile"};
    std::vector<std::vector<carve::geom2d::P2>> loops;
    for (const auto& path : profile->getCoordinates()) {
        std::vector<carve::geom2d::P2> l(path.begin(), path.end());
        while (l.size() > 1 && (l.front() - l.back()).length() <= 1e-9) l.pop_back();
        if (l.size() >= 3) loops.push_back(std::move(l));
    }
    std::vector<Vec3> raw, starts, path;
    converter_->getCurveConverter()->convertIfcCurve(s->m_Directrix, raw, starts);
    for (const Vec3& p : raw)
        if (path.empty() || (path.back() - p).length() > 1e-9) path.push_back(p);
    if (loops.empty() || path.size() < 2) throw Skip{"a swept solid has no profile or no path"};
    // The profile's normal follows the path's tangent and its x axis the surface normal; at each
    // corner the section lies in the plane halfway between the two segments.
    Vec3 normal = column(placement(plane->m_Position), 2);
    if (normal.length() < 1e-12) throw Skip{"a swept solid's surface has no normal"};
    normal.normalize();
    std::vector<Vec3> tangent;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) tangent.push_back((path[i + 1] - path[i]).normalized());
    std::vector<Matrix> sections;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Vec3 t = tangent[std::min(i, tangent.size() - 1)];
        Vec3 x = normal - t * carve::geom::dot(normal, t);
        if (x.length() < 1e-9) throw Skip{"a swept solid's path leaves its surface"};
        x.normalize();
        const Vec3 y = carve::geom::cross(t, x);
        Matrix section = frame_matrix(x, y, t, path[i]);
        if (i > 0 && i + 1 < path.size()) {
            // Project the section of the incoming segment along it onto the mitre plane.
            const Vec3 in = tangent[i - 1];
            Vec3 xin = normal - in * carve::geom::dot(normal, in);
            xin.normalize();
            const Vec3 yin = carve::geom::cross(in, xin);
            const Vec3 mitre = (in + t).normalized();
            const double along = carve::geom::dot(in, mitre);
            if (along < 1e-6) throw Skip{"a swept solid's path turns back on itself"};
            const Vec3 xs = xin - in * (carve::geom::dot(xin, mitre) / along);
            const Vec3 ys = yin - in * (carve::geom::dot(yin, mitre) / along);
            section = frame_matrix(xs, ys, in, path[i]);
        }
        sections.push_back(section);
    }
    MeshPtr solid = mesh::sweep(loops, sections);
    if (!solid) throw Skip{"a swept solid cannot be built"};
    const Matrix position = placement(s->m_Position);
    Shape out;
    out.add(GeomUtils::isMatrixIdentity(position) ? solid : mesh::transformed(*solid, position));
    return out;
}

}  // namespace ifc_sdk::detail
