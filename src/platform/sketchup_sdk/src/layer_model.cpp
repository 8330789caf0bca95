/*
 * Turns the JSON text of a model file into linked layer, material, face, group, instance and
 * definition objects that point at one another. read_model_file is the way in: it loads the bytes,
 * turns away files of the wrong kind or version with a result code of their own, then hands the
 * parsed document to a reader that appends to the caller's model. The reader works in a fixed
 * order, because faces look up layers and materials by name while they are read, whereas instances
 * may name a definition that comes later and are linked in a separate pass. A last pass adds up
 * how many loop points the model has with its instances placed. Faults inside the document travel
 * as exceptions and become one result code and message at the outer call, which leaves the model
 * partly filled.
 */
#include "layer_model.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sketchup_sdk/layer_state.h"

namespace sketchup_sdk {

namespace {

using nlohmann::json;

inline constexpr const char* format_name = "sketchup-layer-model";
inline constexpr int format_version = 1;

// A refusal of the file: the message names where in the file the fault is.
struct model_error : std::runtime_error {
    // The place comes first in the message, as in "layers[2].name: must be a string".
    model_error(const std::string& where, const std::string& what)
        : std::runtime_error(where + ": " + what) {}
};

// Holds the lookup tables needed during one load. The tables point into the target model's deques,
// which only grow here, so the pointers stay good while more objects are added. The model keeps no
// pointer back into the reader or the JSON document, so both can go once the load ends.
struct reader {
    explicit reader(model& target) : m(target) {}

    model& m;
    std::map<std::string, const layer*> layer_names;
    // Keyed by the id that faces use, which can differ from the material's name.
    std::map<std::string, const material*> material_names;
    std::map<std::string, definition*> definition_names;
    // Instances that name a definition, resolved once all definitions are known.
    std::vector<std::pair<instance*, std::pair<std::string, std::string>>> pending;  // where, name

    // Refuses anything that is not an object, then any key outside the list, so a misspelt
    // optional key fails the load instead of quietly giving its default. It runs before the member
    // lookups on the same object, which rely on it being an object.
    void only_keys(const json& object, const std::string& where, std::initializer_list<const char*> keys) {
        if (!object.is_object()) throw model_error(where, "must be an object");
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) throw model_error(where, "unknown key \"" + it.key() + "\"");
        }
    }

