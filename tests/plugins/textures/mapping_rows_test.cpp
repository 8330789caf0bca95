// The mapping rows at the head of the weave, carbon and brushed tables: the defaults they tell
// are the values a new node holds.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mapping/texture_mapping.h"
#include "patterns/brushed.h"
#include "patterns/carbon.h"
#include "patterns/weave.h"

namespace {

using namespace vorn::tex;

// The table and the factory must belong to the same node type, since offsets from the one are used
// to read the other.
struct Case {
    const char* name;
    const vornParameter_info* table;
    std::unique_ptr<vornShader> (*make)();
};

template <class T>
std::unique_ptr<vornShader> make() {
    return std::make_unique<T>();
}

class MappingRows : public testing::TestWithParam<Case> {};

TEST_P(MappingRows, TellTheDefaultsOfANewNode) {
    const Case& c = GetParam();
    const std::unique_ptr<vornShader> node = c.make();
    const auto* bytes = reinterpret_cast<const unsigned char*>(node.get());
    // Covers only the leading rows that the three tables share; the pattern's own parameters after
    // them are not looked at.
    for (int i = 0; i < kMappingParameterCount; ++i) {
        const vornParameter_info& row = c.table[i];
        // The offset counts from the start of the node, so the value is read from raw bytes
        // without knowing the member's name.
        const int offset = vorn_parameter_storage_offset(c.table, i);
        double held;
        if (row.type == VORN_TYPE_INT) {
            int32_t v;
            std::memcpy(&v, bytes + offset, sizeof v);
            held = v;
        } else if (row.type == VORN_TYPE_FLOAT) {
            float v;
            std::memcpy(&v, bytes + offset, sizeof v);
            held = v;
        } else {
            continue;  // the matrix (identity) and the mapping node (none)
        }
        // Both sides are narrowed to float: a default of 0.1 held in double would otherwise differ
        // from a member holding 0.1f.
        EXPECT_EQ(static_cast<float>(row.default_value.v[0]), static_cast<float>(held))
            << c.name << " " << row.name;
    }
}

// The last argument names each test after its node; GoogleTest needs these names unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Textures, MappingRows,
                         testing::Values(Case{"weave2", kWeave2Parameters, make<Weave2Node>},
                                         Case{"carbon2", kCarbon2Parameters, make<Carbon2Node>},
                                         Case{"brushed2", kBrushed2Parameters, make<Brushed2Node>}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
