#pragma once
// Translation of an object's material into the bake node tree that tells the client what the
// baked material is made of, and into the material evaluators that fill its channels.

#include <cstdint>
#include <memory>
#include <vector>

#include "channels.h"
#include "vorn/bake.h"
#include "writers.h"

struct vornMaterial;

namespace vorn::bake {

// Translator flags (bits of the target's flags beside the output channels).
enum : int32_t {
    kTranslateFlat = 0x1,
    kTranslateBaseLobes = 0x2,  // the BSDF reads base lobes only; the label layer is exported
    kTranslateNoOpacity = 0x4,
    kTranslateNoNormal = 0x8,
    kTranslateFlatTwoSided = 0x100,
    kTranslateOpacityMode = 0x400,
    kTranslateExportBrdf = 0x800,
    kTranslateFlatMarginNormal = 0x2000,
};

// Bakes the material's surface shader at a texel and hands the lobes to its channel writers.
class MaterialEvaluator : public Evaluator {
public:
    explicit MaterialEvaluator(vornShader* shader) : shader_(shader) {}
    ~MaterialEvaluator() override;
    // New writers go to the head of the chain: the chain runs newest first.
    void add(ChannelWriter* writer) {
        writers_.insert(writers_.begin(), std::unique_ptr<ChannelWriter>(writer));
    }
    size_t writer_count() const { return writers_.size(); }
    vornShader* shader() const { return shader_; }

    void prepare(vornRay& ray) override;
    void bind(ChannelRegistry& registry) override;
    void evaluate(vornRay& ray) override;

private:
    vornShader* shader_;
    std::vector<std::unique_ptr<ChannelWriter>> writers_;
};

class MaterialTranslator {
public:
    MaterialTranslator(vornScene* scene, vornObject* object, int32_t flags, ChannelRegistry& registry);
    ~MaterialTranslator();
    MaterialTranslator(const MaterialTranslator&) = delete;
    MaterialTranslator& operator=(const MaterialTranslator&) = delete;

    void translate(vornMaterial* material);
    MaterialNode* translateMaterial(vornMaterial* material);
    Node* translateBsdf(uint32_t info, vornShader* shader);
    Node* exportBrdfNode(uint32_t info, LayerSelect select);
    Node* simpleBsdfNode(uint32_t info, LayerSelect select, vornShader* shader);

    // The tree built (the caller owns it) and the evaluators created, in their order.
    Node* take_root() { return root_.release(); }
    std::vector<std::unique_ptr<Evaluator>>& evaluators() { return evaluators_; }

private:
    void add_writer(ChannelWriter* writer);

    vornScene* scene_;
    vornObject* object_;
    std::unique_ptr<Node> root_;
    MaterialEvaluator* current_ = nullptr;
    std::vector<std::unique_ptr<Evaluator>> evaluators_;
    ChannelRegistry& registry_;
    int32_t flags_;
    vornRay* ray_ = nullptr;
};

}  // namespace vorn::bake