    // Null means the key is absent. A key that is present with a JSON null gives a non-null
    // pointer, so the type checks of the callers refuse it rather than use the default. The
    // pointer refers into the document and holds only while that lives.
    static const json* member(const json& object, const char* key) {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    static bool flag(const json& object, const char* key, const std::string& where, bool fallback) {
        const json* v = member(object, key);
        if (!v) return fallback;
        if (!v->is_boolean()) throw model_error(where + "." + key, "must be true or false");
        return v->get<bool>();
    }

    static std::string text(const json& v, const std::string& where) {
        if (!v.is_string()) throw model_error(where, "must be a string");
        return v.get<std::string>();
    }

    // The limit applies to both signs, so a caller that wants no negative values has to check that
    // itself. The finite test is needed beside the comparison because a NaN compares false with
    // any limit and would pass.
    static double number(const json& v, const std::string& where, double limit) {
        if (!v.is_number()) throw model_error(where, "must be a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > limit) throw model_error(where, "is out of range");
        return d;
    }

    static const json& array(const json& v, const std::string& where) {
        if (!v.is_array()) throw model_error(where, "must be a list");
        return v;
    }

    // Collects the named calls into a bit mask, accepting only those that make sense for the kind
    // of object being read. For a material, SUMaterialGetName (8) and SUMaterialGetOpacity (64)
    // together give 72. Naming a call twice changes nothing, since the bits are or-ed, and no list
    // at all gives 0.
    static unsigned fail_calls(const json& object, const std::string& where,
                               std::initializer_list<std::pair<const char*, fail_call>> allowed) {
        const json* v = member(object, "fail_calls");
        if (!v) return 0;
        unsigned mask = 0;
        const json& list = array(*v, where + ".fail_calls");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + ".fail_calls[" + std::to_string(i) + "]";
            const std::string call = text(list[i], at);
            bool known = false;
            for (const auto& [name, bit] : allowed) {
                if (call == name) {
                    mask |= bit;
                    known = true;
                }
            }
            if (!known) throw model_error(at, "\"" + call + "\" cannot be made to fail here");
        }
        return mask;
    }

    SUTransformation transform(const json& object, const std::string& where) {
        SUTransformation t{};
        // Starts from the identity: the indices divisible by 5 are 0, 5, 10 and 15, the diagonal
        // of a 4x4 matrix. An object without a transform therefore stays where its parent puts it.
        for (int i = 0; i < 16; ++i) t.values[i] = (i % 5 == 0) ? 1.0 : 0.0;
        const json* v = member(object, "transform");
        if (!v) return t;
        const json& list = array(*v, where + ".transform");
        // The count is checked before the loop, which reads exactly 16 entries. A shorter list is
        // refused rather than filled up from the identity.
        if (list.size() != 16) throw model_error(where + ".transform", "needs 16 numbers");
        for (int i = 0; i < 16; ++i)
            t.values[i] = number(list[i], where + ".transform[" + std::to_string(i) + "]", max_coordinate);
        return t;
    }

    // An element that names no layer goes on the first one in the file, so the layers must have
    // been read already and there must be at least one; read_layers sees to both. The result is
    // therefore never null.
    const layer* layer_of(const json& object, const std::string& where) {
        const json* v = member(object, "layer");
        if (!v) return &m.layers.front();
        const std::string name = text(*v, where + ".layer");
        const auto it = layer_names.find(name);
        if (it == layer_names.end()) throw model_error(where + ".layer", "no layer \"" + name + "\"");
        return it->second;
    }

    // Null is a valid answer here and means that this side of the face has no material. An id that
    // is given but unknown is a fault, not a missing material.
    const material* material_of(const json& object, const char* key, const std::string& where) {
        const json* v = member(object, key);
        if (!v) return nullptr;
        const std::string name = text(*v, where + "." + key);
        const auto it = material_names.find(name);
        if (it == material_names.end())
            throw model_error(where + "." + key, "no material with the id \"" + name + "\"");
        return it->second;
    }

    void read_layers(const json& doc) {
        const json* v = member(doc, "layers");
        if (!v) {
            // A model without a layer list has the one default layer.
            m.layers.push_back(layer{"Layer0", true, 0});
        } else {
            const json& list = array(*v, "layers");
            if (list.empty()) throw model_error("layers", "needs at least one layer");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string where = "layers[" + std::to_string(i) + "]";
                only_keys(list[i], where, {"name", "visible", "fail_calls"});
                const json* name = member(list[i], "name");
                if (!name) throw model_error(where, "needs a name");
                layer l;
                l.name = text(*name, where + ".name");
                l.visible = flag(list[i], "visible", where, true);
                l.fail = fail_calls(list[i], where, {{"SULayerGetVisibility", fail_layer_visibility}});
                m.layers.push_back(l);
            }
        }
        // The loop variable is a reference, so the table stores the address of the layer in the
        // model and not of a passing copy. The names must be unique because elements refer to a
        // layer by name alone.
        for (const layer& l : m.layers)
            if (!layer_names.emplace(l.name, &l).second)
                throw model_error("layers", "two layers are named \"" + l.name + "\"");
    }

