#pragma once
// The GPU programs of the texture tests: the PTX text of a packed program, and the checks every
// solid texture's GPU form passes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "gpu/programs.h"
#include "vorn/gpu.h"

namespace texture_test {

// The PTX text of the texture's program, `length` bytes when whole; empty when it does not inflate.
inline std::string programText(vorn::tex::GpuTexture which, size_t length) {
    const vorn::tex::GpuProgram program = vorn::tex::gpuProgram(which);
    std::string text(length, '\0');
    uLongf size = text.size();
    if (!program.data || uncompress(reinterpret_cast<Bytef*>(text.data()), &size, program.data,
                                    program.compressed_length) != Z_OK)
        return {};
    text.resize(size);
    return text;
}

// A solid texture's GPU form: kind 5 with a block of `block` bytes, the plug-in's own program,
// which inflates to self-contained PTX 7.0 for sm_52 with the shade and bump entries (and the
// info entry when `info`).
inline void expectSolidTextureForm(const vornGPU_shader& form, vorn::tex::GpuTexture which, uint32_t block,
                                   bool info) {
    SCOPED_TRACE(static_cast<int>(which));
    EXPECT_EQ(form.kind, 5);
    EXPECT_EQ(form.parameters_size, block);
    const vorn::tex::GpuProgram program = vorn::tex::gpuProgram(which);
    ASSERT_NE(program.data, nullptr);
    EXPECT_EQ(form.program, program.data);
    const std::string text = programText(which, form.program_length);
    ASSERT_EQ(text.size(), form.program_length);
    EXPECT_NE(text.find(".version 7.0"), std::string::npos);
    EXPECT_NE(text.find(".target sm_52"), std::string::npos);
    EXPECT_NE(text.find(".visible .func __direct_callable__shade"), std::string::npos);
    EXPECT_NE(text.find(".visible .func __direct_callable__bump"), std::string::npos);
    EXPECT_EQ(text.find("__direct_callable__info") != std::string::npos, info);
    EXPECT_EQ(text.find(".extern .func"), std::string::npos);
}

}  // namespace texture_test
