#include "simulation_test_support.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "mesh/model_mesh.h"
#include "vorn/output_driver.h"
#include "vorn/shader.h"
#include "vorn/types.h"
#include "workplane_shaders.h"

namespace sim_test {

// ---- recorder ---------------------------------------------------------------------------------

namespace {

// %g keeps six significant digits and drops trailing zeros, so 4.0 becomes "4" and 0.25 stays
// "0.25". Expected lines in tests have to be written in that form.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void append_values(Param& p, int type, const void* value) {
    const auto* f = static_cast<const float*>(value);
    const auto* d = static_cast<const double*>(value);
    const auto* i = static_cast<const int32_t*>(value);
    switch (type) {
        case VORN_TYPE_COLOR:
            p.values.insert(p.values.end(), {f[0], f[1], f[2]});
            break;
        case VORN_TYPE_FLOAT:
            p.values.push_back(f[0]);
            break;
        case VORN_TYPE_FLOAT2:
            p.values.insert(p.values.end(), {f[0], f[1]});
            break;
        case VORN_TYPE_FLOAT4:
            p.values.insert(p.values.end(), {f[0], f[1], f[2], f[3]});
            break;
        case VORN_TYPE_VECTOR:
            p.values.insert(p.values.end(), {d[0], d[1], d[2]});
            break;
        case VORN_TYPE_MATRIX:
            p.values.insert(p.values.end(), d, d + 16);
            break;
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL:
            p.values.push_back(i[0]);
            break;
        case VORN_TYPE_STRING:
            // For a string the value is the address of a char pointer, not the text itself, hence
            // the extra dereference.
            p.text = *static_cast<const char* const*>(value);
            break;
        default:
            break;
    }
}

}  // namespace

std::string Recorder::block() const {
    return stack_.empty() ? std::string() : stack_.back();
}

// Returns the first match in recording order. When a block name occurs several times, as with two
// shaders of one type, all() gives the later ones too.
const Param* Recorder::find(const std::string& block, const std::string& name) const {
    for (const Param& p : params)
        if (p.block == block && p.name == name) return &p;
    return nullptr;
}

std::vector<const Param*> Recorder::all(const std::string& block, const std::string& name) const {
    std::vector<const Param*> r;
    for (const Param& p : params)
        if (p.block == block && p.name == name) r.push_back(&p);
    return r;
}

int Recorder::count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int Recorder::count_prefix(const std::string& prefix) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so each
    // comparison adds 0 or 1. An empty prefix counts all lines.
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