    void read_materials(const json& doc) {
        const json* v = member(doc, "materials");
        if (!v) return;
        const json& list = array(*v, "materials");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "materials[" + std::to_string(i) + "]";
            const json& item = list[i];
            only_keys(item, where, {"name", "id", "color", "use_opacity", "opacity", "fail_calls"});
            const json* name = member(item, "name");
            if (!name) throw model_error(where, "needs a name");
            material mat;
            mat.name = text(*name, where + ".name");
            if (const json* c = member(item, "color")) {
                const json& bytes = array(*c, where + ".color");
                if (bytes.size() != 3 && bytes.size() != 4)
                    throw model_error(where + ".color", "needs three or four bytes");
                // Alpha starts at 255, so a colour of three bytes is opaque: [10, 20, 30] becomes
                // 10, 20, 30, 255, while a fourth byte replaces the 255.
                SUByte out[4] = {0, 0, 0, 255};
                for (std::size_t k = 0; k < bytes.size(); ++k) {
                    const std::string at = where + ".color[" + std::to_string(k) + "]";
                    // A number written with a fraction, even 12.0, is not an integer to the JSON
                    // library and is refused. The range is checked on the wide type before the
                    // cast, because a cast first would turn 256 into 0.
                    if (!bytes[k].is_number_integer()) throw model_error(at, "must be a whole number");
                    const auto b = bytes[k].get<long long>();
                    if (b < 0 || b > 255) throw model_error(at, "must lie in 0 to 255");
                    out[k] = static_cast<SUByte>(b);
                }
                mat.has_color = true;
                mat.color = SUColor{out[0], out[1], out[2], out[3]};
            }
            mat.use_opacity = flag(item, "use_opacity", where, false);
            if (const json* o = member(item, "opacity")) {
                // The shared check lets -1 to 1 through, and the next line cuts off the negative
                // half.
                mat.opacity = number(*o, where + ".opacity", 1.0);
                if (mat.opacity < 0.0) throw model_error(where + ".opacity", "must lie in 0 to 1");
            }
            mat.fail = fail_calls(item, where,
                                  {{"SUMaterialGetName", fail_material_name},
                                   {"SUMaterialGetColor", fail_material_color},
                                   {"SUMaterialGetUseOpacity", fail_use_opacity},
                                   {"SUMaterialGetOpacity", fail_opacity}});
            // Faces name a material by its id, which is its name unless given: two materials may
            // share a name (as components brought in from other models can), never an id.
            const json* id = member(item, "id");
            const std::string key = id ? text(*id, where + ".id") : mat.name;
            m.materials.push_back(mat);
            // The address is taken from the stored element, not from the local mat, which ends
            // with this pass of the loop. Adding further materials at the end of a deque does not
            // move this one.
            if (!material_names.emplace(key, &m.materials.back()).second)
                throw model_error(where, "a second material with the id \"" + key + "\"");
        }
    }

    // Reads the part that faces, groups and instances have in common. The caller has already
    // checked the keys, and its own list of keys must include "hidden" and "layer".
    void read_element(const json& item, const std::string& where, element& e) {
        e.hidden = flag(item, "hidden", where, false);
        e.on_layer = layer_of(item, where);
    }

    face* read_face(const json& item, const std::string& where) {
        only_keys(item, where,
                  {"outer_loop", "front_material", "back_material", "layer", "hidden", "fail_calls"});
        // The face is placed in the model before it is checked. If a later check throws, it stays
        // there half read, which is acceptable because the whole load then fails.
        face& f = m.faces.emplace_back();
        read_element(item, where, f);
        const json* loop = member(item, "outer_loop");
        if (!loop) throw model_error(where, "needs an outer_loop");
        const json& points = array(*loop, where + ".outer_loop");
        if (points.size() < 3) throw model_error(where + ".outer_loop", "needs at least 3 points");
        // The count is tested before the reserve, so an oversized loop is refused before memory is
        // set aside for its points.
        if (points.size() > max_loop_points)
            throw model_error(where + ".outer_loop",
                              "has more than " + std::to_string(max_loop_points) + " points");
        f.outer_loop.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::string at = where + ".outer_loop[" + std::to_string(i) + "]";
            const json& p = array(points[i], at);
            if (p.size() != 3) throw model_error(at, "needs x, y and z");
            f.outer_loop.push_back(SUPoint3D{number(p[0], at, max_coordinate),
                                             number(p[1], at, max_coordinate),
                                             number(p[2], at, max_coordinate)});
        }
        f.front = material_of(item, "front_material", where);
        f.back = material_of(item, "back_material", where);
        f.fail = fail_calls(
            item, where,
            {{"SUFaceGetFrontMaterial", fail_front_material}, {"SUFaceGetBackMaterial", fail_back_material}});
        return &f;
    }

    // Reads one entity list and, through groups and instances with entities of their own, the
    // lists written inside it. The root starts at depth 0 and each level adds one, so a list at
    // depth 64 is read and one at 65 is refused before its contents are looked at.
    entities* read_entities(const json& list_object, const std::string& where, int depth) {
        if (depth > max_nesting) throw model_error(where, "groups and instances nest too deeply");
        only_keys(list_object, where, {"instances", "groups", "faces"});
        // This reference is used across the recursive calls below, which add more lists to the
        // same deque. That works because a deque keeps its elements in place when it grows at the
        // end; in a vector the reference could be left dangling.
        entities& out = m.lists.emplace_back();
        if (const json* v = member(list_object, "faces")) {
            const json& list = array(*v, where + ".faces");
            for (std::size_t i = 0; i < list.size(); ++i)
                out.faces.push_back(read_face(list[i], where + ".faces[" + std::to_string(i) + "]"));
        }
        if (const json* v = member(list_object, "groups")) {
            const json& list = array(*v, where + ".groups");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = where + ".groups[" + std::to_string(i) + "]";
                only_keys(list[i], at, {"transform", "hidden", "layer", "entities"});
                group& g = m.groups.emplace_back();
                read_element(list[i], at, g);
                g.transform = transform(list[i], at);
                const json* children = member(list[i], "entities");
                // A group without entities gets an empty list of its own, so children can be
                // followed without a null check once the model is read.
                g.children = children ? read_entities(*children, at + ".entities", depth + 1)
                                      : &m.lists.emplace_back();
                out.groups.push_back(&g);
            }
        }
        if (const json* v = member(list_object, "instances")) {
            const json& list = array(*v, where + ".instances");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = where + ".instances[" + std::to_string(i) + "]";
                only_keys(list[i], at, {"transform", "hidden", "layer", "definition", "entities"});
                instance& in = m.instances.emplace_back();
                read_element(list[i], at, in);
                in.transform = transform(list[i], at);
                const json* name = member(list[i], "definition");
                const json* children = member(list[i], "entities");
                // Equal answers mean that both keys are present or both are missing. Either case
                // is refused, as it would leave the instance with two sources for its contents or
                // with none.
                if ((name != nullptr) == (children != nullptr))
                    throw model_error(at, "needs either a definition or entities of its own");
                if (name) {
                    // The definition may not have been read yet, or may be the one being read now,
                    // so only its name is noted, along with the place in the file for the error
                    // message. Until resolve runs, the instance's definition pointer is null.
                    pending.push_back({&in, {at + ".definition", text(*name, at + ".definition")}});
                } else {
                    // An instance with entities of its own has a definition that nothing else places.
                    definition& d = m.definitions.emplace_back();
                    d.children = read_entities(*children, at + ".entities", depth + 1);
                    in.of = &d;
                }
                out.instances.push_back(&in);
            }
        }
        return &out;
    }

    // Reads the named definitions. Their contents start at depth 1 rather than 0, since a
    // definition is placed through an instance and so sits at least one level below the list that
    // places it.
    void read_definitions(const json& doc) {
        const json* v = member(doc, "definitions");
        if (!v) return;
        const json& list = array(*v, "definitions");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "definitions[" + std::to_string(i) + "]";
            only_keys(list[i], where, {"name", "entities"});
            const json* name = member(list[i], "name");
            if (!name) throw model_error(where, "needs a name");
            definition& d = m.definitions.emplace_back();
            d.name = text(*name, where + ".name");
            // The name is entered before the contents are read. A definition that places itself
            // passes the name lookup later and is refused as a cycle in expand.
            if (!definition_names.emplace(d.name, &d).second)
                throw model_error(where, "a second definition named \"" + d.name + "\"");
            const json* children = member(list[i], "entities");
            d.children =
                children ? read_entities(*children, where + ".entities", 1) : &m.lists.emplace_back();
        }
    }

    // Links the noted instances to their definitions. It has to run after the definitions and the
    // root list have been read, since both can add to the pending entries, and before expand,
    // which follows the definition pointer of each instance without checking it.
    void resolve() {
        for (const auto& [in, ref] : pending) {
            const auto it = definition_names.find(ref.second);
            if (it == definition_names.end())
                throw model_error(ref.first, "no definition \"" + ref.second + "\"");
            in->of = it->second;
        }
    }

    // Loop points of a list with everything below it placed, refusing cycles and deep nesting.
    std::map<const entities*, double> expanded;
    // True for the lists on the path from the starting list down to the current one. Meeting such
    // a list again means that it contains itself.
    std::map<const entities*, bool> visiting;
    // Counts the loop points a list stands for, counting a shared definition once per placement. A
    // list with one 4-point face that is placed ten times gives 40, and placing that result ten
    // times more gives 400. This growth is why a small file can stand for a huge model.
    double expand(const entities* list, int depth, const std::string& where) {
        if (depth > max_nesting) throw model_error(where, "groups and instances nest too deeply");
        // A finished list answers from the stored total, so its contents are walked once however
        // many instances place it. Without this, definitions that place one another several times
        // over would make the work grow with the number of placements.
        if (const auto done = expanded.find(list); done != expanded.end()) return done->second;
        if (visiting[list]) throw model_error(where, "a component contains itself");
        visiting[list] = true;
        double points = 0.0;
        for (const face* f : list->faces) points += static_cast<double>(f->outer_loop.size());
        for (const group* g : list->groups) points += expand(g->children, depth + 1, where);
        for (const instance* in : list->instances) {
            // From here down, messages name the component being entered instead of a position in
            // the file, because a definition can be reached from many places.
            const std::string name =
                in->of->name.empty() ? std::string("an unnamed component") : in->of->name;
            points += expand(in->of->children, depth + 1, name);
        }
        // The total is checked at each list on the way up, so the error names the innermost list
        // that goes over the limit. Exactly 10,000,000 points still pass.
        if (points > max_expanded_points)
            throw model_error(where, "places more than " +
                                         std::to_string(static_cast<long long>(max_expanded_points)) +
                                         " points");
        // Clears the mark once the list is left. Two instances of the same component side by side
        // are not a cycle, only one inside the other is.
        visiting[list] = false;
        expanded[list] = points;
        return points;
    }

    // The order of these calls matters: layers and materials come before anything that holds
    // faces, and the definitions are linked before the points are counted.
    void read(const json& doc) {
        only_keys(doc, "model", {"format", "version", "layers", "materials", "definitions", "entities"});
        read_layers(doc);
        read_materials(doc);
        read_definitions(doc);
        const json* root = member(doc, "entities");
        // A model without entities gets an empty root list, so root is set after any successful
        // read.
        m.root = root ? read_entities(*root, "entities", 0) : &m.lists.emplace_back();
        resolve();
        expand(m.root, 0, "entities");
        // Definitions that nothing places are not reached from the root, so they are started from
        // here; a cycle among them also fails the load. Those already counted return their stored
        // total at once.
        for (const definition& d : m.definitions)
            expand(d.children, 1, d.name.empty() ? "definitions" : d.name);
    }
};

