#pragma once
// A VDB file's structure checked against its bytes before OpenVDB reads them. OpenVDB trusts what
// a file claims: a string's length allocates at once, a compressed block is read into a buffer of
// the size the node expects whatever size the block states, blosc follows its own header, a grid
// count reserves its descriptors. So the check walks the bytes exactly as OpenVDB's stream reader
// will, bounds every count and size by the bytes that are left, decodes every compressed block
// on the way and adds up the memory the decoded grids will take.
//
// What is read: file format versions 222 to 224 (OpenVDB 3 and later), grids of the tree
// configuration 5-4-3 with the value types float, double, int32, int64, vec3s, vec3d, vec3i, bool
// and mask (saved as half floats or not), instances, the linear transforms and the frustum,
// metadata of the types OpenVDB registers (others as raw bytes, the way OpenVDB keeps them).
// Values of real types must be finite, truth values 0 or 1; tree nodes lie within 2^30 voxels of
// the origin. Point grids are not read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vorn {

struct vdbCheckResult {
    bool ok = false;
    std::string reason;   // what is wrong and where, for the message; empty when ok
    uint64_t memory = 0;  // bytes the file and its decoded grids will take at the peak of reading
    size_t end = 0;       // the byte after the last one OpenVDB's reader will read
};

// registered answers whether OpenVDB knows a metadata type of that name (it then reads a value of
// that type rather than raw bytes). A file that would take more than ceiling bytes fails.
vdbCheckResult vdbCheckFile(const unsigned char* data, size_t size, uint64_t ceiling,
                            const std::function<bool(const std::string&)>& registered);

}  // namespace vorn
