/*
 * Lets the tests check what a save writes, either as recorded calls or as files read back from
 * disk. Recorder takes the place of the scene interface: each begin call stores a statement and
 * opens a block, and the end calls close it, so later statements carry the path of their open
 * blocks. SmallScene starts a session and defines its contents through the same interface in a
 * fixed order: material, quads, cameras, end of scene, then the current camera. Requests that a
 * session queues take effect in run(), so a test calls it before looking at their results.
 */
#pragma once
// Helpers of the scene-file tests: a writer that records statements, a temporary folder, and a
// session holding a small scene defined through its own interface.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rt_sessions.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/render.h"

namespace rt_files_test {

namespace fs = std::filesystem;

// One recorded statement: the open blocks ("image/", "module vornrtopt.so/"), its kind and name,
// and its values as numbers or text.
struct Statement {
    // Each open block adds its kind, a space, its name and a slash. Camera "above" gives "camera
    // above/", and a block without a name, such as the image, gives "image /", which is the text
    // to search for.
    std::string path, kind, name, text;
    // Numbers of each handled type are widened to double. A float such as 0.8f keeps its float
    // rounding, so compare it with a tolerance or as a float.
    std::vector<double> values;
    std::string channels;  // of an output
};

class Recorder : public vornScene_api {
public:
    std::vector<Statement> all;

    // Returns the first match in recorded order, with kind and name compared exactly and path_part
    // found anywhere in the path. The pointer leads into the vector, so it holds until another
    // statement is recorded or the recorder goes away.
    const Statement* find(const std::string& kind, const std::string& name,
                          const std::string& path_part = "") const {
        for (const Statement& s : all)
            if (s.kind == kind && s.name == name && s.path.find(path_part) != std::string::npos) return &s;
        return nullptr;
    }
    // An empty name counts all statements of the kind, so unnamed ones cannot be counted apart
    // from named ones.
    int count(const std::string& kind, const std::string& name = "") const {
        int n = 0;
        for (const Statement& s : all)
            if (s.kind == kind && (name.empty() || s.name == name)) ++n;
        return n;
    }