// Reads the whole file into bytes. On failure it sets both code and error; on success it leaves
// them alone. A path that cannot be read gives the serialization code, while a file over the size
// limit counts as an invalid model.
bool read_file(const char* path, std::string& bytes, SUResult& code, std::string& error) {
    std::error_code ec;
    // The overloads that take an error code report trouble as false instead of throwing, which
    // matters because this function runs outside the try block of its caller. A directory exists
    // but is not a regular file, so it gets the "cannot be read" message.
    if (!std::filesystem::is_regular_file(path, ec)) {
        code = SU_ERROR_SERIALIZATION;
        error = std::filesystem::exists(path, ec) ? "the file cannot be read" : "the file does not exist";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        code = SU_ERROR_SERIALIZATION;
        error = "the file cannot be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        code = SU_ERROR_SERIALIZATION;
        error = "the file cannot be read";
        return false;
    }
    // Checked before the resize, so a huge file is refused without allocating room for it. The
    // limit is 256 times 2^20, or 268435456 bytes, and a file of exactly that size is still
    // accepted. The cast to unsigned relies on the negative case having returned above.
    if (static_cast<std::uint64_t>(size) > max_file_bytes) {
        code = SU_ERROR_MODEL_INVALID;
        error = "the file is larger than a model may be";
        return false;
    }
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file skips the read and counts as a success here; the JSON parser then refuses it
    // as not being a model.
    if (size > 0 && !in.read(bytes.data(), size)) {
        code = SU_ERROR_SERIALIZATION;
        error = "the file cannot be read";
        return false;
    }
    return true;
}

}  // namespace

