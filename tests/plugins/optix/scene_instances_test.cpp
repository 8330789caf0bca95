// The scene instances and the per-object records over a scene of the real core, on one simulated
// device whose context builds through the simulated library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_fixture.h"
#include "gpu_geometry.h"
#include "gpu_instances.h"
#include "gpu_material_table.h"
#include "optix_functions.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/rt_api.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using optix_test::Context;
using optix_test::MB;
using optix_test::OptixSim;
using optix_test::SimDevices;

// Copies count elements, not bytes, into host memory, so T must be a plain type that can be copied
// byte by byte. A count of 0 skips the copy and p is not read.
template <class T>
std::vector<T> fromDevice(const void* p, size_t count) {
    std::vector<T> out(count);
    if (count) cudaMemcpy(out.data(), p, count * sizeof(T), cudaMemcpyDeviceToHost);
    return out;
}

// A unit square in the plane z = 0. Its area of 1 is what makes the light value in the record test
// come out as the square of the scale.
void square(vornScene_api& api, const char* name, const char* material) {
    vorn_test::quad(api, name, material, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
}

// Adds a real scene session to the one-device store. Each test makes its own vornGPU_instances and
// takes it through prepare, collect, upload and build in this order, stopping earlier when the
// later steps do not matter.
struct OptixSceneInstances : public optix_test::OptixStoreFixture {
    vorn_test::Session session;
    vornGPU_materials table;
    vornGPU_scene params{};

    vornScene* scene() { return session.scene(); }
    vornObject* object(const char* name) { return vorn_object_find(scene(), name); }
    vornMaterial* material(const char* name) { return vorn_material_find(scene(), name); }

    // a, its instance b (moved), h hidden by its flags, v hidden by its material, m of a marking
    // material, k inside group g, a sphere, and a mesh light scaled by 2.
    void buildScene() {
        vornScene_api& api = session.api();
        // The three materials start out the same; only the flags set at the end of this function
        // tell them apart.
        for (const char* name : {"plain", "veiled", "marker"})
            vorn_test::material(api, name, "vorn_diffuse", "diffuse", vornColor(0.5f));
        vorn_test::emitter(api, "lamp", 1.0f);
        square(api, "a", "plain");
        // b has no arrays of its own, it names a as its source. Both are therefore expected to
        // share one record in the store and one acceleration structure.
        api.object_begin("b", true);
        api.geometry_begin("instance");
        const char* source = "a";
        api.parameter("source", VORN_TYPE_STRING, &source);
        api.geometry_end();
        api.material_use("plain");
        api.translate(5, 0, 0);
        api.object_end();
        square(api, "h", "plain");
        square(api, "v", "veiled");
        square(api, "m", "marker");
        api.group_begin("g", true);
        square(api, "k", "plain");
        api.group_end();
        api.object_begin("ball", true);
        api.geometry_begin("sphere");
        api.geometry_end();
        api.material_use("plain");
        api.object_end();
        square(api, "light", "lamp");
        api.end_scene();
        object("h")->flags |= VORN_OBJECT_HIDDEN;
        // With these flags v still gets an instance, but with a visibility mask of 0; the flag of
        // the marker material gives m the mask 2.
        material("veiled")->flags |= 0x8004;
        material("marker")->flags |= 0x10000;
    }
};

TEST_F(OptixSceneInstances, VisibleObjectsShareTheirGeometryAndGetMasks) {
    buildScene();
    vornGPU_instances instances(&word, &optix, &store);
    instances.prepare(scene(), context, device0.stream());
    instances.collect(scene(), &table);
    // Collected in hierarchy order; the hidden one and the sphere are not.
    std::vector<std::string> names;
    for (vornObject* o : instances.objects()) names.push_back(o->name);
    // Guards the next check, which takes the first five names and would step past the end of a
    // shorter list. Further objects such as the light may follow.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"a", "b", "v", "m", "k"}));
    ASSERT_NE(store.findTriangle(static_cast<uint32_t>(object("a")->id)), nullptr);
    // One reference from a itself and one from its instance b.
    EXPECT_EQ(store.findTriangle(static_cast<uint32_t>(object("a")->id))->refCount, 2u);
    EXPECT_EQ(store.findTriangle(static_cast<uint32_t>(object("h")->id)), nullptr);
    const auto& unsupported = vorn_get_error_info(scene())->unsupported_geometries;
    ASSERT_EQ(unsupported.size(), 1u);
    // The sphere is reported under the id of its hierarchy item, not the id of the object.
    EXPECT_EQ(unsupported[0].first, object("ball")->item->id);
    // The objects' materials are in the table.
    EXPECT_GE(table.slotOf(static_cast<uint32_t>(material("marker")->id)), 0);

    const vornGroup_item* g = object("k")->item->parent;
    // Marks the group of k by id ahead of upload and build. This is what turns the mask of k from
    // 1 into 5, while the other objects lie outside the group.
    instances.addMarked(g->id);
    instances.upload(scene(), &table);
    const uint64_t top = instances.build(scene(), &table, params);
    ASSERT_EQ(word, 1u);
    EXPECT_NE(top, 0u);
    EXPECT_EQ(params.top_handle, top);
    EXPECT_EQ(params.object_count, instances.object_count());
    EXPECT_EQ(params.objects, reinterpret_cast<uint64_t>(instances.recordBuffer()->data));
    EXPECT_EQ(library.count("optixAccelBuild:instances"), 1u);
    // There is one build for each geometry record, not for each object, since a and b share
    // theirs.
    EXPECT_EQ(library.count("optixAccelBuild:triangles"), store.triangles.size());

    const auto& list = instances.instances();
    ASSERT_EQ(list.size(), instances.object_count());
    const auto device = fromDevice<OptixInstance>(instances.instanceBuffer()->data, list.size());
    ASSERT_EQ(std::memcmp(device.data(), list.data(), list.size() * sizeof(OptixInstance)), 0);
    // In the order a, b, v, m, k: ordinary, ordinary, veiled by its material, marker material, and
    // ordinary with the 4 added by the marked group.
    const uint32_t masks[5] = {1, 1, 0, 2, 5};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(list[i].instanceId, i);
        EXPECT_EQ(list[i].visibilityMask, masks[i]);
        EXPECT_EQ(list[i].flags, 5u);
        const vornObject* o = instances.objects()[i];
        // Every material slot takes up five consecutive records, so a material in slot 2 gives the
        // offset 10.
        EXPECT_EQ(list[i].sbtOffset,
                  5u * static_cast<uint32_t>(table.slotOf(static_cast<uint32_t>(o->material->id))));
        // The scene keeps its matrix by columns and OptiX takes three rows of four. The x
        // translation of b, element 12 of the scene matrix, lands in element 3 of the instance.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(list[i].transform[4 * r + c], float(o->transform.e[4 * c + r]));
    }
    EXPECT_EQ(list[0].traversableHandle, list[1].traversableHandle);
    EXPECT_NE(list[0].traversableHandle, list[4].traversableHandle);
    EXPECT_FLOAT_EQ(list[1].transform[3], 5.0f);
    EXPECT_TRUE(instances.marked());

    // A second set-up over the unchanged scene builds no geometry again.
    instances.reset(scene());
    instances.prepare(scene(), context, device0.stream());
    instances.collect(scene(), &table);
    instances.upload(scene(), &table);
    instances.build(scene(), &table, params);
    EXPECT_EQ(library.count("optixAccelBuild:triangles"), store.triangles.size());
    // Still 2 and not 4: collecting again after the reset does not add to the references of the
    // first round.
    EXPECT_EQ(store.findTriangle(static_cast<uint32_t>(object("a")->id))->refCount, 2u);
}

