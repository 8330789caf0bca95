// The kit over IFC++ and Carve. Every IFC++ header is included here and nowhere else: they
// take long to compile.

#include "ifc_sdk/ifc_sdk.h"

#include <fcntl.h>
#include <ifcpp/IFC4/include/IfcAxis2Placement3D.h>
#include <ifcpp/IFC4/include/IfcCartesianPoint.h>
#include <ifcpp/IFC4/include/IfcDimensionCount.h>
#include <ifcpp/IFC4/include/IfcDirection.h>
#include <ifcpp/IFC4/include/IfcElement.h>
#include <ifcpp/IFC4/include/IfcExtrudedAreaSolid.h>
#include <ifcpp/IFC4/include/IfcFeatureElementSubtraction.h>
#include <ifcpp/IFC4/include/IfcGeometricProjectionEnum.h>
#include <ifcpp/IFC4/include/IfcGeometricRepresentationContext.h>
#include <ifcpp/IFC4/include/IfcGeometricRepresentationSubContext.h>
#include <ifcpp/IFC4/include/IfcGloballyUniqueId.h>
#include <ifcpp/IFC4/include/IfcIdentifier.h>
#include <ifcpp/IFC4/include/IfcLabel.h>
#include <ifcpp/IFC4/include/IfcLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcLocalPlacement.h>
#include <ifcpp/IFC4/include/IfcPositiveLengthMeasure.h>
#include <ifcpp/IFC4/include/IfcProduct.h>
#include <ifcpp/IFC4/include/IfcProductDefinitionShape.h>
#include <ifcpp/IFC4/include/IfcProfileTypeEnum.h>
#include <ifcpp/IFC4/include/IfcProject.h>
#include <ifcpp/IFC4/include/IfcReal.h>
#include <ifcpp/IFC4/include/IfcRectangleProfileDef.h>
#include <ifcpp/IFC4/include/IfcRelVoidsElement.h>
#include <ifcpp/IFC4/include/IfcRepresentation.h>
#include <ifcpp/IFC4/include/IfcSIPrefix.h>
#include <ifcpp/IFC4/include/IfcSIUnit.h>
#include <ifcpp/IFC4/include/IfcSIUnitName.h>
#include <ifcpp/IFC4/include/IfcShapeRepresentation.h>
#include <ifcpp/IFC4/include/IfcText.h>
#include <ifcpp/IFC4/include/IfcUnitAssignment.h>
#include <ifcpp/IFC4/include/IfcUnitEnum.h>
#include <ifcpp/IFC4/include/IfcWall.h>
#include <ifcpp/IFC4/include/IfcWallTypeEnum.h>
#include <ifcpp/geometry/Carve/GeometryInputData.h>
#include <ifcpp/geometry/Carve/RepresentationConverter.h>
#include <ifcpp/model/AttributeObject.h>
#include <ifcpp/model/BuildingException.h>
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/model/UnitConverter.h>
#include <ifcpp/reader/ReaderSTEP.h>
#include <ifcpp/writer/WriterSTEP.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <carve/triangulator.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <unordered_set>

