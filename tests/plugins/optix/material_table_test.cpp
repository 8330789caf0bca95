// The material table: slots and offsets, lookups, loading and the re-conversion set.
#include <gtest/gtest.h>

#include "gpu_records_support.h"
#include "optix_context.h"
#include "solmere_cuda/cuda_sim.h"

namespace {

using namespace optix_test;

// Slots follow the order of adding, so id 7 gets 0 and id 3 gets 1. A second add of id 7 is
// refused and its owner stays 2 instead of becoming 5.
TEST(GpuMaterials, SlotsOffsetsAndLookups) {
    Conversion c;
    vornGPU_materials& t = c.table;
    EXPECT_TRUE(t.add(7, 2));
    EXPECT_TRUE(t.add(3, -1));
    EXPECT_FALSE(t.add(7, 5));
    EXPECT_EQ(t.slotOf(7), 0);
    EXPECT_EQ(t.slotOf(3), 1);
    EXPECT_EQ(t.slotOf(4), -1);
    // The offset is not the slot number: slot 1 starts at 5. An unknown id gives -1 here, as it
    // does for the slot.
    EXPECT_EQ(t.sbtOffsetOf(3), 5);
    EXPECT_EQ(t.sbtOffsetOf(4), -1);
    EXPECT_EQ(t.owners().at(7), 2);
    ASSERT_EQ(t.entries().size(), 2u);
    EXPECT_EQ(t.entries()[1].id, 3u);

    vorn_test::MessageCapture capture;
    // A missing record is reported and gives 0, while a missing medium gives 0 silently. The
    // message total of 1 at the end of the test checks that difference.
    EXPECT_EQ(t.recordOf(99), 0u);
    EXPECT_EQ(capture.count("Cannot find material id #99\n"), 1);
    EXPECT_EQ(t.mediumOf(static_cast<uint32_t>(-1)), 0u);
    EXPECT_EQ(t.mediumOf(99), 0u);
    t.setMedium(1, 0x4000, "glass_medium");
    // setMedium takes a slot, not a material id: slot 1 above is id 3, and slot 5 lies past the
    // two entries, so nothing is stored.
    t.setMedium(5, 0x5000, "ignored");
    EXPECT_EQ(t.mediumOf(3), 0x4000u);
    EXPECT_EQ(t.entries()[1].medium_name, "glass_medium");
    EXPECT_EQ(capture.messages().size(), 1u);
}

TEST(GpuMaterials, EmptyLoadBeginsTheStoreWithoutProgress) {
    Conversion c;
    // A record left in the store, which the load has to discard even though the table itself has
    // no entries.
    c.store.addRecord(4, "abcd", 4);
    // With nothing to convert, the load must leave this value as it is.
    vorn_progress_set(c.scene(), 0.25f);
    vorn_test::MessageCapture capture;
    vorn_set_verbosity(VORN_MSG_NOTE);  // the mode text is a note
    c.table.load(c.scene());
    EXPECT_EQ(capture.count("Load GPU materials\n"), 1);
    EXPECT_EQ(c.store.materialCount(), 0u);
    EXPECT_FLOAT_EQ(vorn_progress_get(c.scene()), 0.25f);
}

// The third argument of material() is the flag word. 0x40 puts the material into the flagged set
// when it is loaded, and a later reload of that one material looks at the word again.
TEST(GpuMaterials, FlaggedMaterialsFollowTheFlagWord) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    vornShader* s = c.shader("gpu_test");
    answers()[s].block.assign(16, 0);
    const uint32_t id = c.material("moving", s, 0x40);
    const uint32_t still = c.material("still", c.shader("gpu_test"));
    c.table.load(c.scene());
    EXPECT_EQ(c.table.flagged().count(id), 1u);
    EXPECT_EQ(c.table.flagged().count(still), 0u);
    // Unlike an empty load, this one moves the progress, which stands at 0.75 afterwards.
    EXPECT_FLOAT_EQ(vorn_progress_get(c.scene()), 0.75f);
    EXPECT_NE(c.table.recordOf(id), 0u);
    EXPECT_NE(c.table.recordOf(still), 0u);

    vorn_material_from_id(*c.scene(), id)->flags &= ~0x40u;
    // Reloading with the bit cleared takes the id out of the set but still gives the material a
    // record.
    c.table.reloadMaterial(c.scene(), id);
    EXPECT_EQ(c.table.flagged().count(id), 0u);
    // The whole list is compared, so this also shows that the first load dropped no textures and
    // that the other material was not touched.
    EXPECT_EQ(c.textures.dropped, std::vector<uint32_t>{id});
    EXPECT_NE(c.table.recordOf(id), 0u);

    // Unknown ids and materials without a surface shader leave the slot without a record.
    vorn_test::MessageCapture capture;
    // The table accepts an id the scene does not have; the load is what reports it and leaves its
    // record at 0.
    c.table.add(5000, -1);
    c.table.load(c.scene());
    EXPECT_EQ(capture.count("Cannot find material with id 5000\n"), 1);
    EXPECT_EQ(c.table.recordOf(5000), 0u);
}

