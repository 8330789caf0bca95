#include "vorn/node.h"

#include <cstring>

#include "vorn/memory.h"

namespace {
constexpr vornParameter_info kNoParameters[] = {{}};

// Bytes per element of an array parameter kept in an instance; 0 when it has no fixed size.
size_t array_element_bytes(int32_t type) {
    if (!(type & VORN_TYPE_ARRAY)) return 0;
    if (type & VORN_TYPE_SHADER_REF) return sizeof(void*);
    return static_cast<size_t>(vorn_element_size(vorn_type_element(type)));
}

vornArray_storage* array_slot(const vornInstaller* installer, void* instance, int index, int32_t* type) {
    int t = 0, offset = -1;
    if (!installer || !instance || !vorn_parameter_data(installer, index, nullptr, &t, &offset) || offset < 0)
        return nullptr;
    if (!array_element_bytes(t)) return nullptr;
    *type = t;
    return reinterpret_cast<vornArray_storage*>(static_cast<char*>(instance) + offset);
}
}  // namespace

vornNode_type::vornNode_type(const char* name, const vornInstaller* installer)
    : name_(name), installer_(installer) {}

const char* vornNode_type::get_name() const {
    return name_ ? name_ : "";
}

const vornInstaller* vornNode_type::get_installer() const {
    return installer_;
}

const vornParameter_info* vornNode_type::get_parameters() const {
    const vornParameter_info* table = installer_ ? installer_->parameter_info() : nullptr;
    return table ? table : kNoParameters;
}

vornNode::vornNode(const vornNode_type* type, const char* name) : type_(type), name_(name) {}

const vornNode_type* vornNode::get_type() const {
    return type_;
}

const char* vornNode::get_name() const {
    return name_ ? name_ : "";
}

vornNode::~vornNode() = default;
bool vornNode::is_animated() const {
    return false;
}
void vornNode::install(vornScene*, vornGroup_item*, int) {}
vornNode* vornNode::clone() const {
    return nullptr;
}
void vornNode::save(vornScene*, vornScene_api*) const {}
bool vornNode::info(vornRay*, const vornNode_info*, void*) const {
    return false;
}
void vornNode::install_to_group(vornScene*, vornGroup_item* group, int) {
    if (group) ++installs_;
}
void* vornNode::operator new(size_t bytes) {
    void* p = vorn_malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}
void vornNode::operator delete(void* p) {
    vorn_free(p);
}

bool vorn_parameter_array_set(const vornInstaller* installer, void* instance, int index, const void* data,
                              int64_t count) {
    int32_t type = 0;
    vornArray_storage* slot = array_slot(installer, instance, index, &type);
    if (!slot) return false;
    const size_t element = array_element_bytes(type);
    if (!data || count < 0) count = 0;
    if (count > 0 && count == slot->count && slot->data) {
        // Same size: the elements are replaced in place (the source may be these very elements).
        std::memmove(slot->data, data, static_cast<size_t>(count) * element);
        return true;
    }
    void* copy = nullptr;
    if (count > 0) {
        copy = vorn_malloc(static_cast<size_t>(count) * element);
        if (!copy) return false;
        std::memcpy(copy, data, static_cast<size_t>(count) * element);
    }
    // The source may be the instance's own elements: release the old ones only after copying.
    vorn_free(slot->data);
    slot->data = copy;
    slot->count = count;
    return true;
}

void vorn_parameter_arrays_free(const vornInstaller* installer, void* instance) {
    if (!installer) return;
    for (int i = 0; vorn_parameter_record(installer, i); ++i) {
        int32_t type = 0;
        if (vornArray_storage* slot = array_slot(installer, instance, i, &type)) {
            vorn_free(slot->data);
            slot->data = nullptr;
            slot->count = 0;
        }
    }
}

// ---- the painter's node types ----

#include "vorn/painter_nodes.h"

namespace vorn::painter {
namespace {
const vornInstaller* noInstaller() {
    static vornInstaller installer;
    return &installer;
}
}  // namespace
#define VORN_PAINTER_NODE_TYPE(Class, name)                   \
    const vornNode_type* Class::get_type() const {            \
        static const vornNode_type type(name, noInstaller()); \
        return &type;                                         \
    }
VORN_PAINTER_NODE_TYPE(HashDAGNode, "vorn.painter.hash_dag")
VORN_PAINTER_NODE_TYPE(HashTableArrayNode, "vorn.painter.hash_table_array")
VORN_PAINTER_NODE_TYPE(LayerNode, "vorn.painter.layer")
VORN_PAINTER_NODE_TYPE(SVDAGSurfaceNode, SVDAGSurfaceNode::typeName())
VORN_PAINTER_NODE_TYPE(StampNode, "vorn.painter.stamp")
VORN_PAINTER_NODE_TYPE(StrokeNode, "vorn.painter.stroke")
#undef VORN_PAINTER_NODE_TYPE
}  // namespace vorn::painter