namespace ifc_sdk {

namespace {

// Larger files are refused before they are read into memory.
constexpr std::int64_t max_file_size = std::int64_t(2) << 30;

struct Runtime {
    HostServices* services = nullptr;
    std::vector<std::string> registered;
    std::vector<std::string> initialised;
    AssertHandler assert_handler = nullptr;
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string to_utf8(const std::wstring& w) {
    std::string out;
    out.reserve(w.size());
    for (wchar_t c : w)
        append_utf8(out, static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c)));
    return out;
}

namespace {

std::wstring from_ascii(std::string_view s) {
    return std::wstring(s.begin(), s.end());
}

// The schema of a STEP header: the first name inside FILE_SCHEMA, upper case; empty when the
// header names none.
std::string header_schema(const std::string& content) {
    const std::size_t data = content.find("DATA;");
    const std::size_t at = content.find("FILE_SCHEMA");
    if (at == std::string::npos || (data != std::string::npos && at > data)) return {};
    const std::size_t open = content.find('\'', at);
    if (open == std::string::npos) return {};
    const std::size_t close = content.find('\'', open + 1);
    if (close == std::string::npos || close - open > 64) return {};
    return upper(std::string_view(content).substr(open + 1, close - open - 1));
}

// The schemas the kit reads; the name the file is known by afterwards.
std::string supported_schema(const std::string& name) {
    if (name == "IFC2X3" || name == "IFC2X3_TC1") return "IFC2X3";
    if (name == "IFC4" || name == "IFC4ADD1" || name == "IFC4ADD2" || name == "IFC4ADD2_TC1") return "IFC4";
    return {};
}

bool complete_step_text(const std::string& content) {
    std::size_t begin = 0;
    while (begin < content.size() && std::isspace(static_cast<unsigned char>(content[begin]))) ++begin;
    if (content.compare(begin, 13, "ISO-10303-21;") != 0) return false;
    std::size_t end = content.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(content[end - 1]))) --end;
    static constexpr std::string_view tail = "END-ISO-10303-21;";
    return end - begin >= tail.size() && content.compare(end - tail.size(), tail.size(), tail) == 0 &&
           content.find("DATA;") != std::string::npos;
}

// A text value of an attribute: the IFC string types hold their text in m_value.
bool text_value(const shared_ptr<BuildingObject>& value, std::string& out) {
    if (!value) return false;
    if (auto v = dynamic_pointer_cast<IfcLabel>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcText>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcIdentifier>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcGloballyUniqueId>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<StringAttribute>(value)) return out = to_utf8(v->m_value), true;
    return false;
}

// IFC++ keeps inverse attributes under their name with "_inverse" appended.
bool attribute_matches(std::string_view stored, std::string_view wanted) {
    static constexpr std::string_view inverse = "_inverse";
    if (same_name(stored, wanted)) return true;
    return stored.size() == wanted.size() + inverse.size() &&
           same_name(stored.substr(0, wanted.size()), wanted) && stored.substr(wanted.size()) == inverse;
}

// Steps a meter along a fraction in hundredths.
class FractionMeter {
public:
    explicit FractionMeter(const wchar_t* text)
        : meter_(runtime().services ? runtime().services->progressMeter() : nullptr) {
        if (!meter_) return;
        meter_->start(text);
        meter_->setLimit(100);
    }
    ~FractionMeter() {
        if (meter_) meter_->stop();
    }
    FractionMeter(const FractionMeter&) = delete;
    FractionMeter& operator=(const FractionMeter&) = delete;
    void to(double fraction) {
        if (!meter_) return;
        const int target = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        while (done_ < target) {
            meter_->step();
            ++done_;
        }
    }

private:
    ProgressMeter* meter_;
    int done_ = 0;
};

void on_reader_message(void* target, shared_ptr<StatusCallback::Message> m) {
    if (m && m->m_message_type == StatusCallback::MESSAGE_TYPE_PROGRESS_VALUE && m->m_progress_value >= 0)
        static_cast<FractionMeter*>(target)->to(m->m_progress_value);
}

void swallow_message(void*, shared_ptr<StatusCallback::Message>) {}

bool excluded_from_drawing(const shared_ptr<IfcProduct>& product) {
    // A space's body is the air of a room and virtual elements have no matter; openings are
    // already cut from the elements they void.
    if (dynamic_pointer_cast<IfcFeatureElementSubtraction>(product)) return true;
    const std::string_view type = product->className();
    return type == "IfcSpace" || type == "IfcOpeningElement" || type == "IfcOpeningStandardCase" ||
           type == "IfcVirtualElement";
}

// IFC++ dereferences an opening's placement without looking; such an element keeps its body whole.
bool openings_usable(const shared_ptr<IfcElement>& element) {
    for (const auto& weak : element->m_HasOpenings_inverse) {
        const shared_ptr<IfcRelVoidsElement> rel = weak.lock();
        if (!rel || !rel->m_RelatedOpeningElement) continue;
        const auto& opening = rel->m_RelatedOpeningElement;
        if (opening->m_Representation && !opening->m_ObjectPlacement) return false;
    }
    return true;
}