TEST(GpuMaterials, ReloadFlaggedConvertsTheFlaggedOnly) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    vornShader* s = c.shader("gpu_test");
    const uint32_t id = c.material("moving", s, 0x40);
    const uint32_t still = c.material("still", c.shader("gpu_test"));
    c.table.load(c.scene());
    // Kept so that the comparison after reloadFlagged can show the unflagged material still has
    // its old record.
    const uint64_t stillRecord = c.table.recordOf(still);
    c.table.reloadFlagged(c.scene());
    EXPECT_EQ(c.textures.dropped, std::vector<uint32_t>{id});
    EXPECT_EQ(c.table.recordOf(still), stillRecord);
    // After clear the lookups behave as if the id had never been added.
    c.table.clear(c.scene());
    EXPECT_EQ(c.table.slotOf(id), -1);
}

// A time-dependent material converted again on every time step keeps one set of records: the
// records of its previous conversion go first.
TEST(GpuMaterials, ReloadFlaggedKeepsOneSetOfRecords) {
    Conversion c;
    c.programs.add("vorn_composite", 0);
    c.programs.add("gpu_test", 0);
    vornShader* subs[2] = {c.shader("gpu_test"), c.shader("gpu_test")};
    vornShader* s = c.shader("vorn_composite");
    std::vector<unsigned char> block(24, 0);
    vornShader** list = subs;
    // The block holds a pointer to the array, not its elements, with the count of 2 at byte 8. The
    // array has to live through the reloads below, since each conversion reads the block again.
    put(block, 0, list);
    put<int32_t>(block, 8, 2);
    answers()[s].block = block;
    const uint32_t id = c.material("moving mix", s, 0x40);
    c.table.load(c.scene());
    ASSERT_EQ(c.store.extraCount(id), 3u);
    // Counted after the first load, so records that pile up over the three steps would show as a
    // higher number.
    const size_t live = cuda_sim::liveAllocations();
    for (int step = 0; step < 3; ++step) c.table.reloadFlagged(c.scene());
    EXPECT_EQ(c.store.extraCount(id), 3u);
    EXPECT_EQ(cuda_sim::liveAllocations(), live);
    EXPECT_NE(c.table.recordOf(id), 0u);
}

// The callable-stack computation reads the medium records and their program names.
class StackPrograms final : public vornOptix_programs {
public:
    // Scripted sizes by program name, zero for a name not listed. A null name becomes an empty
    // string first, because building a std::string from null is undefined.
    OptixStackSizes stack_sizes(const char* name) const override {
        OptixStackSizes s{};
        const std::string n = name ? name : "";
        if (n == "gpu_test") s.dssDC = 16, s.cssCC = 8;
        if (n == "heterogeneous_medium") s.dssDC = 100;
        if (n == "gpu_other") s.dssDC = 40, s.cssCC = 2;
        return s;
    }
};

TEST(GpuMaterials, CallableStacksOverTheLoadedTable) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    // A scattering surface whose density shader is also its "density_multiplier".
    vornShader* density = c.shader("gpu_other");
    c.programs.add("gpu_other", 1);
    std::vector<unsigned char> block(80, 0);
    // The density shader's pointer sits at byte 32 of the block. The same shader is also given by
    // name below, so it can be reached by two ways and is walked twice.
    std::memcpy(block.data() + 32, &density, sizeof density);
    vornShader* surface = c.shader("gpu_test", [&](vornScene_api& api) {
        api.parameter("density_multiplier", VORN_TYPE_SHADER_REF, &density);
    });
    answers()[surface] = blockAnswer(block, VORN_GPU_PARAMETERS_SCATTERING);
    c.material("smoke", surface);
    c.table.load(c.scene());
    ASSERT_EQ(c.table.entries()[0].medium_name, "heterogeneous_medium");
    EXPECT_NE(c.table.entries()[0].medium, 0u);

    // The surface's walk (the density shader's 40 + its own 16), the medium program's 100 and the
    // "density_multiplier" shader's walk once more.
    StackPrograms programs;
    vornOptix context(0, -1);
    // The context is used without init; it needs just the programs and the table. Both are
    // declared before it, so they outlive it.
    context.set_programs(&programs);
    context.set_materials(&c.table);
    unsigned direct = 0, depth = 0;
    context.callable_stack_sizes(c.scene(), &direct, &depth);
    // 40 + 16 for the surface's walk, 100 for the medium and 40 for the second density walk make
    // 196.
    EXPECT_EQ(direct, 40u + 16u + 100u + 40u);
    // The depth is 2 + 8 = 10: the repeated density walk adds to the direct size but does not
    // raise this one.
    EXPECT_EQ(depth, 2u + 8u);
}

}  // namespace
