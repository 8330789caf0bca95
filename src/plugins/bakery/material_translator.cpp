// The material's bake node tree and its channel writers.

#include "material_translator.h"

#include <cstring>
#include <string>

#include "evaluators.h"
#include "texel_sampler.h"
#include "vorn/material.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::bake {

namespace {

// Never returns null, so callers can hand the result straight to strcmp; a missing shader or
// definition gives an empty string that matches no known name.
const char* type_name(const vornShader* shader) {
    const char* n = shader ? vorn_shader_definition(shader) : nullptr;
    return n ? n : "";
}

// The light shaders a material may carry, in the order of their light kinds.
int light_kind(const char* name) {
    // The position in this table is the value stored in LightNode::light_kind, so reordering it
    // changes what the client reads. "vorn_spotlight" gives 3.
    static const char* kinds[5] = {"vorn_emissive", "vorn_mesh_light", "vorn_point_light", "vorn_spotlight",
                                   "vorn_ies_light"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(name, kinds[i]) == 0) return i;
    return -1;
}

// Kind 1 selects the label layer, so "color" becomes "label_color" and does not clash with the
// base layer's channel of the same material.
std::string prefixed(const char* name, const LayerSelect& select) {
    return select.kind == 1 ? std::string("label_") + name : std::string(name);
}

// Whether a "vorn_displace" displacement shader holds a value in its "displace" entry.
bool displaces(const vornShader* shader) {
    if (!shader || std::strcmp(type_name(shader), "vorn_displace") != 0) return false;
    const int index = vorn_shader_parameter_find(shader, "displace");
    if (index < 0) return false;
    const char* name = nullptr;
    int type = 0, offset = 0, size = 0;
    bool sub = false, sub_const = false;
    if (!vorn_shader_parameter_data(shader, index, &name, &type, &offset, &size, &sub, &sub_const))
        return false;
    // A parameter driven by a sub-shader counts as set without looking at its storage.
    if (sub || sub_const) return true;
    if (offset <= 0) return false;
    // The entry is a pointer-sized value (a linked node or array storage): set when not null.
    const char* data = reinterpret_cast<const char*>(shader) + offset;
    void* value = nullptr;
    // An entry smaller than a pointer copies zero bytes, so value stays null and the shader counts
    // as not displacing.
    std::memcpy(&value, data, size >= static_cast<int>(sizeof value) ? sizeof value : 0);
    return value != nullptr;
}

}  // namespace

// ---- material evaluator ----

MaterialEvaluator::~MaterialEvaluator() = default;

// Runs the same shader bake as evaluate but calls update on the writers instead of write. The
// scratch level is rolled back only after the last writer has used the baked lobes.
void MaterialEvaluator::prepare(vornRay& ray) {
    const size_t mark = ray.scratch_level();
    vornBSDF_baked baked;
    vorn_bake_shader(ray, shader_, baked);
    for (auto& w : writers_) w->update(ray, baked);
    ray.release_scratch_to(mark);
}

void MaterialEvaluator::bind(ChannelRegistry& registry) {
    for (auto& w : writers_) w->bind(registry);
}

// The shader is baked once per call and the result shared by all writers, so adding a channel does
// not add a shader evaluation.
void MaterialEvaluator::evaluate(vornRay& ray) {
    const size_t mark = ray.scratch_level();
    vornBSDF_baked baked;
    vorn_bake_shader(ray, shader_, baked);
    for (auto& w : writers_) w->write(ray, baked);
    ray.release_scratch_to(mark);
}

// ---- translator ----

MaterialTranslator::MaterialTranslator(vornScene* scene, vornObject* object, int32_t flags,
                                       ChannelRegistry& registry)
    : scene_(scene), object_(object), registry_(registry), flags_(flags) {
    ray_ = vorn_get_primary_ray(scene, 0, 0);
}

MaterialTranslator::~MaterialTranslator() {
    if (ray_) vorn_release_primary_ray(scene_, ray_);
}

// Takes ownership in either case: the writer joins the current evaluator or is deleted at once.
// Callers must therefore set w->node before this call and not touch the writer afterwards.
void MaterialTranslator::add_writer(ChannelWriter* writer) {
    if (current_)
        current_->add(writer);
    else
        delete writer;
}

// A null material leaves the root as it was. Otherwise the new tree replaces the old one, while
// evaluators_ keeps growing with each call.
void MaterialTranslator::translate(vornMaterial* material) {
    if (!material) return;
    if (material->flags & VORN_MATERIAL_MULTI) {
        auto multi = std::make_unique<MultiMaterialNode>(material->name);
        for (int32_t i = 0; i < material->sub_material_count; ++i) {
            vornMaterial* sub = vorn_material_get(scene_, material->sub_material_ids[i]);
            // Missing sub-materials are skipped, so a child's index can differ from its slot in
            // sub_material_ids: with slots A, missing, C, the node for C is child 1.
            if (!sub) continue;
            multi->append(translateMaterial(sub));
            // The selected child is the one sharing both shaders with the parent material. If
            // several match, the last one wins.
            if (sub->surface() == material->surface() && sub->displacement() == material->displacement())
                multi->selected = multi->count - 1;
        }
        root_ = std::move(multi);
    } else {
        root_.reset(translateMaterial(material));
    }
}