bool is_sketchup_file_header(const unsigned char* bytes, std::size_t size) {
    // FF FE FF, a character count, then that many UTF-16LE characters naming the program.
    static const char name[] = "sketchup";
    const std::size_t letters = sizeof(name) - 1;
    // The header takes 4 bytes plus two for each of the 8 letters, so fewer than 20 bytes cannot
    // match. The size test comes first and guards the reads that follow, including those for an
    // empty buffer.
    if (size < 4 + 2 * letters || bytes[0] != 0xFF || bytes[1] != 0xFE || bytes[2] != 0xFF) return false;
    // The stored count may be larger than 8, since the program's name can go on after the letters
    // compared here; a smaller count cannot hold them.
    if (bytes[3] < letters) return false;
    for (std::size_t i = 0; i < letters; ++i) {
        // Each character has its low byte first: letter 0 is at bytes 4 and 5, letter 7 at 18 and
        // 19. Capitals are folded by adding 32, so "SketchUp" and "SKETCHUP" both match, and a
        // high byte other than 0 means that the character is not plain ASCII.
        const unsigned char low = bytes[4 + 2 * i], high = bytes[5 + 2 * i];
        const unsigned char lower = (low >= 'A' && low <= 'Z') ? static_cast<unsigned char>(low + 32) : low;
        if (high != 0 || lower != static_cast<unsigned char>(name[i])) return false;
    }
    return true;
}