TEST_F(OptixSceneInstances, MaterialsMissingFromTheTableGetNoInstance) {
    buildScene();
    vornGPU_instances instances(&word, &optix, &store);
    instances.prepare(scene(), context, device0.stream());
    // Collect and upload work with a full table and only the build gets the partial one, so it is
    // the build that meets the missing materials.
    vornGPU_materials full;
    instances.collect(scene(), &full);
    instances.upload(scene(), &full);
    vornGPU_materials partial;
    partial.add(static_cast<uint32_t>(material("plain")->id), -1);
    vorn_test::MessageCapture capture;
    instances.build(scene(), &partial, params);
    // Each material missing from the table is reported once and the build carries on with the
    // remaining objects.
    for (const char* name : {"veiled", "marker", "lamp"})
        EXPECT_EQ(capture.count("Cannot find material " + std::to_string(material(name)->id) + "\n"), 1)
            << name;
    std::vector<unsigned> ids;
    for (const OptixInstance& i : instances.instances()) ids.push_back(i.instanceId);
    // The objects are a, b, v, m, k and the light at 0 to 5. Positions 2, 3 and 5 drop out and k
    // keeps 4, so an instance id still finds its record.
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 1, 4}));  // ids keep the positions in the object list
    // The count covers the records, including those of objects that got no instance.
    EXPECT_EQ(params.object_count, instances.object_count());
}