// Builds the node for a single material together with the evaluator that fills its channels. The
// caller owns the returned node; the evaluator goes to evaluators_. Writers are added between
// setting and clearing current_, and since add puts each at the head they run in reverse: label
// lobes, label alpha, base lobes, opacity, normal.
MaterialNode* MaterialTranslator::translateMaterial(vornMaterial* material) {
    auto* node = new MaterialNode(material->name);
    vornShader* surface = material->surface();
    int32_t answer = 0;
    // Bit 1 marks a surface that answers the light query; bit 2, set below, one that answers the
    // pass-through or the directional query.
    if (surface && vorn_call_info_shader(ray_, surface, VORN_QUERY_IS_LIGHT, &answer)) node->flags |= 1;
    answer = 0;
    if (surface && (vorn_call_info_shader(ray_, surface, VORN_QUERY_PASS_THROUGH, &answer) ||
                    vorn_call_info_shader(ray_, surface, VORN_QUERY_DIRECTIONAL, &answer)))
        node->flags |= 2;

    // Flat translation stops here with one lit colour channel. It has no material evaluator, so no
    // writers, and the node gets neither normal, opacity, label nor displacement.
    if (flags_ & kTranslateFlat) {
        auto* flat = new FlatNode;
        node->bsdf = flat;
        flat->color = registry_.create_channel(3, "color");
        evaluators_.emplace_back(
            new LitDiffuseEvaluator(flat->color, surface, (flags_ & kTranslateFlatTwoSided) != 0));
        return node;
    }

    // Without a ray this stays 0, and every channel that depends on an info bit is then left out.
    uint32_t info = 0;
    if (ray_) {
        // setupDefaultRay fills in the object's own material, so the two lines after it must
        // follow: for a child of a multi-material, material and surface differ from the object's.
        setupDefaultRay(*ray_, object_);
        ray_->hit_material = material;
        ray_->hit_shader = surface;
        vorn_get_bake_info(*ray_, surface, info);
    }
    auto* evaluator = new MaterialEvaluator(surface);
    // The vector owns the evaluator through a pointer, so current_ stays valid when the vector
    // grows.
    evaluators_.emplace_back(evaluator);
    current_ = evaluator;

    if (!(flags_ & kTranslateNoNormal) && (info & VORN_BAKE_INFO_NORMAL)) {
        node->normal = registry_.create_channel(3, "normal");
        add_writer(new NormalWriter(node->normal, LayerSelect{0, 0}, !(flags_ & kTranslateFlatMarginNormal)));
    }
    const int32_t opacity_bits = (flags_ & kTranslateOpacityMode) ? LayerSelect::kOpacityMode : 0;
    // Opacity needs a reported opacity, or opacity mode both requested by the flags and reported
    // by the shader.
    if (!(flags_ & kTranslateNoOpacity) &&
        ((info & VORN_BAKE_INFO_OPACITY) ||
         ((flags_ & kTranslateOpacityMode) && (info & VORN_BAKE_INFO_OPACITY_MODE)))) {
        node->opacity = registry_.create_channel(1, "opacity");
        add_writer(new OpacityWriter(node->opacity, LayerSelect{0, opacity_bits}));
    }
    node->bsdf = translateBsdf(info, surface);
    // A label layer is exported only if something keeps it apart from the base: base-lobe
    // translation, opacity mode or a dielectric base. Otherwise the label bit has no effect here.
    if ((info & VORN_BAKE_INFO_LABEL) &&
        ((flags_ & kTranslateBaseLobes) || (info & VORN_BAKE_INFO_OPACITY_MODE) ||
         (info & VORN_BAKE_INFO_DIELECTRIC))) {
        const LayerSelect select{1, opacity_bits};
        node->label_alpha = registry_.create_channel(1, "label_alpha");
        add_writer(new AlphaWriter(node->label_alpha));
        node->export_child = (flags_ & kTranslateExportBrdf) ? exportBrdfNode(info, select)
                                                             : simpleBsdfNode(info, select, surface);
    }
    // From here on a stray add_writer deletes its writer instead of attaching it to this material.
    current_ = nullptr;
    if (displaces(material->displacement())) node->displacement = new DisplaceNode;
    return node;
}