class FaceEmitter {
public:
    FaceEmitter(DrawSink& sink, const carve::math::Matrix& transform, double to_millimetres)
        : sink_(sink), transform_(transform), scale_(to_millimetres) {}

    void meshset(const shared_ptr<carve::mesh::MeshSet<3>>& set) {
        if (!set) return;
        for (const auto* mesh : set->meshes)
            for (const auto* face : mesh->faces) emit(face);
    }

private:
    void emit(const carve::mesh::Face<3>* face) {
        points_.clear();
        projected_.clear();
        const auto* edge = face->edge;
        if (!edge) return;
        std::size_t guard = face->nVertices();
        do {
            const carve::geom::vector<3>& local = edge->vert->v;
            const carve::geom::vector<3> p = transform_ * local;
            points_.push_back({p.x * scale_, p.y * scale_, p.z * scale_});
            if (face->project) projected_.push_back(face->project(local));
            edge = edge->next;
        } while (edge && edge != face->edge && --guard > 0);
        if (points_.size() < 3) return;
        if (points_.size() == 3) {
            sink_.polygon(3, points_.data(), nullptr);
            return;
        }
        // Faces of four and more corners reach the sink as triangles.
        triangles_.clear();
        if (projected_.size() == points_.size()) {
            try {
                carve::triangulate::triangulate(projected_, triangles_);
            } catch (...) {
                triangles_.clear();
            }
        }
        if (triangles_.empty())
            for (unsigned i = 1; i + 1 < points_.size(); ++i) triangles_.emplace_back(0u, i, i + 1);
        for (const auto& t : triangles_) {
            if (t.a >= points_.size() || t.b >= points_.size() || t.c >= points_.size()) continue;
            const Point3d tri[3] = {points_[t.a], points_[t.b], points_[t.c]};
            sink_.polygon(3, tri, nullptr);
        }
    }

    DrawSink& sink_;
    const carve::math::Matrix& transform_;
    double scale_;
    std::vector<Point3d> points_;
    std::vector<carve::geom2d::P2> projected_;
    std::vector<carve::triangulate::tri_idx> triangles_;
};

}  // namespace

std::string describe(int code) {
    switch (code) {
        case eOk:
            return "No error";
        case eInvalidFileVersion:
            return "Invalid file version";
        case eCantOpenFile:
            return "Can't open file";
        case eFileInternalError:
            return "File internal error";
        case eNotThatKindOfClass:
            return "Not that kind of class";
        case eNullPtr:
            return "Null Ptr";
        case eFileTooLarge:
            return "File too large";
        case eContextSelectionFailed:
            return "Setting IfcGeometricRepresentationContext failed";
        default:
            return "Unknown error";
    }
}

Error::Error(int code) : code_(code), description_(describe(code)) {}
Error::Error(int code, std::string description) : code_(code), description_(std::move(description)) {}

void registerStaticModules(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (std::find(runtime().registered.begin(), runtime().registered.end(), n) ==
            runtime().registered.end())
            runtime().registered.push_back(n);
}

bool initModule(const std::string& name) {
    Runtime& r = runtime();
    // The kit's own database and graphics modules are always there; other modules only when
    // the program registered them (there is no bitmap device module on this machine).
    const bool own = name == "TD_DbRoot.so" || name == "TD_Gs.so";
    if (!own && std::find(r.registered.begin(), r.registered.end(), name) == r.registered.end()) return false;
    if (std::find(r.initialised.begin(), r.initialised.end(), name) == r.initialised.end())
        r.initialised.push_back(name);
    return true;
}

