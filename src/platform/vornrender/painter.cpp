// The painter factory, painters and their surfaces' layer stacks.

#include "vorn/painter.h"

#include <algorithm>
#include <cstring>

#include "scene_impl.h"
#include "vorn/memory.h"

vornCustomSurface::vornCustomSurface(vorn::SurfaceId id, bool initial_layer) : id_(id) {
    if (initial_layer) layers_.emplace_back();
}

vornCustomSurface::~vornCustomSurface() = default;

vorn::SurfaceId vornCustomSurface::id() const {
    return id_;
}

void vornCustomSurface::set_deleted(bool deleted) {
    std::lock_guard<std::mutex> lock(mutex_);
    deleted_ = deleted;
}

bool vornCustomSurface::deleted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deleted_;
}

unsigned vornCustomSurface::resolution() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolution_;
}

void vornCustomSurface::set_resolution(unsigned resolution) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolution_ = resolution;
}

void vornCustomSurface::reserved6() {}
void vornCustomSurface::reserved7() {}
void vornCustomSurface::reserved8() {}
void vornCustomSurface::reserved9() {}
void vornCustomSurface::reserved10() {}
void vornCustomSurface::reserved11() {}
void vornCustomSurface::reserved12() {}
void vornCustomSurface::reserved13() {}
void vornCustomSurface::reserved14() {}

void vornCustomSurface::add_layer(unsigned position, uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    position = std::min<unsigned>(position, static_cast<unsigned>(layers_.size()));
    vornLayerInfo layer;
    layer.id = id;
    layers_.insert(layers_.begin() + position, layer);
    // The edit layer stays on the layer it was.
    if (layers_.size() > 1 && position <= edit_layer_) ++edit_layer_;
}

void vornCustomSurface::set_layer_deleted(unsigned position, bool deleted) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(position)) {
        ++ignored_;
        return;
    }
    layers_[position].deleted = deleted ? 1 : 0;
}

void vornCustomSurface::set_layer_blend(unsigned position, vorn::ColorBlendMode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(position)) {
        ++ignored_;
        return;
    }
    layers_[position].blend_mode = mode;
}

void vornCustomSurface::set_layer_visible(unsigned position, bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(position)) {
        ++ignored_;
        return;
    }
    layers_[position].visible = visible ? 1 : 0;
}

void vornCustomSurface::set_layer_name(unsigned position, const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(position)) {
        ++ignored_;
        return;
    }
    if (!name) {
        layers_[position].name = nullptr;
        return;
    }
    names_.emplace_back(name);
    layers_[position].name = names_.back().c_str();
}

void vornCustomSurface::set_edit_layer(unsigned position) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(position)) {
        ++ignored_;
        return;
    }
    edit_layer_ = position;
}

void vornCustomSurface::move_layer(unsigned from, unsigned to) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(from) || !valid(to)) {
        ++ignored_;
        return;
    }
    if (from < to)
        std::rotate(layers_.begin() + from, layers_.begin() + from + 1, layers_.begin() + to + 1);
    else if (from > to)
        std::rotate(layers_.begin() + to, layers_.begin() + from, layers_.begin() + from + 1);
}

void vornCustomSurface::set_layer_background(unsigned position, const vornColor_rgba* color) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid(position) || !color) {
        ++ignored_;
        return;
    }
    layers_[position].background = *color;
}

unsigned vornCustomSurface::edit_layer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return edit_layer_;
}

std::vector<vornLayerInfo> vornCustomSurface::layers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return layers_;
}

unsigned vornCustomSurface::ignored_calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignored_;
}

vornPainter::vornPainter(std::string name) : name_(std::move(name)) {}
vornPainter::~vornPainter() = default;

const char* vornPainter::name() const {
    return name_.c_str();
}

unsigned vornPainter::surface_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<unsigned>(surfaces_.size());
}

void vornPainter::reserved3() {}
bool vornPainter::init(vornScene*) {
    return true;
}
void vornPainter::exit(vornScene*) {}
void vornPainter::reserved12() {}
void vornPainter::reserved13() {}
void vornPainter::reserved9() {}
void vornPainter::reserved10() {}

std::vector<vornPainter_surface> vornPainter::surfaces() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<vornPainter_surface> out;
    for (const auto& s : surfaces_) out.push_back({s.second->id(), s.first});
    return out;
}

vorn::SurfaceId vornPainter::create_surface(std::string name, int resolution) {
    std::lock_guard<std::mutex> lock(mutex_);
    const vorn::SurfaceId id = next_id_++;
    auto surface = std::make_unique<vornCustomSurface>(id);
    surface->set_resolution(resolution > 0 ? static_cast<unsigned>(resolution) : 0);
    surfaces_.emplace_back(std::move(name), std::move(surface));
    return id;
}

vornCustomSurface* vornPainter::custom_surface(vorn::SurfaceId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : surfaces_)
        if (s.second->id() == id) return s.second.get();
    return nullptr;
}

bool vornPainter::change_resolution(vornScene* /*scene*/, vorn::SurfaceId id, unsigned resolution) {
    vornCustomSurface* surface = custom_surface(id);
    if (!surface || resolution == 0) return false;
    surface->set_resolution(resolution);
    return true;
}

vornPainter_factory::vornPainter_factory() {
    painters_.emplace("svdag_painter", std::make_unique<vornPainter>("svdag_painter"));
}

vornPainter_factory::~vornPainter_factory() = default;

void vornPainter_factory::reserved1() {}

vornPainter* vornPainter_factory::get_painter(const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = painters_.find(name);
    return it != painters_.end() ? it->second.get() : nullptr;
}

const vornPainter_data* vornPainter_factory::current_data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return has_data_ ? &data_ : nullptr;
}

void vornPainter_factory::set_data(int32_t version, const void* nodes, uint32_t node_count,
                                   const uint32_t* indices, uint32_t index_count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t node_bytes = nodes ? static_cast<size_t>(node_count) * VORN_PAINTER_NODE_BYTES : 0;
    const auto* n = static_cast<const unsigned char*>(nodes);
    nodes_.assign(n, n + node_bytes);
    indices_.assign(indices, indices ? indices + index_count : indices);
    data_.version = version;
    data_.node_count = static_cast<uint32_t>(node_bytes / VORN_PAINTER_NODE_BYTES);
    data_.nodes = nodes_.empty() ? nullptr : nodes_.data();
    data_.index_count = static_cast<uint32_t>(indices_.size());
    data_.indices = indices_.empty() ? nullptr : indices_.data();
    has_data_ = true;
}

void vornPainter_factory::clear_data() {
    std::lock_guard<std::mutex> lock(mutex_);
    has_data_ = false;
    nodes_.clear();
    indices_.clear();
    data_ = vornPainter_data{};
}

vornPainter_factory* vorn_painter_factory(vornScene* scene) {
    if (!scene || !scene->impl) return nullptr;
    vornScene_impl& impl = *scene->impl;
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    if (!impl.painter_factory) impl.painter_factory = std::make_shared<vornPainter_factory>();
    return static_cast<vornPainter_factory*>(impl.painter_factory.get());
}

char* vorn_string_dup(vornScene& scene, const char* s) {
    char* copy = vorn_string_dup(s);
    if (copy) vorn_memory_auto_free(&scene, copy);
    return copy;
}
