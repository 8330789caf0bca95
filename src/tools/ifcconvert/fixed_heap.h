#pragma once
// A heap at a fixed address for the ifcconvert program. Carve keeps some of its containers in the
// order of their elements' addresses, so where the C++ allocator puts things decides the shape of
// the output; with address randomisation every run would differ. While the heap is in use, every
// operator new of the process is served from a region mapped at the same address in every run,
// by an allocator whose choices depend only on the order and sizes of the requests. Memory from
// either side may be freed at any time; only this program links the replacement.

namespace ifc_convert {

// Switches new allocations to the fixed region (true) or back to the system's (false). Without
// the region (the address is taken, or the system refuses the reservation) nothing changes.
void use_fixed_heap(bool on);

}  // namespace ifc_convert