// To check an order of calls, pass the index after the last hit as from. A negative from starts at
// the first line.
int Recorder::index_of(const std::string& line, int from) const {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

// A fake shader is known by the address of its element in fakes_, and its number is its position
// there. This needs the elements to stay where they are while more are added. A pointer that did
// not come from this recorder, null included, gives -1.
int Recorder::fake_number(const vornShader* s) const {
    for (size_t i = 0; i < fakes_.size(); ++i)
        if (reinterpret_cast<const vornShader*>(&fakes_[i]) == s) return static_cast<int>(i);
    return -1;
}

// Joins the text lines without their five-character "text " mark and puts nothing between them, so
// text sent in pieces can be checked as a whole.
std::string Recorder::joined_text() const {
    std::string r;
    for (const auto& l : lines)
        if (l.rfind("text ", 0) == 0) r += l.substr(5);
    return r;
}

void Recorder::rotate(double x, double y, double z) {
    lines.push_back("rotate " + num(x) + " " + num(y) + " " + num(z));
}

void Recorder::translate(double x, double y, double z) {
    lines.push_back("translate " + num(x) + " " + num(y) + " " + num(z));
}

// The line carries no numbers; the n-th "transform" line belongs to the n-th matrix in transforms.
void Recorder::transform(const vornMatrix& m) {
    lines.push_back("transform");
    transforms.push_back(m);
}

void Recorder::material_shader(int kind, vornShader* s) {
    lines.push_back("material_shader " + std::to_string(kind) + " fake" + std::to_string(fake_number(s)));
}

void Recorder::material_shader_id(int kind, int id) {
    lines.push_back("material_shader_id " + std::to_string(kind) + " " + std::to_string(id));
}

// Each shader gets a new element in fakes_, whose address serves as its handle. The first shader
// is number 0, which material_shader and shader references show as "fake0" or 0.
bool Recorder::shader_begin(int, const char* type) {
    fakes_.push_back(0);
    current_fake_ = static_cast<int>(fakes_.size()) - 1;
    open("shader " + std::string(type));
    return true;
}

// Pushes the same block name as shader_begin, so find("shader vorn_plastic", ...) works for both
// ways of creating a shader. The line is written here because it also carries the id.
bool Recorder::shader_define(const char* type, int id) {
    fakes_.push_back(0);
    current_fake_ = static_cast<int>(fakes_.size()) - 1;
    lines.push_back("shader_define " + std::string(type) + " " + std::to_string(id));
    stack_.push_back("shader " + std::string(type));
    return true;
}

vornShader* Recorder::shader_current() {
    return current_fake_ < 0 ? nullptr : reinterpret_cast<vornShader*>(&fakes_[current_fake_]);
}

// Three forms are told apart by flags, and the array flag is tested first. A packed array is
// unrolled element by element, so three FLOAT2 elements give a count of 3 and six values. A shader
// reference is stored as the fake's number, because its address changes from run to run. The type
// is kept with its flags.
void Recorder::parameter(const char* name, int type, const void* value) {
    Param p;
    p.block = block();
    p.name = name;
    p.type = type;
    if (type & VORN_TYPE_ARRAY) {
        const auto* packed = static_cast<const vornPacked_array*>(value);
        p.count = static_cast<long>(packed->count);
        const int element = vorn_type_element(type);
        const auto* b = static_cast<const unsigned char*>(packed->data);
        for (int64_t k = 0; k < packed->count; ++k)
            append_values(p, element, b + k * vorn_element_size(element));
    } else if (type & VORN_TYPE_SHADER_REF) {
        p.shader = fake_number(*static_cast<vornShader* const*>(value));
    } else {
        append_values(p, type, value);
    }
    lines.push_back("parameter " + std::string(name));
    params.push_back(std::move(p));
}

// Starting from a fresh Param clears the count and values of the array before. The block is taken
// now, at the opening of the array.
void Recorder::array_begin(const char* name) {
    array_ = Param();
    array_.block = block();
    array_.name = name;
    lines.push_back("array " + std::string(name));
}

// The type recorded is the one passed with the last element, and the count grows by one for each
// call whatever number of values it adds.
void Recorder::array_element(int type, const void* value) {
    array_.type = type;
    ++array_.count;
    append_values(array_, type, value);
}

// The array enters params only here, so find() does not see one that is still open. An array
// without elements is recorded too, with the line "array_end 0".
void Recorder::array_end() {
    lines.push_back("array_end " + std::to_string(array_.count));
    params.push_back(array_);
}

// ---- stand-ins ----------------------------------------------------------------------------------

namespace {

// Built by StandInInstaller in memory the caller provides; instance_size reports the size of the
// whole object, storage included, so the two must stay in step.
class StandInShader : public vornShader_class<vornColor> {
    unsigned char storage_[504];
};

class StandInInstaller : public vornInstaller {
public:
    // The table is borrowed, not copied, so it has to outlive the installer; the tables below are
    // constants at namespace scope. Only the sun light passes flags, which mark it as a light.
    explicit StandInInstaller(const vornParameter_info* table, unsigned flags = 0)
        : table_(table), flags_(flags) {}
    size_t instance_size() const override { return sizeof(StandInShader); }
    void* construct(vornScene*, void* memory) const override { return new (memory) StandInShader(); }
    const vornParameter_info* parameter_info() const override { return table_; }
    unsigned flags() const override { return flags_; }

private:
    const vornParameter_info* table_;
    unsigned flags_;
};

class StandInOutputInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(vornOutput_driver); }
    void* construct(vornScene*, void* memory) const override { return new (memory) vornOutput_driver(); }
};

vornParameter_info p(int type, const char* name) {
    vornParameter_info r;
    r.type = type;
    r.name = name;
    return r;
}

// The tables are handed over as bare pointers without a length, so the empty entry at the end
// marks where each one stops. A new parameter has to go before it.
const vornParameter_info cie_sky_table[] = {p(VORN_TYPE_MATRIX, "transform"),
                                            p(VORN_TYPE_COLOR, "ground_albedo"),
                                            p(VORN_TYPE_FLOAT, "latitude"),
                                            p(VORN_TYPE_FLOAT, "longitude"),
                                            p(VORN_TYPE_INT, "year"),
                                            p(VORN_TYPE_INT, "month"),
                                            p(VORN_TYPE_FLOAT, "hour"),
                                            p(VORN_TYPE_INT, "sky_type"),
                                            p(VORN_TYPE_FLOAT, "illuminance"),
                                            p(VORN_TYPE_FLOAT, "sun_illuminance"),
                                            p(VORN_TYPE_BOOL, "directly_visible"),
                                            p(VORN_TYPE_BOOL, "need_specular"),
                                            p(VORN_TYPE_VECTOR, "sundir"),
                                            {}};
