// The texture harness through the real core: the emitter's "color" read from its linked node at
// every hit, pictures that do not depend on the thread count, and the link the core refuses at
// set-up because the node's result cannot be a colour.

#include "texture_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"

namespace {

using vorn_test::HarnessQuad;
using vorn_test::HarnessView;
using vorn_test::MessageCapture;
using vorn_test::Picture;
using vorn_test::TextureHarness;

// The texture coordinates of the hit as a colour (u, v, 0.25): a node that counts its calls.
class UvColour : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override {
        ++calls;
        vornTex_area area;
        if (!ray.hit_object || !ray.hit_object->surface_info(ray, area)) area.u = area.v = 0.0f;
        out = {area.u, area.v, 0.25f};
        return 1;
    }
    int calls = 0;  // one pixel's rays come from one thread at a time only in the one-thread test
};

// A texture-mapping node: it fills a vornTex_area, whose first floats would read as a colour.
class FixedMapping : public vornShader {
public:
    int evaluate(vornColor& out, vornRay&) override {
        auto* area = reinterpret_cast<vornTex_area*>(&out);
        *area = vornTex_area{};
        area->u = 0.9f;
        area->v = 0.8f;
        return 1;
    }
};

// A switched-off input: no result, and it says so.
class Disabled : public vornShader {
public:
    bool info(vornRay*, int query, void* answer) override {
        if (query != VORN_QUERY_DISABLED) return false;
        *static_cast<int32_t*>(answer) = 1;
        return true;
    }
};

template <class T>
class TestInstaller : public vornInstaller {
public:
    explicit TestInstaller(int result) : result_(result) {}
    int return_type() const override { return result_; }
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }

private:
    int result_;
};

const vornInstaller* uvColourInstaller() {
    static const TestInstaller<UvColour> installer(VORN_TYPE_COLOR);
    return &installer;
}
const vornInstaller* disabledInstaller() {
    static const TestInstaller<Disabled> installer(VORN_TYPE_NONE);
    return &installer;
}
const vornInstaller* mappingInstaller() {
    static const TestInstaller<FixedMapping> installer(VORN_TYPE_TEXTURE_MAPPING);
    return &installer;
}

TEST(TextureHarness, TheEmitterReadsItsLinkedColourAtEveryHit) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vorn_register_shader(h.scene(), "harness_uv_colour", uvColourInstaller());
    vornShader* node = h.node("harness_uv_colour");
    ASSERT_NE(node, nullptr);
    HarnessView view;
    view.columns = view.rows = 4;
    view.samples = 8;
    view.threads = 1;
    Picture p;
    ASSERT_TRUE(h.render(node, {}, view, p)) << h.error();
    EXPECT_EQ(static_cast<UvColour*>(node)->calls, 4 * 4 * 8);
    // Each pixel's mean of (u, v) lies over its own cell of the quad; blue is the node's constant.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const Picture::Cell c = p.cell(i, j);
            const vornColor& px = p.at(i, j);
            EXPECT_GE(px.r, c.x0) << i << "," << j;
            EXPECT_LE(px.r, c.x1) << i << "," << j;
            EXPECT_GE(px.g, c.y0) << i << "," << j;
            EXPECT_LE(px.g, c.y1) << i << "," << j;
            EXPECT_FLOAT_EQ(px.b, 0.25f);
        }
    // The colour parameter says it is read per hit.
    const vornMaterial* material = vorn_material_find(h.scene(), TextureHarness::kMaterial);
    ASSERT_NE(material, nullptr);
    vornShader* light = material->surface();
    ASSERT_NE(light, nullptr);
    const char* help = vorn_shader_parameter_help(light, "color");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(std::strncmp(help, "-varying-", 9), 0) << help;
}

// A picture of the object information node's coordinates over a quad lying off the origin.
Picture coordinates(int threads) {
    TextureHarness h;
    EXPECT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_object_info");
    HarnessQuad quad;
    quad.x0 = -0.5, quad.y0 = 0.25, quad.x1 = 1.5, quad.y1 = 1.0, quad.z0 = 0.3;
    HarnessView view;
    view.x0 = 0.0, view.y0 = 0.25, view.x1 = 1.0, view.y1 = 1.0;
    view.columns = 24, view.rows = 16, view.samples = 4, view.threads = threads;
    Picture p;
    EXPECT_TRUE(h.render(node, quad, view, p)) << h.error();
    return p;
}

TEST(TextureHarness, APictureOnAllThreadsEqualsOneOnOneThread) {
    const Picture all = coordinates(0), one = coordinates(1);
    ASSERT_EQ(all.pixels.size(), 24u * 16u);
    EXPECT_TRUE(all == one);
    // And it is the picture asked for: the window's cells of the quad.
    EXPECT_GE(all.at(23, 15).r, all.cell(23, 15).x0);
    EXPECT_GE(all.at(0, 15).g, all.cell(0, 15).y0);
    EXPECT_LE(all.at(0, 0).g, all.cell(0, 0).y1);
}

TEST(TextureHarness, ANodeWhoseResultCannotBeAColourIsRefusedAtSetUp) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vorn_register_shader(h.scene(), "harness_mapping", mappingInstaller());
    vornShader* node = h.node("harness_mapping");
    ASSERT_NE(node, nullptr);
    HarnessView view;
    view.columns = view.rows = 2;
    view.samples = 2;
    const vornColor own{0.2f, 0.4f, 0.6f};
    Picture p;
    MessageCapture log;
    ASSERT_TRUE(h.render(node, {}, view, p, own)) << h.error();
    int warnings = 0;
    for (const auto& [level, text] : log.messages())
        if (level == VORN_MSG_WARNING && text.find("harness_mapping") != std::string::npos) {
            ++warnings;
            EXPECT_NE(text.find("\"color\""), std::string::npos) << text;
            EXPECT_NE(text.find(TextureHarness::kMaterial), std::string::npos) << text;
        }
    EXPECT_EQ(warnings, 1);
    // The material shows its own colour, not the mapping's record.
    for (const vornColor& c : p.pixels) {
        EXPECT_FLOAT_EQ(c.r, own.r);
        EXPECT_FLOAT_EQ(c.g, own.g);
        EXPECT_FLOAT_EQ(c.b, own.b);
    }
}

TEST(TextureHarness, ASwitchedOffInputStandsForNoLinkWithoutAWarning) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vorn_register_shader(h.scene(), "harness_disabled", disabledInstaller());
    vornShader* node = h.node("harness_disabled");
    ASSERT_NE(node, nullptr);
    HarnessView view;
    view.columns = view.rows = 2;
    view.samples = 1;
    const vornColor own{0.7f, 0.1f, 0.3f};
    Picture p;
    MessageCapture log;
    ASSERT_TRUE(h.render(node, {}, view, p, own)) << h.error();
    EXPECT_EQ(log.count_containing("harness_disabled"), 0);
    for (const vornColor& c : p.pixels) EXPECT_EQ(c, own);
}

}  // namespace