void uninitModule(const std::string& name) {
    auto& list = runtime().initialised;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

void initialize(HostServices& services) {
    runtime().services = &services;
}

void uninitialize() {
    runtime().services = nullptr;
    runtime().initialised.clear();
}

bool isInitialized() {
    return runtime().services != nullptr;
}

void setAssertHandler(AssertHandler handler) {
    runtime().assert_handler = handler;
}

const std::uint32_t* whiteBackgroundPalette() {
    static const std::vector<std::uint32_t> palette = [] {
        std::vector<std::uint32_t> p(256);
        for (std::uint32_t i = 0; i < 256; ++i) p[i] = i == 7 ? 0x000000u : (i * 0x010101u);
        return p;
    }();
    return palette.data();
}

struct File::Impl {
    std::string content;
    std::string schema;
    shared_ptr<BuildingModel> model;
    std::unordered_set<int> selection;

    shared_ptr<BuildingEntity> entity(const File* self, const ObjectId& id) const {
        if (!model || id.file != self || id.handle <= 0 || id.handle > std::numeric_limits<int>::max())
            return nullptr;
        const auto& map = model->getMapIfcEntities();
        const auto it = map.find(static_cast<int>(id.handle));
        return it == map.end() ? nullptr : it->second;
    }
};

File::File() : impl_(std::make_unique<Impl>()) {}
File::~File() = default;

int File::readFile(const std::string& path) {
    if (!isInitialized()) throw Error(eNullPtr);
    impl_->content.clear();
    impl_->schema.clear();
    impl_->model.reset();
    const std::string resolved = runtime().services->findFile(path);
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return eCantOpenFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return eCantOpenFile;
    }
    if (st.st_size > max_file_size) {
        ::close(fd);
        throw Error(eFileTooLarge);
    }
    std::string content;
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != content.size()) return eCantOpenFile;

    if (!complete_step_text(content)) throw Error(eFileInternalError);
    const std::string schema = supported_schema(header_schema(content));
    if (schema.empty()) throw Error(eInvalidFileVersion);
    impl_->content = std::move(content);
    impl_->schema = schema;
    return eOk;
}