// Expects an empty model, because the reader only appends and takes the first layer as the
// default. When it returns false, out may hold half-read objects with unset pointers and must not
// be used. On success, code and error keep whatever the caller put in them.
bool read_model_file(const char* path, model& out, SUResult& code, std::string& error) {
    std::string bytes;
    if (!read_file(path, bytes, code, error)) return false;
    // Tested before parsing, so that a real SketchUp file gets an answer saying what it is instead
    // of failing as bad JSON.
    if (is_sketchup_file_header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
        code = SU_ERROR_UNSUPPORTED;
        error = "SketchUp files need the SketchUp SDK, which this build does not include";
        return false;
    }
    // The last argument turns parse exceptions off: broken text gives a discarded value, which the
    // next test catches. A valid document whose top level is a list or a plain value is refused
    // there too, since the lookups below need an object.
    const json doc = json::parse(bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        code = SU_ERROR_MODEL_INVALID;
        error = "the file is not a layer-format model";
        return false;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != format_name) {
        code = SU_ERROR_MODEL_INVALID;
        error = std::string("the file is not a layer-format model (its \"format\" must be \"") + format_name +
                "\")";
        return false;
    }
    const auto version = doc.find("version");
    // The type is tested before the value is fetched, so "1" in quotes and 1.0 are both refused
    // here, as are 0 and negative numbers.
    if (version == doc.end() || !version->is_number_integer() || version->get<long long>() < 1) {
        code = SU_ERROR_MODEL_INVALID;
        error = "the model has no valid \"version\"";
        return false;
    }
    // Decided before the reader checks any keys. A version 2 file with keys unknown here is
    // therefore reported as too new, not as having an unknown key.
    if (version->get<long long>() > format_version) {
        code = SU_ERROR_MODEL_VERSION;
        error = "the model was written by a newer version";
        return false;
    }
    try {
        reader r(out);
        r.read(doc);
    } catch (const std::exception& e) {
        code = SU_ERROR_MODEL_INVALID;
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace sketchup_sdk
