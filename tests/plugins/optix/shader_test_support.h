#pragma once
// A shader registry over the simulated OptiX library and device, and checks of the embedded
// shader modules that both builds of the back end share.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gpu_memory.h"
#include "gpu_programs.h"
#include "gpu_shaders.h"
#include "optix_functions.h"
#include "optix_sim_library.h"
#include "shader_names.h"
#include "sim_devices.h"

namespace shader_test {

// Counts what the registry asks of the memory manager.
class CountingMemory final : public vornGPU_memory {
public:
    bool ensureFree(int, uint64_t) override { return true; }
    bool reserve(uint64_t bytes) override {
        reserved.push_back(bytes);
        return true;
    }
    bool allocArray(cudaArray_t*, const cudaChannelFormatDesc&, size_t) override { return false; }
    bool allocArray2D(cudaArray_t*, const cudaChannelFormatDesc&, size_t, size_t) override { return false; }
    bool allocArray3D(cudaArray_t*, const cudaChannelFormatDesc&, cudaExtent) override { return false; }
    unsigned bestDevice() override { return 0; }
    void synchronize() override {}
    std::vector<uint64_t> reserved;
};

struct ShaderSim {
    optix_test::SimDevices devices{{{"Sim A", 1000 * optix_test::MB}}};
    optix_test::OptixSim library;
    vornGPU_status status = 1;
    vornOptix_functions functions{&status};
    OptixDeviceContext context = nullptr;
    OptixModuleCompileOptions moduleOptions{
        64, OPTIX_COMPILE_OPTIMIZATION_LEVEL_3, OPTIX_COMPILE_DEBUG_LEVEL_NONE, nullptr, 0, 0, nullptr};
    OptixPipelineCompileOptions pipelineOptions{0, 2, 2, 2, 0, "gpu_scene", 0};
    CountingMemory memory;
    vornOptix_shaders shaders{&pipelineOptions, &moduleOptions, &status, &functions, &memory};

    ShaderSim() {
        vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
        EXPECT_TRUE(functions.init());
        EXPECT_TRUE(functions.deviceContextCreate(nullptr, nullptr, &context));
        shaders.set_context(context);
        library.reset();
    }
    ~ShaderSim() {
        status = 1;
        shaders.destroy_program_groups();
        functions.deviceContextDestroy(context);
        vorn_optix_test::setLibrary(nullptr);
    }
    size_t compiles() const { return library.count("optixModuleCreateFromPTX"); }
    std::string entry(OptixProgramGroup g) const {
        return library.get<optixSimGroupEntry_t>("optixSimGroupEntry")(g);
    }
    // The direct-callable stack size the group reports.
    unsigned dss(OptixProgramGroup g) {
        OptixStackSizes s{};
        functions.accumulateStackSizes(g, &s);
        return s.dssDC;
    }
};

inline std::vector<unsigned char> deflate(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// "<result> <name>(<parameter types>)" for every function a PTX text declares, in text order;
// result "-" for none, "16" for a 16-byte block, else the type (b32, b64).
inline std::vector<std::string> declaredFunctions(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = text.find(".func"); at != std::string::npos; at = text.find(".func", at + 5)) {
        size_t p = at + 5;
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        std::string result = "-";
        if (text[p] == '(') {
            const size_t close = text.find(')', p);
            const std::string decl = text.substr(p, close - p);
            result = decl.find("[16]") != std::string::npos   ? "16"
                     : decl.find(".b32") != std::string::npos ? "b32"
                     : decl.find(".b64") != std::string::npos ? "b64"
                                                              : "?";
            p = close + 1;
            while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        }
        const size_t open = text.find('(', p);
        std::string name = text.substr(p, open - p);
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return std::isspace(c); }),
                   name.end());
        const size_t close = text.find(')', open);
        const std::string params = text.substr(open + 1, close - open - 1);
        std::string types;
        for (size_t q = params.find(".param"); q != std::string::npos; q = params.find(".param", q + 6)) {
            const size_t t = params.find('.', q + 6);
            if (!types.empty()) types += ",";
            types += params.substr(t + 1, 3);
        }
        out.push_back(result + " " + name + "(" + types + ")");
    }
    return out;
}