// The order of tests matters: the shader's name decides first, for cutaways and lights, then the
// dielectric bit, and only what remains is treated as a general BSDF.
Node* MaterialTranslator::translateBsdf(uint32_t info, vornShader* shader) {
    const char* name = type_name(shader);
    // A cutaway has no channels, so it gets no writer either.
    if (std::strcmp(name, "vorn_cutaway") == 0) return new CutawayNode;
    const int kind = light_kind(name);
    if (kind >= 0) {
        auto* light = new LightNode;
        light->light_kind = kind;
        light->color = registry_.create_channel(3, "color");
        auto* w = new LightWriter(light->color);
        w->node = light;
        add_writer(w);
        return light;
    }
    if (info & VORN_BAKE_INFO_DIELECTRIC) {
        auto* d = new DielectricNode;
        // Without the roughness bit the id keeps its default value and is still passed to the
        // writer.
        if (info & VORN_BAKE_INFO_ROUGHNESS) d->roughness = registry_.create_channel(1, "roughness");
        d->opacity_mode = (info & VORN_BAKE_INFO_OPACITY_MODE) != 0;
        auto* w = new DielectricWriter(TextureId{}, d->roughness);
        w->node = d;
        add_writer(w);
        return d;
    }
    // Kind 2 reads the base lobes only, leaving the label to the separate export in
    // translateMaterial; kind 0 applies when that flag is off.
    const LayerSelect select{(flags_ & kTranslateBaseLobes) ? 2 : 0,
                             (flags_ & kTranslateOpacityMode) ? LayerSelect::kOpacityMode : 0};
    return (flags_ & kTranslateExportBrdf) ? exportBrdfNode(info, select)
                                           : simpleBsdfNode(info, select, shader);
}

// Describes the layer by colour and metalness. With only the specular bit set it creates color,
// metalness and specular_reflection, but no roughness, which takes the diffuse or roughness bit.
Node* MaterialTranslator::exportBrdfNode(uint32_t info, LayerSelect select) {
    auto* n = new ExportBrdfNode;
    const bool metal =
        (info & (VORN_BAKE_INFO_DIFFUSE | VORN_BAKE_INFO_SPECULAR | VORN_BAKE_INFO_FRESNEL)) != 0;
    auto channel = [&](const char* name, int components) {
        return registry_.create_channel(components, prefixed(name, select).c_str());
    };
    if ((info & VORN_BAKE_INFO_BASE_COLOR) || metal) n->color = channel("color", 3);
    if (metal) n->metalness = channel("metalness", 1);
    if (info & VORN_BAKE_INFO_SPECULAR) n->specular_reflection = channel("specular_reflection", 3);
    if (info & (VORN_BAKE_INFO_DIFFUSE | VORN_BAKE_INFO_ROUGHNESS)) n->roughness = channel("roughness", 1);
    if (info & VORN_BAKE_INFO_TRANSMISSION) n->transmission = channel("transmission", 3);
    // The writer's channels: colour, roughness, metalness, glossy reflection, transmission.
    const TextureId ids[5] = {n->color, n->roughness, n->metalness, n->specular_reflection, n->transmission};
    auto* w = new ExportBrdfWriter(ids, select);
    w->node = n;
    add_writer(w);
    return n;
}

// Describes the layer by separate lobes, one channel for each reported bit. select only changes
// the channel names and what the writer reads.
Node* MaterialTranslator::simpleBsdfNode(uint32_t info, LayerSelect select, vornShader*) {
    auto* n = new SimpleBSDFNode;
    auto channel = [&](const char* name, int components) {
        return registry_.create_channel(components, prefixed(name, select).c_str());
    };
    if (info & VORN_BAKE_INFO_DIFFUSE) n->diffuse = channel("diffuse", 3);
    if (info & VORN_BAKE_INFO_AMBIENT) n->ambient = channel("ambient", 3);
    if (info & VORN_BAKE_INFO_SPECULAR) n->specular = channel("specular", 3);
    if (info & VORN_BAKE_INFO_ROUGHNESS) n->roughness = channel("roughness", 1);
    if (info & VORN_BAKE_INFO_FRESNEL) n->fresnel0 = channel("fresnel0", 3);
    // In opacity mode the transmission channel is left out even when the shader reports
    // transmission.
    if ((info & VORN_BAKE_INFO_TRANSMISSION) && !(flags_ & kTranslateOpacityMode))
        n->transmission = channel("transmission", 3);
    // The writer knows channels by position, so lobes without a channel still hold their slot with
    // a default id.
    const TextureId ids[6] = {n->diffuse,   n->ambient,  n->specular,
                              n->roughness, n->fresnel0, n->transmission};
    auto* w = new SimpleBsdfWriter(ids, select);
    w->node = n;
    add_writer(w);
    return n;
}

}  // namespace vorn::bake
