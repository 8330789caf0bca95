#pragma once
// Device memory of the GPU back end: one allocation (vornGPU_buffer), one logical buffer over the
// renderer's devices (vornGPU_multi_buffer) and per-device traversable handles (vornGPU_handles).
// Every CUDA call goes through checkCuda; once the status word is 2 or more, nothing is allocated
// or copied any more (frees still happen). Operations that switch devices restore the caller's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu_status.h"

class vornGPU_memory;

struct vornGPU_buffer {
    vornGPU_memory* memory = nullptr;
    vornGPU_status* status = nullptr;
    void* data = nullptr;
    uint64_t size = 0;

    static constexpr size_t kRecordBytes = 48;  // shader-binding-table records

    // Frees the allocation; contents are never kept across a change of size.
    void resize(uint64_t bytes);
    void upload(const void* host, uint64_t bytes);
    void uploadRecords(const void* records, size_t count) { upload(records, count * kRecordBytes); }
    void downloadAsync(cudaStream_t stream, void* host, uint64_t bytes);
    // A new allocation of `bytes` unless the size already is that (contents are not kept).
    void reallocate(uint64_t bytes) { resize(bytes); }
    // Grows the allocation to at least `bytes`, then copies the host data asynchronously on the
    // stream; true when the copy was queued.
    bool upload_async(cudaStream_t stream, const void* host, uint64_t bytes);
    // Frees the allocation and clears data and size (the object stays).
    void free();
    // Frees the allocation and deletes the object (made with new).
    void release();
};

struct vornGPU_buffer_release {
    void operator()(vornGPU_buffer* b) const { b->release(); }
};
// Owning pointer: dropping or replacing it releases the buffer.
using vornGPU_buffer_ptr = std::unique_ptr<vornGPU_buffer, vornGPU_buffer_release>;
vornGPU_buffer_ptr vornGPU_make_buffer(vornGPU_memory* memory, vornGPU_status* status);

struct vornGPU_multi_buffer {
    enum Mode : int32_t { Replicated = 0, Resident = 1, Single = 2 };

    Mode mode = Replicated;
    std::vector<int> devices;
    std::vector<vornGPU_buffer_ptr> buffers;  // parallel to devices; one entry after eviction
    int device = -1;                          // the resident device after eviction

    void create(vornGPU_status* status, const std::vector<int>& devices, vornGPU_memory* memory);
    // The copy for the current device (null in Replicated mode when it is not listed).
    void* pointer() const;
    void upload(const void* host, uint64_t bytes);
    void resize(uint64_t bytes);
    // Keeps only the copy on `target`; the other devices read it through peer access.
    void evict(int target);
    void destroy();
    // Byte size of the (first) copy.
    uint64_t bytes() const { return buffers.empty() || !buffers[0] ? 0 : buffers[0]->size; }

private:
    vornGPU_status* status_ = nullptr;
};

struct vornGPU_multi_buffer_release {
    void operator()(vornGPU_multi_buffer* b) const {
        b->destroy();
        delete b;
    }
};
using vornGPU_multi_buffer_ptr = std::unique_ptr<vornGPU_multi_buffer, vornGPU_multi_buffer_release>;

struct vornGPU_handles {
    std::vector<int> devices;
    std::vector<uint64_t> handles;  // OptiX traversable handles, parallel to devices
    uint8_t resident = 0;
    int device = -1;

    void create(const std::vector<int>& devices);
    void evict(int target);
    // The handle for a device: after eviction the kept one for all, else the device's own or 0.
    uint64_t handleFor(int cudaDevice) const;
};