// The declarations every module of a kind carries (the GPU programs call them by SBT offset).
inline const std::vector<std::string>& expectedFunctions(int kind) {
    static const std::map<int, std::vector<std::string>> table = {
        {0,
         {"- __direct_callable__sample(b64,b64,b64)", "16 __direct_callable__eval(b64,b64,b64)",
          "b32 __direct_callable__info(b64,b64,b32,b64)", "b32 __direct_callable__shadow(b64,b64,b64)",
          "b32 __direct_callable__alpha(b64,b64)"}},
        {1,
         {"- __direct_callable__shade(b64,b64,b64)", "- __direct_callable__bump(b64,b64,b64)",
          "b32 __direct_callable__info(b64,b64,b32,b64)"}},
        {2,
         {"b32 __direct_callable__sample(b64,b64,b64,b64,b64)",
          "b32 __direct_callable__eval(b64,b64,b64,b64)", "b32 __direct_callable__shadow(b64,b64,b64)",
          "- __direct_callable__transmittance(b64,b64,b64)"}},
    };
    static const std::vector<std::string> none;
    auto it = table.find(kind);
    return it == table.end() ? none : it->second;
}

// The inflated text of a module row (empty on failure, which is reported).
inline std::string inflateRow(const vornOptix_shader_row& row) {
    const uint32_t length = vorn_optix::recordLength(row.record);
    std::string text(length, '\0');
    uLongf produced = length;
    uLong consumed = row.packed_size;
    const int z = uncompress2(reinterpret_cast<Bytef*>(text.data()), &produced, row.record + 16, &consumed);
    EXPECT_EQ(z, Z_OK) << row.names[0];
    EXPECT_EQ(produced, length) << row.names[0];
    EXPECT_EQ(consumed, row.packed_size) << row.names[0];
    return z == Z_OK ? text : std::string();
}

struct TableCounts {
    size_t modules = 0, names = 0, fallbacks = 0;
    size_t kinds[3] = {};
};

// Checks every module row's slot, stream and text; answers the table's counts.
inline TableCounts checkEmbeddedRows(const std::string& isa) {
    TableCounts counts;
    size_t count = 0;
    const vornOptix_shader_row* rows = vornOptix_shader_rows(&count);
    for (size_t i = 0; i < count; ++i) {
        const vornOptix_shader_row& row = rows[i];
        if (row.kind < 0) {
            ++counts.fallbacks;
            EXPECT_EQ(row.record, nullptr);
            continue;
        }
        ++counts.modules;
        counts.names += row.name_count;
        if (row.kind > 2) {
            ADD_FAILURE() << row.names[0] << ": kind " << row.kind;
            continue;
        }
        ++counts.kinds[row.kind];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(row.record) % 16, 0u) << row.names[0];
        for (int b = 4; b < 16; ++b) EXPECT_EQ(row.record[b], 0) << row.names[0] << " byte " << b;
        EXPECT_EQ(row.record[16] & 0x0f, 8) << "an RFC 1950 stream (deflate)";
        EXPECT_EQ(((row.record[16] << 8) | row.record[17]) % 31, 0) << "an RFC 1950 header";
        const std::string text = inflateRow(row);
        EXPECT_NE(text.find("\n.version " + isa + "\n"), std::string::npos) << row.names[0];
        EXPECT_NE(text.find("\n.target sm_52\n"), std::string::npos) << row.names[0];
        EXPECT_NE(text.find("\n.address_size 64\n"), std::string::npos) << row.names[0];
        EXPECT_EQ(text.find(".entry"), std::string::npos) << row.names[0];
        EXPECT_EQ(declaredFunctions(text), expectedFunctions(row.kind)) << row.names[0];
    }
    return counts;
}

}  // namespace shader_test
