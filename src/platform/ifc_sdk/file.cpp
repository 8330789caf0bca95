// The file API: reading a STEP file, composing its entities, reading their attributes and the
// drawing pass over its products.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "attribute_values.h"
#include "drawing.h"
#include "ifc_sdk/ifc_sdk.h"
#include "ifcpp_model.h"
#include "kit_runtime.h"
#include "reader_messages.h"
#include "step_prescan.h"
#include "styles.h"

namespace ifc_sdk {

namespace {

// Larger files are refused before they are read into memory.
constexpr std::int64_t max_file_size = std::int64_t(2) << 30;

}  // namespace

using namespace detail;

struct File::Impl {
    std::string content;
    std::string schema;
    shared_ptr<BuildingModel> model;
    std::unordered_set<int> selection;
    StepIndex index;
    std::vector<std::string> problems;

    shared_ptr<BuildingEntity> entity(const File* self, const ObjectId& id) const {
        if (!model || id.file != self || id.handle <= 0 || id.handle > std::numeric_limits<int>::max())
            return nullptr;
        const auto& map = model->getMapIfcEntities();
        const auto it = map.find(static_cast<int>(id.handle));
        return it == map.end() ? nullptr : it->second;
    }
};

File::File() : impl_(std::make_unique<Impl>()) {}
File::~File() {
    // The model's instances refer to each other; IFC++ breaks the inverse links when it clears a
    // model, which its destructor alone does not do.
    if (impl_->model) impl_->model->clearIfcModel();
}

int File::readFile(const std::string& path) {
    if (!isInitialized()) throw Error(eNullPtr);
    impl_->content.clear();
    impl_->schema.clear();
    impl_->model.reset();
    impl_->index = {};
    impl_->problems.clear();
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

    const std::string problem = step_text_problem(content);
    if (!problem.empty()) throw Error(eFileInternalError, describe(eFileInternalError), problem);
    if (const int open = blank_comments(content))
        throw Error(eFileInternalError, describe(eFileInternalError),
                    "line " + std::to_string(open) + ": a comment opens here and is never closed");
    const std::string named = header_schema(content);
    const std::string schema = supported_schema(named);
    if (schema.empty())
        throw Error(eInvalidFileVersion, describe(eInvalidFileVersion),
                    named.empty() ? std::string("the file names no schema") : named);
    impl_->content = std::move(content);
    impl_->schema = schema;
    return eOk;
}

int File::composeEntities() {
    if (impl_->content.empty()) return eNullPtr;
    index_step(impl_->content, impl_->index);
    blank_strays(impl_->content, impl_->index, impl_->problems);
    blank_rings(impl_->content, impl_->index, impl_->problems);
    take_poly_segments(impl_->content, impl_->index);
    auto model = std::make_shared<BuildingModel>();
    {
        FractionMeter meter(L"Loading IFC file");
        ReaderListener listener{&meter, &impl_->index, &impl_->problems, 0};
        ReaderSTEP reader;
        reader.setMessageCallBack(&listener, &on_reader_message);
        model->setMessageCallBack(&meter, &swallow_message);
        try {
            reader.loadModelFromString(impl_->content, model);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (...) {
            impl_->content.clear();
            model->clearIfcModel();
            return eFileInternalError;
        }
        meter.to(1.0);
        model->unsetMessageCallBack();
        if (listener.more > 0) impl_->problems.push_back("and " + std::to_string(listener.more) + " more");
    }
    impl_->content.clear();
    impl_->content.shrink_to_fit();
    if (model->getMapIfcEntities().empty()) {
        model->clearIfcModel();
        impl_->problems.insert(impl_->problems.begin(), "the file holds no instances");
        return eFileInternalError;
    }
    impl_->model = std::move(model);
    return eOk;
}

const std::vector<std::string>& File::readProblems() const {
    return impl_->problems;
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
    return text_value(attribute_value(impl_->entity(this, id), attribute), out);
}

bool File::enumeration(const ObjectId& id, std::string_view attribute, std::string& out) const {
    const auto value = attribute_value(impl_->entity(this, id), attribute);
    if (!value || dynamic_pointer_cast<BuildingEntity>(value) ||
        dynamic_pointer_cast<AttributeObjectVector>(value))
        return false;
    std::stringstream step;
    value->getStepParameter(step, false);
    std::string text = step.str();
    if (text.size() < 3 || text.front() != '.' || text.back() != '.') return false;
    out = text.substr(1, text.size() - 2);
    return true;
}

bool File::integer(const ObjectId& id, std::string_view attribute, long long& out) const {
    return integer_value(attribute_value(impl_->entity(this, id), attribute), out);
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

bool File::reference(const ObjectId& id, std::string_view attribute, ObjectId& out) const {
    const auto entity =
        dynamic_pointer_cast<BuildingEntity>(attribute_value(impl_->entity(this, id), attribute));
    if (!entity) return false;
    out = this->id(entity->m_entity_id);
    return true;
}

bool File::isKindOf(const ObjectId& id, std::string_view type) const {
    const auto e = impl_->entity(this, id);
    if (!e) return false;
    if (type == "IfcWindow") return dynamic_pointer_cast<IfcWindow>(e) != nullptr;
    if (type == "IfcDoor") return dynamic_pointer_cast<IfcDoor>(e) != nullptr;
    if (type == "IfcPlate") return dynamic_pointer_cast<IfcPlate>(e) != nullptr;
    if (type == "IfcCurtainWall") return dynamic_pointer_cast<IfcCurtainWall>(e) != nullptr;
    if (type == "IfcElement") return dynamic_pointer_cast<IfcElement>(e) != nullptr;
    if (type == "IfcProduct") return dynamic_pointer_cast<IfcProduct>(e) != nullptr;
    return e->className() == type;
}

std::vector<std::string> File::materialNames(const ObjectId& product) const {
    std::vector<std::string> names;
    const auto object = dynamic_pointer_cast<IfcObject>(impl_->entity(this, product));
    if (!object) return names;
    for (const auto& m : product_materials(*object)) names.push_back(label(m->m_Name));
    return names;
}

int File::line(const ObjectId& id) const {
    if (id.file != this || id.handle <= 0 || id.handle > std::numeric_limits<int>::max()) return 0;
    const auto it = impl_->index.line.find(static_cast<int>(id.handle));
    return it == impl_->index.line.end() ? 0 : it->second;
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
    std::vector<shared_ptr<IfcProduct>> products;
    for (const auto& [handle, e] : impl_->model->getMapIfcEntities())
        if (auto p = dynamic_pointer_cast<IfcProduct>(e);
            p && p->m_Representation && !excluded_from_drawing(p))
            products.push_back(std::move(p));

    Drawing drawing(*this, *impl_->model, impl_->selection, impl_->index, sink);
    ProgressMeter* meter = runtime().services ? runtime().services->progressMeter() : nullptr;
    if (meter) {
        meter->start(L"Vectorizing");
        meter->setLimit(static_cast<int>(products.size()));
    }
    for (const auto& product : products) {
        if (meter) meter->step();
        try {
            drawing.product(product);
        } catch (const OutOfMemoryException&) {
            throw std::bad_alloc();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            sink.note(
                DrawNote{DrawNote::item_skipped, id(product->m_entity_id), {}, "it cannot be converted"});
        }
    }
    if (meter) meter->stop();
}

}  // namespace ifc_sdk
