#include "render_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "scene_impl.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/threads.h"
#include "worker_pool.h"

namespace {

// The shaders reachable from a material's shaders through links and shader parameters, each with
// the first object (in scene order) and material that reach it.
void reach(vornShader* shader, vornObject* object, vornMaterial* material,
           std::unordered_map<const vornShader*, std::pair<vornObject*, vornMaterial*>>& users, int depth) {
    if (!shader || depth > 64 || !users.emplace(shader, std::make_pair(object, material)).second) return;
    vorn::core::ShaderNode* node = vorn::core::node_of(shader);
    if (!node) return;
    for (const auto& slot : node->slots) {
        reach(slot.sub, object, material, users, depth + 1);
        reach(slot.sub_const, object, material, users, depth + 1);
        if (slot.offset >= 0 && vorn_type_is_shader(slot.type) && !(slot.type & VORN_TYPE_ARRAY)) {
            vornShader* linked = nullptr;
            std::memcpy(&linked, reinterpret_cast<const char*>(shader) + slot.offset, sizeof linked);
            if (vorn_is_shader(linked)) reach(linked, object, material, users, depth + 1);
        }
    }
}

std::unordered_map<const vornShader*, std::pair<vornObject*, vornMaterial*>> shader_users(vornScene* scene) {
    std::unordered_map<const vornShader*, std::pair<vornObject*, vornMaterial*>> users;
    for (int i = 0, n = vorn_object_count(scene); i < n; ++i) {
        vornObject* object = vorn_object_get(scene, i);
        if (!object) continue;
        for (int m = 0; m < std::max(1, object->material_count); ++m) {
            vornMaterial* material =
                object->materials && m < object->material_count ? object->materials[m] : object->material;
            if (!material) continue;
            for (vornShader* shader : material->shaders) reach(shader, object, material, users, 0);
        }
    }
    return users;
}

}  // namespace

vornRender::~vornRender() = default;
void vornRender::reserved5() {}
void vornRender::reserved9() {}
void vornRender::reserved15() {}

namespace vorn::core {

RenderObject::RenderObject(vornCore* core) : core_(core) {
    scene_ = create_scene(this);
    builder_ = std::make_unique<SceneBuilder>(scene_);
}

RenderObject::~RenderObject() {
    if (!exited_) exit(VORN_EXIT_ALL);
    builder_.reset();
    destroy_scene(scene_);
    if (own_log_) vorn_log_file_set(nullptr);
}

bool RenderObject::init(int, const char* banner) {
    if (banner && std::strcmp(banner, VORN_BUILD_BANNER) != 0) {
        last_error_ = "Incorrect vornrender version";
        return false;
    }
    initialized_ = true;
    exited_ = false;
    last_error_.clear();
    scene_->options.render_settings_enabled = 1;
    return true;
}

vornOptions*& RenderObject::render_settings() {
    settings_ = &scene_->options;
    return settings_;
}

void RenderObject::log_file_set(const char* path) {
    own_log_ = vorn_log_file_set(path) && path;
    if (path && !own_log_) vorn_warning("Could not open the log file \"%s\"\n", path);
}

bool RenderObject::set_scene_output(int mode, const char* path, bool no_file) {
    if (mode != VORN_SCENE_OUTPUT_TEXT) {
        last_error_ = "Unknown scene output mode";
        return false;
    }
    commit_copy();
    builder_->set_copy(nullptr);
    copy_.reset();
    if (no_file || !path || !*path) return true;
    // Fail now, not after a whole scene, when the file cannot be made there.
    std::string dir = path;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        last_error_ = std::string("Cannot write the scene text \"") + path + "\": " + std::strerror(errno);
        vorn_error("%s\n", last_error_.c_str());
        return false;
    }
    copy_ = std::make_unique<SceneTextWriter>();
    copy_path_ = path;
    copy_pending_ = true;
    copy_->on_end([this] { commit_copy(); });
    builder_->set_copy(copy_.get());
    return true;
}