const vornParameter_info sun_table[] = {
    p(VORN_TYPE_VECTOR, "direction"), p(VORN_TYPE_FLOAT, "emittance"), p(VORN_TYPE_COLOR, "color"), {}};
const vornParameter_info uniform_sky_table[] = {
    p(VORN_TYPE_INT, "sky_division_scheme"),
    p(VORN_TYPE_INT, "patch_index"),
    p(VORN_TYPE_BOOL, "use_custom_ground_patch_illum"),
    p(VORN_TYPE_FLOAT, "custom_ground_patch_illum"),
    p(VORN_TYPE_FLOAT, "custom_ground_patch_illum_source_emittance"),
    p(VORN_TYPE_BOOL, "only_indirect"),
    {}};
// Has the first two of the six parameters above, for a test of a uniform sky shader that lacks the
// rest.
const vornParameter_info incomplete_uniform_sky_table[] = {
    p(VORN_TYPE_INT, "sky_division_scheme"), p(VORN_TYPE_INT, "patch_index"), {}};
const vornParameter_info plastic_table[] = {p(VORN_TYPE_COLOR, "diffuse"),
                                            p(VORN_TYPE_COLOR, "specular"),
                                            p(VORN_TYPE_COLOR, "specular_transmission"),
                                            p(VORN_TYPE_BOOL, "fresnel"),
                                            p(VORN_TYPE_INT, "glossy_samples"),
                                            p(VORN_TYPE_FLOAT, "roughness"),
                                            {}};
const vornParameter_info metal_table[] = {
    p(VORN_TYPE_COLOR, "color"), p(VORN_TYPE_INT, "glossy_samples"), p(VORN_TYPE_FLOAT, "roughness"), {}};
const vornParameter_info thin_glass_table[] = {p(VORN_TYPE_COLOR, "transmittance"), {}};
const vornParameter_info pixel_buffer_table[] = {p(VORN_TYPE_STRING, "irradiance_buffer"), {}};

}  // namespace

void register_stand_ins(vornScene* scene) {
    static const StandInInstaller cie(cie_sky_table), sun(sun_table, VORN_INSTALLER_LIGHT),
        uniform(uniform_sky_table), plastic(plastic_table), metal(metal_table), glass(thin_glass_table),
        pixel(pixel_buffer_table);
    static const StandInOutputInstaller output;
    vorn_register_shader(scene, "cie2003_sky", &cie);
    vorn_register_shader(scene, "sun_light", &sun);
    vorn_register_shader(scene, "discretized_uniform_sky", &uniform);
    vorn_register_shader(scene, "vorn_plastic", &plastic);
    vorn_register_shader(scene, "vorn_metal", &metal);
    vorn_register_shader(scene, "vorn_thin_glass", &glass);
    vorn_register_shader(scene, "pixel_buffer", &pixel);
    vorn_register_output(scene, "glgui", &output);
    render::register_lens_shader(scene);
    render::register_workplane_shader(scene);
}

// Registers under the same name as the full uniform sky in register_stand_ins; only the parameter
// table differs.
void register_incomplete_uniform_sky(vornScene* scene) {
    static const StandInInstaller uniform(incomplete_uniform_sky_table);
    vorn_register_shader(scene, "discretized_uniform_sky", &uniform);
}

// ---- hand-made model ----------------------------------------------------------------------------

render::HouseMeshView TestGeometry::house_mesh() const {
    // The view holds pointers to this object's own lists, so it is valid only while the geometry
    // lives, and adding custom objects calls for a new view.
    render::HouseMeshView v;
    v.floor = &floor;
    v.ceiling = &ceiling;
    v.outer_walls = &outer_walls;
    v.inner_walls = &inner_walls;
    v.roof = &roof;
    v.overhang = &overhang;
    v.roof_windows_glass = &roof_windows_glass;
    v.outer_wall_windows = &outer_wall_windows;
    v.door_frames = &door_frames;
    for (const auto& c : custom_objects) v.custom_objects.push_back(&c);
    return v;
}