TEST_F(OptixSceneInstances, EmptySceneHasNoTopLevelStructure) {
    session.api().end_scene();
    vornGPU_instances instances(&word, &optix, &store);
    instances.prepare(scene(), context, device0.stream());
    instances.collect(scene(), &table);
    instances.upload(scene(), &table);
    // A leftover value that the build has to overwrite with 0, so that no old handle stays in the
    // parameters.
    params.top_handle = 77;
    EXPECT_EQ(instances.build(scene(), &table, params), 0u);
    EXPECT_EQ(params.top_handle, 0u);
    EXPECT_EQ(params.object_count, 0u);
    EXPECT_EQ(library.count("optixAccelBuild"), 0u);
}

TEST_F(OptixSceneInstances, SurfaceGeometryIsReportedOnlyWhenAsked) {
    buildScene();
    // Without this flag the sphere is reported as unsupported, as the first test shows; with it
    // the report depends on the setting and on the flags of the parent group.
    object("ball")->flags |= VORN_OBJECT_NURBS;
    // Empties the list and starts with new instances each time, so every count comes from a single
    // collect.
    auto collect = [&] {
        vorn_get_error_info(scene())->unsupported_geometries.clear();
        vornGPU_instances instances(&word, &optix, &store);
        instances.prepare(scene(), context, device0.stream());
        instances.collect(scene(), &table);
        return vorn_get_error_info(scene())->unsupported_geometries.size();
    };
    EXPECT_EQ(collect(), 0u);
    vorn_gpu_settings(scene())->report_flag40_geometry = 1;
    EXPECT_EQ(collect(), 1u);
    vorn_gpu_settings(scene())->report_flag40_geometry = 0;
    object("ball")->item->parent->flags |= 0x400000;
    EXPECT_EQ(collect(), 0u);  // one of the two bits is not enough
    object("ball")->item->parent->flags |= 0x10000;
    EXPECT_EQ(collect(), 1u);
}

TEST_F(OptixSceneInstances, ObjectRecordsCarryGeometryMatricesAndLightData) {
    buildScene();
    vornMatrix scale;
    scale.e[0] = scale.e[5] = scale.e[10] = 2.0;
    // The scale has to be in place before the instances are prepared, as the light value of the
    // record depends on it.
    object("light")->set_local_transform(scale);
    const float edges[2] = {0.25f, 30.0f};
    // Sets a radius of 0.25 and an angle of 30 degrees on a alone. The record holds the cosine of
    // the angle, 0.866025, rather than the angle.
    ASSERT_TRUE(object("a")->info(nullptr, VORN_OBJECT_QUERY_ROUNDED_EDGES_SET, const_cast<float*>(edges)));
    vornGPU_instances instances(&word, &optix, &store);
    instances.prepare(scene(), context, device0.stream());
    instances.collect(scene(), &table);
    instances.upload(scene(), &table);
    instances.build(scene(), &table, params);
    ASSERT_EQ(word, 1u);
    const size_t n = instances.object_count();
    const auto device = fromDevice<vornGPU_object>(reinterpret_cast<const void*>(params.objects), n);
    // The records the device sees and the copy on the host must agree byte for byte.
    ASSERT_EQ(std::memcmp(device.data(), instances.records().data(), n * sizeof(vornGPU_object)), 0);
    const vornGPU_triangle& a = *store.findTriangle(static_cast<uint32_t>(object("a")->id));
    const vornGPU_object& ra = device[0];
    EXPECT_EQ(ra.vertices, reinterpret_cast<uint64_t>(a.vertices->pointer()));
    EXPECT_EQ(ra.indices, reinterpret_cast<uint64_t>(a.indices->pointer()));
    EXPECT_EQ(ra.normalIndices, ra.indices);  // no index arrays of their own
    EXPECT_EQ(ra.uvIndices, ra.indices);
    EXPECT_EQ(ra.kind, 1u);
    EXPECT_EQ(ra.objectId, object("a")->id);
    EXPECT_EQ(ra.renderLayer, 0);
    EXPECT_FLOAT_EQ(ra.opacity, 1.0f);
    EXPECT_FLOAT_EQ(ra.edgeRadius, 0.25f);
    EXPECT_NEAR(ra.edgeCosine, 0.866025f, 1e-6);
    EXPECT_EQ(device[1].vertices, ra.vertices);    // the instance shares the arrays
    EXPECT_FLOAT_EQ(device[1].world[3], 5.0f);     // transposed: translation in the last column
    EXPECT_FLOAT_EQ(device[1].edgeRadius, 0.25f);  // the instance shows its source's edges
    EXPECT_FLOAT_EQ(device[3].light, 1.0f);        // the marking material
    EXPECT_FLOAT_EQ(device[0].light, 0.0f);
    // Looked up by id, as the light comes after the objects whose positions are fixed. A result of
    // -1 means the object was not collected, so it is ruled out before being used as an index.
    const int light = instances.objectIndexById(object("light")->id);
    ASSERT_GE(light, 0);
    EXPECT_FLOAT_EQ(device[size_t(light)].light, 4.0f);  // unit square, scaled by 2
    EXPECT_EQ(instances.objectIndex(object("k")), 4);
    EXPECT_EQ(instances.objectIndexById(object("h")->id), -1);

    // The material pass alone keeps every pointer and matrix.
    const std::vector<vornGPU_object> before = instances.records();
    // before is a copy, so the records can be compared after this pass has worked on them in
    // place.
    instances.materialPass(scene(), &table);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(instances.records()[i].vertices, before[i].vertices);
        EXPECT_EQ(std::memcmp(instances.records()[i].world, before[i].world, sizeof before[i].world), 0);
        EXPECT_EQ(std::memcmp(instances.records()[i].pivot, before[i].pivot, sizeof before[i].pivot), 0);
    }
}