void RenderObject::commit_copy() {
    if (!copy_ || !copy_pending_) return;
    copy_pending_ = false;
    std::string error;
    if (!write_file_atomically(copy_path_, copy_->contents(), error))
        vorn_error("Could not write the scene text \"%s\": %s\n", copy_path_.c_str(), error.c_str());
}

namespace {
// The largest scene file read (text or binary): far beyond any real scene.
constexpr uint64_t kMaxSceneFileSize = uint64_t{1} << 32;
}  // namespace

bool RenderObject::parse(const char* path, int, bool binary, const char* password) {
    last_error_node_.clear();
    last_error_.clear();
    if (!path) {
        last_error_ = "No scene file";
        return false;
    }
    // An entry of the scene's package comes first; otherwise the file.
    std::string text;
    if (!archive_read(scene_, path, text)) {
        // Only a regular file of a size a scene can have: a device or a FIFO would never end.
        struct stat st {};
        if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
            last_error_ = std::string("Cannot open \"") + path + "\": not a regular file";
            vorn_error("%s\n", last_error_.c_str());
            return false;
        }
        if (::stat(path, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxSceneFileSize) {
            last_error_ = std::string(path) + ": file too large";
            vorn_error("%s\n", last_error_.c_str());
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            last_error_ = std::string("Cannot open \"") + path + "\"";
            return false;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::string error;
    if (is_binary_scene(text)) {
        std::string decoded;
        if (!decode_binary_scene(text, password, decoded, error)) {
            // The password text is what callers compare with; the file goes into the message.
            last_error_ = error;
            vorn_error("%s: %s\n", path, error.c_str());
            return false;
        }
        text.swap(decoded);
    } else if (binary) {
        last_error_ = std::string(path) + ": not a binary scene file";
        return false;
    }
    bool unknown = false;
    builder_->set_reading_file(true);
    const bool ok = read_scene_text(text, *builder_, error, unknown, path);
    builder_->set_reading_file(false);
    if (unknown) last_error_node_ = "Unknown Node type";
    if (!ok) {
        last_error_ = std::string(path) + ": " + error;
        vorn_error("%s\n", last_error_.c_str());
        return false;
    }
    return true;
}

bool RenderObject::setup(int frame) {
    if (!initialized_) {
        last_error_ = "The render object is not initialised";
        return false;
    }
    vorn_mode_set(scene_, "Setup");
    // The workers start while the scene is set up.
    vorn::core::warm_workers(static_cast<unsigned>(vorn_thread_count(scene_)));
    vornScene_impl& impl = *scene_->impl;
    vorn_stop_clear(scene_);
    vorn_progress_set(scene_, 0.0f);
    bool reset_only = frame == VORN_SETUP_RESET_RENDER && impl.set_up;
    // A restart of the rendering still follows objects that were hidden, deleted, shown again
    // or given a new mesh since the last set-up.
    if (impl.accel && impl.visibility_signature != impl.current_visibility_signature())
        impl.geometry_changed = true;
    if (reset_only && impl.geometry_changed) reset_only = false;
    if (!reset_only) {
        vorn_finalize_import(scene_, true);
        vorn_options_update(&scene_->options);
        if (!impl.accel || impl.geometry_changed || frame == VORN_SETUP_RESET_TRANSFORM || frame < 0) {
            // Geometry shaders make their objects before the structure is built.
            vorn::core::run_geometry_shaders(scene_, nullptr);
            std::string error;
            if (!build_accel(scene_, error)) {
                last_error_ = error;
                vorn_error("%s\n", error.c_str());
                return false;
            }
            impl.geometry_changed = false;
            impl.visibility_signature = impl.current_visibility_signature();
            impl.box_any = vorn::core::scene_box(scene_, impl.box_lo, impl.box_hi);
            impl.box_cached = true;
        }
        // A shader that a material reaches through its links gets the first object (and
        // material) that uses it, so that its set-up and the link check can name them.
        const auto users = shader_users(scene_);
        {
            std::unordered_map<const vornShader*, const vornMaterial*> material_of;
            for (const auto& [shader, user] : users) material_of.emplace(shader, user.second);
            warn_unfitting_links(scene_, material_of);
        }
        collect_emitters(scene_);
        if (!start_output_drivers(scene_)) {
            last_error_ = "An output driver failed to start";
            return false;
        }
        // Every shader starts its rendering with a ray of the scene.
        vornRay* ray = vorn_get_primary_ray(scene_, 1, VORN_RAY_DIFFUSE);
        if (ray) {
            // By index: an update may define shaders (they join the end of the list).
            for (size_t i = 0; i < impl.shaders.size(); ++i) {
                vorn::core::ShaderNode* node = impl.shaders[i].get();
                if (node->initialized) {
                    node->shader->exit(ray);
                    node->initialized = false;
                }
                if (node->replaced) continue;
                // The installer sees the instance once its values are written, before init. An
                // update that answers the id of a shader it defined in the instance's place makes
                // every reference to the instance reach that shader instead.
                if (node->installer) {
                    const int replacement = node->installer->update(*scene_, node->shader);
                    vornShader* fresh = replacement ? vorn_shader_from_id(scene_, replacement) : nullptr;
                    if (fresh && fresh != node->shader) {
                        vorn::core::replace_shader_references(scene_, node->shader, fresh);
                        node->replaced = true;
                        continue;  // nothing reaches the old instance any more
                    }
                }
                const auto user = users.find(node->shader);
                ray->hit_object = user != users.end() ? user->second.first : nullptr;
                ray->hit_material = user != users.end() ? user->second.second : nullptr;
                vorn_call_init_shader(ray, node->shader);
                ray->hit_object = nullptr;
                ray->hit_material = nullptr;
                ray->release_scratch();
            }
            vorn_release_primary_ray(scene_, ray);
        }
        build_environment_light(scene_);
        if (!scene_->illum) {
            scene_->illum = impl.core_module.get();
            scene_->illum->init(*scene_);
        }
    }
    // Every set-up, a restart too: a material's transmission may have been edited since.
    vorn::core::note_accel_opacity(scene_);
    if (!impl.image_sampler) impl.image_sampler = impl.progressive.get();
    if (!impl.image_sampler->init(*scene_)) {
        last_error_ = "The image sampler failed to start";
        return false;
    }
    impl.set_up = true;
    set_up_ = true;
    for (auto& c : impl.cameras) c->pub.ready = 1;
    return true;
}

bool RenderObject::render() {
    if (!set_up_) {
        last_error_ = "The scene is not set up";
        return false;
    }
    vorn_mode_set(scene_, "Rendering");
    const bool stopped = scene_->impl->image_sampler->render(*scene_);
    vorn_mode_set(scene_, stopped ? "Rendering stopped" : "Rendering done");
    return !stopped;
}

void RenderObject::finish() {
    vorn_thread_barrier(scene_);
}

void RenderObject::exit(int) {
    finish();
    scene_->options.render_settings_enabled = 0;
    vornScene_impl& impl = *scene_->impl;
    if (impl.image_sampler && set_up_) impl.image_sampler->exit(*scene_);
    if (scene_->illum && scene_->options.module_active) scene_->illum->exit(*scene_);
    stop_output_drivers(scene_);
    vorn_call_exit_shaders(scene_);
    commit_copy();
    impl.set_up = false;
    set_up_ = false;
    exited_ = true;
}

bool RenderObject::load_plugin(const char* file) {
    return vorn_load_shared_library(scene_, file, false);
}

}  // namespace vorn::core

vornCore* vorn_init() {
    static std::atomic<int> serial{0};
    auto* core = new (std::nothrow) vornCore;
    if (core) core->serial = ++serial;
    return core;
}

void vorn_exit(vornCore* core) {
    delete core;
}

vornRender* vorn_get_render(vornCore* core) {
    if (!core) return nullptr;
    return new (std::nothrow) vorn::core::RenderObject(core);
}

void vorn_free_render(vornRender* render) {
    delete render;
}

vornOptions*& vornRender::render_settings() {
    static thread_local vornOptions* settings = nullptr;
    vornScene* s = scene();
    settings = s ? &s->options : nullptr;
    return settings;
}