int TestGeometry::define_surface_material(vornScene_api& api, render::HouseSurface surface) {
    const int id = api.shader_new("vorn_plastic");
    const int k = static_cast<int>(surface);
    // A reflectance of zero or more set by the test is used as it is, so black is possible. A
    // negative one, or a surface beyond the eight entries, gives 0.1 * (k + 1), such as 0.3 for
    // surface 2, which lets a test tell from the grey which surface was defined.
    const float grey = k >= 0 && k < 8 && reflectance[k] >= 0.0f ? reflectance[k] : 0.1f * (k + 1);
    const float c[3] = {grey, grey, grey};
    api.parameter("diffuse", VORN_TYPE_COLOR, c);
    api.shader_end();
    return id;
}

int TestGeometry::define_glass(vornScene_api& api, render::HouseGlass) {
    const int id = api.shader_new("vorn_thin_glass");
    const float c[3] = {glass_transmittance, glass_transmittance, glass_transmittance};
    api.parameter("transmittance", VORN_TYPE_COLOR, c);
    api.shader_end();
    return id;
}

int TestGeometry::define_imported_material(vornScene_api& api, std::size_t) {
    // The material index is ignored and no parameter is set, so imported materials can be told
    // apart only by their ids.
    const int id = api.shader_new("vorn_plastic");
    api.shader_end();
    return id;
}

// Each material name becomes a part with one triangle, and all parts use the same three vertex
// numbers. An empty list leaves the group without parts.
void TestGeometry::add_furniture(const std::vector<std::string>& materials, float x, float y, float z,
                                 float rotation) {
    Furniture f;
    f.model = std::make_unique<product_model>();
    product_model& m = *f.model;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    product_group group;
    group.name = "body";
    for (const std::string& name : materials) {
        product_part part;
        part.material = name;
        product_face face;
        face.vertex[0] = 1;
        face.vertex[1] = 2;
        face.vertex[2] = 3;
        part.faces.push_back(face);
        group.parts.push_back(part);
    }
    m.groups.push_back(group);
    // The view refers to the model on the heap, not to the local Furniture. Moving f into the list
    // at the end hands over the ownership but leaves the model's address, and so both pointers in
    // the view, unchanged.
    f.view.item = f.model.get();
    f.view.position[0] = x;
    f.view.position[1] = y;
    f.view.position[2] = z;
    f.view.rotation = rotation;
    f.view.colour[0] = 255;
    f.view.colour[1] = 51;
    f.view.colour[2] = 0;
    f.view.model = f.model.get();
    furniture_items.push_back(std::move(f));
}

// Two triangles share the diagonal from (x0, y0) to (x1, y1). With x0 < x1 and y0 < y1 they run
// counter-clockwise seen from above, so their normals point up, for the ceiling of the small house
// as well.
render::TriangleList rectangle(double x0, double y0, double x1, double y1, double z) {
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

void fill_small_house(TestGeometry& g) {
    g.floor = rectangle(0, 0, 4, 3, 0);
    g.ceiling = rectangle(0, 0, 4, 3, 2.5);
    g.roof = rectangle(-0.3, -0.3, 4.3, 3.3, 2.8);
    auto wall = [](double x0, double y0, double x1, double y1) {
        return render::TriangleList{{x0, y0, 0}, {x1, y1, 0},   {x1, y1, 2.5},
                                    {x0, y0, 0}, {x1, y1, 2.5}, {x0, y0, 2.5}};
    };
    // The corners are followed counter-clockwise round the floor, which turns all wall normals
    // outwards: for the first wall, +x followed by +z gives -y.
    for (auto w : {wall(0, 0, 4, 0), wall(4, 0, 4, 3), wall(4, 3, 0, 3), wall(0, 3, 0, 0)})
        g.outer_walls.insert(g.outer_walls.end(), w.begin(), w.end());
    g.outer_wall_windows = {{1, 0, 0.9}, {2.2, 0, 0.9}, {2.2, 0, 2.3},
                            {1, 0, 0.9}, {2.2, 0, 2.3}, {1, 0, 2.3}};
}

// The attempt is made on a second thread because a try_lock by the thread that may already hold
// the mutex would not give a dependable answer. The lock is given back at once on the thread that
// took it, and the join makes the result ready to read.
bool house_lock_free_elsewhere() {
    bool free = false;
    std::thread other([&free] {
        free = house_geometry_mutex().try_lock();
        if (free) house_geometry_mutex().unlock();
    });
    other.join();
    return free;
}

}  // namespace sim_test