TEST_F(OptixSceneInstances, PivotClimbsToBelowTheTopOrAModelGroup) {
    vornScene_api& api = session.api();
    vorn_test::material(api, "plain", "vorn_diffuse", "diffuse", vornColor(0.5f));
    api.group_begin("outer", true);
    api.translate(10, 0, 0);
    // This square lies in outer but not in inner, which gives the two groups different centres.
    // Without it the test could not tell which group the pivot came from.
    square(api, "far", "plain");
    api.group_begin("inner", true);
    api.translate(0, 3, 0);
    square(api, "o", "plain");
    api.group_end();
    api.group_end();
    api.end_scene();
    const vornGroup_item* inner = object("o")->item->parent;
    const vornGroup_item* outer = inner->parent;
    // Goes through a new set of instances on each call, so a change to the group flags between two
    // calls takes effect.
    auto pivot = [&] {
        vornGPU_instances instances(&word, &optix, &store);
        instances.prepare(scene(), context, device0.stream());
        instances.collect(scene(), &table);
        instances.upload(scene(), &table);
        const int i = instances.objectIndex(object("o"));
        const float* p = instances.records()[size_t(i)].pivot;
        return vornVector(p[0], p[1], p[2]);
    };
    // Both centres, that of outer included, go through the transform of inner, the group that
    // holds the object.
    auto expected = [&](const vornGroup_item* node) {
        vornVector w;
        inner->transform.transform_pos(node->get_local_center(), w);
        return w;
    };
    const vornVector climbed = pivot(), toOuter = expected(outer);
    EXPECT_NEAR(climbed.x, toOuter.x, 1e-5);
    EXPECT_NEAR(climbed.y, toOuter.y, 1e-5);
    // Without the flag the pivot climbs to outer, the last group below the top. With it outer
    // counts as a model group and the climb ends one step earlier, at inner.
    const_cast<vornGroup_item*>(outer)->flags |= 0x20000;
    const vornVector stopped = pivot(), atInner = expected(inner);
    EXPECT_NEAR(stopped.x, atInner.x, 1e-5);
    EXPECT_NEAR(stopped.y, atInner.y, 1e-5);
    // The two expected pivots must lie clearly apart, or both comparisons above would pass with a
    // climb that never stops.
    EXPECT_GT(std::fabs(toOuter.x - atInner.x) + std::fabs(toOuter.y - atInner.y), 0.1);
}

}  // namespace