    void group_begin(const char* n, bool) override { open("group", n); }
    void group_end() override { close(); }
    void object_begin(const char* n, bool) override { open("object", n); }
    void object_end() override { close(); }
    void geometry_begin(const char* t) override { open("geometry", t); }
    void geometry_end() override { close(); }
    void module_begin(const char* f) override { open("module", f); }
    void module_end() override { close(); }
    void options_begin() override { open("options", ""); }
    void options_end() override { close(); }
    void camera_begin(const char* n) override { open("camera", n); }
    void camera_end() override { close(); }
    void image_begin() override { open("image", ""); }
    void image_end() override { close(); }
    // The driver is kept in text and the channels in their own field. open() has just appended the
    // statement, so all.back() is this output. The channel list may be null, the name of the
    // driver may not.
    bool output_begin(const char* n, const char* d, const char* c) override {
        open("output", n);
        all.back().text = d;
        all.back().channels = c ? c : "";
        return true;
    }
    void output_end() override { close(); }
    void material_begin(const char* n, bool) override { open("material", n); }
    void material_end() override { close(); }
    void array_begin(const char* n) override { open("array", n); }
    void array_end() override { close(); }
    bool shader_define(const char* t, int) override {
        open("shader", t);
        return true;
    }
    void shader_end() override { close(); }
    void section_begin(int code) override { open("section", std::to_string(code).c_str()); }
    void section_end() override { close(); }
    void text(const char* line) override { add("text", line ? line : ""); }
    void compatibility_level(int level) override { add("compatibility", std::to_string(level)); }
    void progress_note(const char* t, float f) override { add("progress", t ? t : "").values.push_back(f); }
    void material_use(const char* n) override { add("material_use", n ? n : ""); }
    void end_scene() override { add("end_scene", ""); }
    void parameter(const char* n, int type, const void* v) override {
        value(add("parameter", n ? n : ""), type, v);
    }
    void array_element(int type, const void* v) override { value(add("element", ""), type, v); }

private:
    std::vector<std::string> stack_;
    // The path is built from the blocks open at this moment. The returned reference is for use at
    // once, because the next push_back may move the whole vector.
    Statement& add(const std::string& kind, const std::string& name) {
        Statement s;
        for (const std::string& b : stack_) s.path += b + "/";
        s.kind = kind;
        s.name = name;
        all.push_back(s);
        return all.back();
    }
    // The statement is added before its block goes on the stack, so a block's own path names its
    // parents and not itself.
    void open(const std::string& kind, const char* name) {
        add(kind, name ? name : "");
        stack_.push_back(kind + " " + (name ? name : ""));
    }
    void close() {
        // An end call without a matching begin is ignored, since pop_back on an empty vector is
        // undefined.
        if (!stack_.empty()) stack_.pop_back();
    }
    // The type alone decides how v is read: colours as floats, vectors as doubles, and integers,
    // booleans and shader ids as 32-bit integers. A type without a case leaves the statement
    // recorded but without values.
    static void value(Statement& s, int type, const void* v) {
        const auto* f = static_cast<const float*>(v);
        const auto* d = static_cast<const double*>(v);
        const auto* i = static_cast<const int32_t*>(v);
        switch (type) {
            case VORN_TYPE_FLOAT:
                s.values = {f[0]};
                break;
            case VORN_TYPE_COLOR:
                s.values = {f[0], f[1], f[2]};
                break;
            case VORN_TYPE_FLOAT4:
                s.values = {f[0], f[1], f[2], f[3]};
                break;
            case VORN_TYPE_VECTOR:
                s.values = {d[0], d[1], d[2]};
                break;
            case VORN_TYPE_INT:
            case VORN_TYPE_BOOL:
            case VORN_TYPE_SHADER_ID:
                s.values = {static_cast<double>(i[0])};
                break;
            case VORN_TYPE_STRING:
                // For a string, v points to the character pointer and not to the characters, hence
                // the double indirection. A null string is recorded as empty.
                s.text = *static_cast<const char* const*>(v) ? *static_cast<const char* const*>(v) : "";
                break;
            default:
                break;
        }
    }
};

// The process id keeps test programs running side by side apart, and the counter separates folders
// within one program. Do not copy an object of this type: both copies would remove the same
// folder.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("obrant_rt_files_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // With the error_code form a failed removal is ignored instead of throwing out of the
        // destructor.
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives an
// empty string, so callers check the size or the content.
inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_all(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the caller opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A session (initialised, not set up) whose scene holds the named quads, one material "grey"
// of "vorn_plastic" and the cameras given (the first stays current).
struct SmallScene {
    // Declared before the session, so the capture exists while the session starts and is still
    // there while it is torn down.
    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    // Stays false when the session did not start. The scene is then undefined, so a test asserts
    // this before it uses the other members.
    bool ready = false;

    explicit SmallScene(const std::vector<std::string>& objects = {"floor"},
                        const std::vector<std::string>& cameras = {"above"}) {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        vornScene_api& a = api();
        vorn_test::material(a, "grey", "vorn_plastic", "diffuse", vornColor(0.5f));
        // Quads are one unit wide and start two units apart, so they never touch: the third one
        // spans x from 4 to 5.
        float x = 0.0f;
        for (const std::string& name : objects) {
            vorn_test::quad(a, name.c_str(), "grey", {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
            x += 2.0f;
        }
        // Cameras stand at z = 1, 2, 3 and so on in the order given, looking down at the quads.
        // The height tells a test which camera a saved position came from.
        double z = 1.0;
        for (const std::string& name : cameras) {
            a.camera_begin(name.c_str());
            const vornVector pos{0, 0, z}, dir{0, 0, -1}, up{0, 1, 0};
            a.parameter("position", VORN_TYPE_VECTOR, &pos);
            a.parameter("direction", VORN_TYPE_VECTOR, &dir);
            a.parameter("up", VORN_TYPE_VECTOR, &up);
            a.camera_end();
            z += 1.0;
        }
        a.end_scene();
        if (!cameras.empty()) vorn_camera_use(scene(), cameras.front().c_str());
        ready = true;
    }
    vornScene_api& api() { return *o.s().render_object()->scene_api(); }
    vornScene* scene() { return o.s().scene_get(); }
    rt_thread_state& state() { return *o.s().state(); }
    // Runs the queued requests here (no render thread).
    void run() { o.session->process_updates(false); }
};

inline std::vector<std::string> object_names(vornScene* scene) {
    std::vector<std::string> r;
    for (int i = 0; i < vorn_object_count(scene); ++i)
        if (vornObject* o = vorn_object_get(scene, i); o && o->name) r.emplace_back(o->name);
    return r;
}

inline std::vector<std::string> camera_names(vornScene* scene) {
    std::vector<std::string> r;
    vornHierarchy* h = vorn_scene_hierarchy_get(scene);
    // The group tree is walked with a stack of its own instead of recursion. A missing hierarchy
    // or root puts a null entry here, which the loop skips, giving an empty list.
    std::vector<vornGroup_item*> todo{h ? h->root : nullptr};
    while (!todo.empty()) {
        vornGroup_item* g = todo.back();
        todo.pop_back();
        if (!g) continue;
        for (vornGroup_item* it = g->first_child; it; it = it->next) {
            if (it->kind == VORN_ITEM_CAMERA && it->camera && it->camera->name)
                r.emplace_back(it->camera->name);
            if (it->kind == VORN_ITEM_GROUP) todo.push_back(it);
        }
    }
    // The walk order depends on how the tree is nested, so the names are sorted to let tests
    // compare them with a fixed list.
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace rt_files_test
