#include "gpu_buffer.h"

#include "gpu_memory.h"

void vornGPU_buffer::resize(uint64_t bytes) {
    if (bytes == size) return;
    free();
    if (vornGPU_failed(status)) return;
    if (memory) memory->reserve(bytes);
    size = bytes;
    if (bytes == 0) return;
    if (!checkCuda(status, cudaMalloc(&data, bytes))) data = nullptr;
}

void vornGPU_buffer::upload(const void* host, uint64_t bytes) {
    resize(bytes);
    // A failed allocation leaves nothing to copy into, even when no word records the failure.
    if (vornGPU_failed(status) || !data || bytes == 0) return;
    checkCuda(status, cudaMemcpy(data, host, bytes, cudaMemcpyHostToDevice));
}

bool vornGPU_buffer::upload_async(cudaStream_t stream, const void* host, uint64_t bytes) {
    if (size < bytes) resize(bytes);
    if (vornGPU_failed(status) || !data) return false;
    if (bytes == 0) return true;
    return checkCuda(status, cudaMemcpyAsync(data, host, bytes, cudaMemcpyHostToDevice, stream));
}

void vornGPU_buffer::downloadAsync(cudaStream_t stream, void* host, uint64_t bytes) {
    if (vornGPU_failed(status) || bytes == 0) return;
    checkCuda(status, cudaMemcpyAsync(host, data, bytes, cudaMemcpyDeviceToHost, stream));
}

void vornGPU_buffer::free() {
    if (data) checkCuda(status, cudaFree(data));
    data = nullptr;
    size = 0;
}

void vornGPU_buffer::release() {
    free();
    delete this;
}

vornGPU_buffer_ptr vornGPU_make_buffer(vornGPU_memory* memory, vornGPU_status* status) {
    auto* b = new vornGPU_buffer;
    b->memory = memory;
    b->status = status;
    return vornGPU_buffer_ptr(b);
}

void vornGPU_multi_buffer::create(vornGPU_status* status, const std::vector<int>& list,
                                  vornGPU_memory* memory) {
    status_ = status;
    devices = list;
    buffers.clear();
    for (size_t i = 0; i < devices.size(); ++i) buffers.push_back(vornGPU_make_buffer(memory, status));
    device = -1;
    mode = devices.size() == 1 ? Single : Replicated;
}

void* vornGPU_multi_buffer::pointer() const {
    if (mode != Replicated) return buffers.empty() ? nullptr : buffers[0]->data;
    int current = -1;
    if (cudaGetDevice(&current) != cudaSuccess) return nullptr;
    for (size_t i = 0; i < devices.size() && i < buffers.size(); ++i)
        if (devices[i] == current) return buffers[i]->data;
    return nullptr;
}

void vornGPU_multi_buffer::upload(const void* host, uint64_t bytes) {
    if (buffers.empty()) return;
    if (mode == Single) {
        buffers[0]->upload(host, bytes);
        return;
    }
    vornGPU_device_guard guard(status_);
    if (mode == Resident) {
        guard.select(device);
        buffers[0]->upload(host, bytes);
        return;
    }
    for (size_t i = 0; i < devices.size() && i < buffers.size(); ++i) {
        guard.select(devices[i]);
        vornGPU_buffer& b = *buffers[i];
        b.resize(bytes);
        if (vornGPU_failed(status_) || !b.data || bytes == 0) continue;
        checkCuda(status_, cudaMemcpy(b.data, host, bytes, cudaMemcpyHostToDevice));
    }
}

void vornGPU_multi_buffer::resize(uint64_t bytes) {
    if (buffers.empty() || bytes == buffers[0]->size) return;
    if (mode != Replicated) {
        buffers[0]->resize(bytes);
        return;
    }
    vornGPU_device_guard guard(status_);
    for (size_t i = 0; i < devices.size() && i < buffers.size(); ++i) {
        guard.select(devices[i]);
        buffers[i]->resize(bytes);
    }
}

void vornGPU_multi_buffer::evict(int target) {
    vornGPU_device_guard guard(status_);
    vornGPU_buffer_ptr kept;
    // A buffer already resident keeps its one copy.
    if (mode == Resident) {
        if (!buffers.empty() && device == target) kept = std::move(buffers[0]);
    } else {
        for (size_t i = 0; i < devices.size() && i < buffers.size(); ++i) {
            if (devices[i] == target && !kept) {
                kept = std::move(buffers[i]);
                continue;
            }
            guard.select(devices[i]);
            buffers[i].reset();  // frees on its own device, then deletes
        }
    }
    buffers.clear();
    if (kept) buffers.push_back(std::move(kept));
    device = target;
    mode = Resident;
}

void vornGPU_multi_buffer::destroy() {
    if (mode == Single) {
        for (auto& b : buffers)
            if (b) b->free();
    } else {
        vornGPU_device_guard guard(status_);
        if (mode == Resident) {
            guard.select(device);
            for (auto& b : buffers)
                if (b) b->free();
        } else {
            for (size_t i = 0; i < devices.size() && i < buffers.size(); ++i) {
                guard.select(devices[i]);
                if (buffers[i]) buffers[i]->free();
            }
        }
    }
    buffers.clear();
    devices.clear();
}

void vornGPU_handles::create(const std::vector<int>& list) {
    devices = list;
    handles.assign(devices.size(), 0);
    resident = 0;
    device = -1;
}

void vornGPU_handles::evict(int target) {
    uint64_t kept = 0;
    for (size_t i = 0; i < devices.size() && i < handles.size(); ++i)
        if (devices[i] == target) {
            kept = handles[i];
            break;
        }
    if (resident) kept = handles.empty() ? 0 : handles[0];
    handles.assign(1, kept);
    device = target;
    resident = 1;
}

uint64_t vornGPU_handles::handleFor(int cudaDevice) const {
    if (resident) return handles.empty() ? 0 : handles[0];
    for (size_t i = 0; i < devices.size() && i < handles.size(); ++i)
        if (devices[i] == cudaDevice) return handles[i];
    return 0;
}