int File::composeEntities() {
    if (impl_->content.empty()) return eNullPtr;
    auto model = std::make_shared<BuildingModel>();
    {
        FractionMeter meter(L"Loading IFC file");
        ReaderSTEP reader;
        reader.setMessageCallBack(&meter, &on_reader_message);
        model->setMessageCallBack(&meter, &swallow_message);
        try {
            reader.loadModelFromString(impl_->content, model);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (...) {
            impl_->content.clear();
            return eFileInternalError;
        }
        meter.to(1.0);
        model->unsetMessageCallBack();
    }
    impl_->content.clear();
    impl_->content.shrink_to_fit();
    if (model->getMapIfcEntities().empty()) return eFileInternalError;
    impl_->model = std::move(model);
    return eOk;
}

std::string File::schema() const {
    return impl_->schema;
}

std::optional<std::vector<ObjectId>> File::extent(std::string_view typeName) const {
    if (!impl_->model) return std::nullopt;
    std::vector<ObjectId> out;
    for (const auto& [handle, e] : impl_->model->getMapIfcEntities())
        if (e && std::string_view(e->className()) == typeName) out.push_back(id(handle));
    return out;
}

bool File::exists(const ObjectId& id) const {
    return impl_->entity(this, id) != nullptr;
}

std::string File::typeName(const ObjectId& id) const {
    const auto e = impl_->entity(this, id);
    return e ? std::string(e->className()) : std::string();
}

bool File::text(const ObjectId& id, std::string_view attribute, std::string& out) const {
    const auto e = impl_->entity(this, id);
    if (!e) return false;
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e->getAttributes(attributes);
    for (const auto& [name, value] : attributes)
        if (same_name(name, attribute)) return text_value(value, out);
    return false;
}

bool File::idList(const ObjectId& id, std::string_view attribute, std::vector<ObjectId>& out) const {
    const auto e = impl_->entity(this, id);
    if (!e) return false;
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e->getAttributes(attributes);
    e->getAttributesInverse(attributes);
    for (const auto& [name, value] : attributes) {
        if (!attribute_matches(name, attribute)) continue;
        const auto list = dynamic_pointer_cast<AttributeObjectVector>(value);
        if (!list) return false;
        out.clear();
        for (const auto& item : list->m_vec)
            if (const auto entity = dynamic_pointer_cast<BuildingEntity>(item))
                out.push_back(this->id(entity->m_entity_id));
        return true;
    }
    return false;
}

int File::setContextSelection(const std::vector<ObjectId>& contexts) {
    std::unordered_set<int> selection;
    for (const ObjectId& c : contexts) {
        if (!dynamic_pointer_cast<IfcGeometricRepresentationContext>(impl_->entity(this, c))) return 1;
        selection.insert(static_cast<int>(c.handle));
    }
    impl_->selection = std::move(selection);
    return 0;
}

void File::vectorize(DrawSink& sink) const {
    sink.beginUpdate();
    if (!impl_->model) return;
    shared_ptr<BuildingModel> model = impl_->model;
    shared_ptr<UnitConverter> units = model->getUnitConverter();
    const double to_metres = units ? units->getLengthInMeterFactor() : 1.0;
    carve::setEpsilon(1.5e-05 * to_metres);
    auto settings = std::make_shared<GeometrySettings>();
    settings->resetNumVerticesPerCircle();
    auto converter = std::make_shared<RepresentationConverter>(settings, units);
    converter->setMessageCallBack(converter.get(), &swallow_message);

    std::vector<shared_ptr<IfcProduct>> products;
    for (const auto& [handle, e] : model->getMapIfcEntities())
        if (auto p = dynamic_pointer_cast<IfcProduct>(e);
            p && p->m_Representation && !excluded_from_drawing(p))
            products.push_back(std::move(p));

    ProgressMeter* meter = runtime().services ? runtime().services->progressMeter() : nullptr;
    if (meter) {
        meter->start(L"Vectorizing");
        meter->setLimit(static_cast<int>(products.size()));
    }
    for (const auto& product : products) {
        if (meter) meter->step();
        // Geometry of the selected contexts only.
        std::vector<std::pair<int, shared_ptr<RepresentationData>>> drawn;
        auto shape = std::make_shared<ProductShapeData>(product->m_entity_id);
        shape->m_ifc_object_definition = product;
        for (const auto& representation : product->m_Representation->m_Representations) {
            if (!representation || !representation->m_ContextOfItems) continue;
            if (!impl_->selection.count(representation->m_ContextOfItems->m_entity_id)) continue;
            auto data = std::make_shared<RepresentationData>();
            try {
                converter->convertIfcRepresentation(representation, data);
            } catch (const OutOfMemoryException&) {
                throw std::bad_alloc();
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                // An item the kit cannot build is left out, as the other items of the product are kept.
            }
            data->m_parent_product = shape;
            shape->m_vec_representations.push_back(data);
            drawn.emplace_back(representation->m_entity_id, data);
        }
        if (drawn.empty()) continue;
        try {
            if (product->m_ObjectPlacement) {
                std::unordered_set<IfcObjectPlacement*> applied;
                converter->getPlacementConverter()->convertIfcObjectPlacement(product->m_ObjectPlacement,
                                                                              shape, applied, false);
            }
            if (const auto element = dynamic_pointer_cast<IfcElement>(product);
                element && openings_usable(element))
                converter->subtractOpenings(element, shape);
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // A placement or cut that fails leaves the product where its items are.
        }
        const carve::math::Matrix transform = shape->getTransform();
        FaceEmitter faces(sink, transform, 1000.0);
        sink.beginDrawable(id(product->m_entity_id));
        for (const auto& [representation, data] : drawn) {
            sink.beginDrawable(id(representation));
            for (const auto& item : data->m_vec_item_data) {
                if (!item) continue;
                for (const auto& set : item->m_meshsets) faces.meshset(set);
                for (const auto& set : item->m_meshsets_open) faces.meshset(set);
            }
            sink.endDrawable(id(representation));
        }
        sink.endDrawable(id(product->m_entity_id));
    }
    if (meter) meter->stop();
    converter->clearCache();
}

// ---- Writing -------------------------------------------------------------------------------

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
