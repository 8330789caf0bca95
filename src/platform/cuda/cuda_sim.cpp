// The CPU build of the device layer. Device memory is host memory kept in a registry; every copy
// is checked against it. There is no device until a test configures one.
#include "solmere_cuda/cuda_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "cuda_errors.h"

struct CUstream_st {
    int device;
};
struct CUevent_st {
    float time = 0;
    bool recorded = false;
};
struct cudaArray {
    cuda_sim::ArrayInfo info;
    std::vector<unsigned char> data;
    bool owned = true;  // false for the levels of a mipmapped array and mapped GL textures
};
struct cudaMipmappedArray {
    std::vector<std::unique_ptr<cudaArray>> levels;
    int device = -1;
};
struct cudaGraphicsResource {
    GLuint texture = 0;
    bool mapped = false;
    unsigned flags = 0;
};

namespace {

struct Allocation {
    size_t size;
    int device;
};

struct Failure {
    int remaining;
    cudaError_t error;
};

struct GlTexture {
    std::unique_ptr<cudaArray> array;
};

struct State {
    std::mutex mutex;
    std::vector<cuda_sim::Device> devices;
    std::vector<std::vector<bool>> peerAllowed;
    std::set<std::pair<int, int>> peerEnabled;
    std::map<uintptr_t, Allocation> allocations;
    std::set<cudaArray*> arrays;
    std::set<cudaMipmappedArray*> mipmaps;
    std::set<CUstream_st*> streams;
    std::set<CUevent_st*> events;
    std::map<cudaTextureObject_t, cuda_sim::TextureInfo> textures;
    cudaTextureObject_t nextTexture = 1;
    std::map<GLuint, GlTexture> glTextures;
    std::set<cudaGraphicsResource*> resources;
    std::map<std::string, size_t> counts;
    std::map<std::string, std::vector<Failure>> failures;
    std::vector<std::string> violations;
    std::vector<cuda_sim::Launch> launches;

    void freeAll() {
        for (auto& [p, a] : allocations) std::free(reinterpret_cast<void*>(p));
        allocations.clear();
        for (cudaArray* a : arrays) delete a;
        arrays.clear();
        for (cudaMipmappedArray* m : mipmaps) delete m;
        mipmaps.clear();
        for (CUstream_st* s : streams) delete s;
        streams.clear();
        for (CUevent_st* e : events) delete e;
        events.clear();
        for (cudaGraphicsResource* r : resources) delete r;
        resources.clear();
        textures.clear();
        glTextures.clear();
        peerEnabled.clear();
    }
};

State& state() {
    static State* s = new State;  // never destroyed: plug-ins may call in during process exit
    return *s;
}

thread_local int tCurrentDevice = 0;
thread_local cudaError_t tLastError = cudaSuccess;

// Counts the call, answers "no device" without a configuration and applies injected failures.
cudaError_t enter(State& s, const char* function) {
    ++s.counts[function];
    if (s.devices.empty()) return cudaErrorNoDevice;
    auto it = s.failures.find(function);
    if (it != s.failures.end()) {
        cudaError_t result = cudaSuccess;
        for (Failure& f : it->second)
            if (--f.remaining == 0) result = f.error;
        std::erase_if(it->second, [](const Failure& f) { return f.remaining <= 0; });
        if (result != cudaSuccess) return result;
    }
    if (tCurrentDevice < 0 || tCurrentDevice >= static_cast<int>(s.devices.size()))
        return cudaErrorInvalidDevice;
    return cudaSuccess;
}

cudaError_t done(cudaError_t e) {
    if (e != cudaSuccess) tLastError = e;
    return e;
}

size_t liveOn(State& s, int device) {
    size_t n = 0;
    for (auto& [p, a] : s.allocations)
        if (a.device == device) n += a.size;
    for (cudaArray* a : s.arrays)
        if (a->info.device == device) n += a->info.bytes;
    for (cudaMipmappedArray* m : s.mipmaps)
        if (m->device == device)
            for (auto& l : m->levels) n += l->info.bytes;
    return n;
}

// The allocation holding p, or end().
std::map<uintptr_t, Allocation>::iterator holding(State& s, const void* p) {
    const auto address = reinterpret_cast<uintptr_t>(p);
    auto it = s.allocations.upper_bound(address);
    if (it == s.allocations.begin()) return s.allocations.end();
    --it;
    if (address >= it->first && address < it->first + std::max<size_t>(it->second.size, 1)) return it;
    return s.allocations.end();
}

bool isDevice(State& s, const void* p) {
    return holding(s, p) != s.allocations.end();
}

bool insideOne(State& s, const void* p, size_t n) {
    auto it = holding(s, p);
    return it != s.allocations.end() && reinterpret_cast<uintptr_t>(p) + n <= it->first + it->second.size;
}

std::string hex(const void* p) {
    std::ostringstream o;
    o << p;
    return o.str();
}

cudaError_t violation(State& s, const std::string& text) {
    s.violations.push_back(text);
    return cudaErrorInvalidValue;
}

// Checks one side of a copy: device memory must lie inside one allocation, host memory must not
// touch device memory.
bool sideOk(State& s, const void* p, size_t n, bool device, bool either) {
    if (either) return isDevice(s, p) ? insideOne(s, p, n) : true;
    return device ? insideOne(s, p, n) : !isDevice(s, p);
}

cudaError_t copy(State& s, const char* function, void* dst, const void* src, size_t count,
                 cudaMemcpyKind kind) {
    if (count == 0) return cudaSuccess;
    bool dstDevice = false, srcDevice = false, either = false;
    switch (kind) {
        case cudaMemcpyHostToHost:
            break;
        case cudaMemcpyHostToDevice:
            dstDevice = true;
            break;
        case cudaMemcpyDeviceToHost:
            srcDevice = true;
            break;
        case cudaMemcpyDeviceToDevice:
            dstDevice = srcDevice = true;
            break;
        case cudaMemcpyDefault:
            either = true;
            break;
        default:
            return cudaErrorInvalidMemcpyDirection;
    }
    if (!dst || !src || !sideOk(s, dst, count, dstDevice, either) ||
        !sideOk(s, src, count, srcDevice, either)) {
        std::ostringstream o;
        o << function << ": " << count << " bytes from " << hex(src) << " to " << hex(dst) << " (kind "
          << static_cast<int>(kind) << ") leave their memory";
        return violation(s, o.str());
    }
    std::memmove(dst, src, count);
    return cudaSuccess;
}

size_t elementBytes(const cudaChannelFormatDesc& d) {
    return static_cast<size_t>(d.x + d.y + d.z + d.w) / 8;
}

cudaArray* makeArray(const cudaChannelFormatDesc& desc, cudaExtent extent, unsigned flags, int device) {
    auto* a = new cudaArray;
    a->info.format = desc;
    a->info.extent = extent;
    a->info.flags = flags;
    a->info.device = device;
    a->info.bytes = elementBytes(desc) * extent.width * std::max<size_t>(extent.height, 1) *
                    std::max<size_t>(extent.depth, 1);
    a->data.assign(a->info.bytes, 0);
    return a;
}

bool knownArray(State& s, const cudaArray* a) {
    if (s.arrays.count(const_cast<cudaArray*>(a))) return true;
    for (cudaMipmappedArray* m : s.mipmaps)
        for (auto& l : m->levels)
            if (l.get() == a) return true;
    for (auto& [name, t] : s.glTextures)
        if (t.array.get() == a) return true;
    return false;
}

#define LOCKED(fn)                             \
    State& s = state();                        \
    std::lock_guard<std::mutex> lock(s.mutex); \
    if (cudaError_t e = enter(s, fn); e != cudaSuccess) return done(e)

}  // namespace

extern "C" {

const char* cudaGetErrorName(cudaError_t error) {
    return cuda_sim::errorName(error);
}
const char* cudaGetErrorString(cudaError_t error) {
    return cuda_sim::errorText(error);
}

cudaError_t cudaGetLastError() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.counts["cudaGetLastError"];
    if (s.devices.empty()) return cudaErrorNoDevice;
    const cudaError_t e = tLastError;
    tLastError = cudaSuccess;
    return e;
}

cudaError_t cudaPeekAtLastError() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.counts["cudaPeekAtLastError"];
    if (s.devices.empty()) return cudaErrorNoDevice;
    return tLastError;
}

cudaError_t cudaGetDeviceCount(int* count) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (count) *count = 0;
    if (cudaError_t e = enter(s, "cudaGetDeviceCount"); e != cudaSuccess && e != cudaErrorInvalidDevice)
        return done(e);
    if (!count) return done(cudaErrorInvalidValue);
    *count = static_cast<int>(s.devices.size());
    return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (cudaError_t e = enter(s, "cudaGetDevice"); e != cudaSuccess && e != cudaErrorInvalidDevice)
        return done(e);
    if (!device) return done(cudaErrorInvalidValue);
    *device = tCurrentDevice;
    return cudaSuccess;
}

cudaError_t cudaSetDevice(int device) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (cudaError_t e = enter(s, "cudaSetDevice"); e != cudaSuccess && e != cudaErrorInvalidDevice)
        return done(e);
    if (device < 0 || device >= static_cast<int>(s.devices.size())) return done(cudaErrorInvalidDevice);
    tCurrentDevice = device;
    return cudaSuccess;
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (cudaError_t e = enter(s, "cudaGetDeviceProperties"); e != cudaSuccess && e != cudaErrorInvalidDevice)
        return done(e);
    if (!prop) return done(cudaErrorInvalidValue);
    if (device < 0 || device >= static_cast<int>(s.devices.size())) return done(cudaErrorInvalidDevice);
    const cuda_sim::Device& d = s.devices[static_cast<size_t>(device)];
    std::memset(prop, 0, sizeof(*prop));
    std::strncpy(prop->name, d.name.c_str(), sizeof(prop->name) - 1);
    prop->totalGlobalMem = d.totalMemory;
    prop->major = d.major;
    prop->minor = d.minor;
    prop->multiProcessorCount = 1;
    prop->pciBusID = device + 1;
    prop->unifiedAddressing = 1;
    return cudaSuccess;
}

cudaError_t cudaDeviceReset() {
    LOCKED("cudaDeviceReset");
    // Frees what the current device holds.
    for (auto it = s.allocations.begin(); it != s.allocations.end();) {
        if (it->second.device == tCurrentDevice) {
            std::free(reinterpret_cast<void*>(it->first));
            it = s.allocations.erase(it);
        } else {
            ++it;
        }
    }
    return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize() {
    LOCKED("cudaDeviceSynchronize");
    return cudaSuccess;
}

cudaError_t cudaDeviceCanAccessPeer(int* canAccess, int device, int peerDevice) {
    LOCKED("cudaDeviceCanAccessPeer");
    const int n = static_cast<int>(s.devices.size());
    if (!canAccess) return done(cudaErrorInvalidValue);
    if (device < 0 || device >= n || peerDevice < 0 || peerDevice >= n) return done(cudaErrorInvalidDevice);
    *canAccess =
        device != peerDevice && s.peerAllowed[static_cast<size_t>(device)][static_cast<size_t>(peerDevice)];
    return cudaSuccess;
}

cudaError_t cudaDeviceEnablePeerAccess(int peerDevice, unsigned int flags) {
    LOCKED("cudaDeviceEnablePeerAccess");
    const int n = static_cast<int>(s.devices.size());
    if (flags != 0) return done(cudaErrorInvalidValue);
    if (peerDevice < 0 || peerDevice >= n) return done(cudaErrorInvalidDevice);
    if (peerDevice == tCurrentDevice ||
        !s.peerAllowed[static_cast<size_t>(tCurrentDevice)][static_cast<size_t>(peerDevice)])
        return done(cudaErrorPeerAccessUnsupported);
    if (!s.peerEnabled.insert({tCurrentDevice, peerDevice}).second)
        return done(cudaErrorPeerAccessAlreadyEnabled);
    return cudaSuccess;
}

cudaError_t cudaMalloc(void** devPtr, size_t size) {
    LOCKED("cudaMalloc");
    if (!devPtr) return done(cudaErrorInvalidValue);
    *devPtr = nullptr;
    if (size == 0) return cudaSuccess;
    const cuda_sim::Device& d = s.devices[static_cast<size_t>(tCurrentDevice)];
    if (size > d.totalMemory - liveOn(s, tCurrentDevice)) return done(cudaErrorMemoryAllocation);
    void* p = std::aligned_alloc(256, (size + 255) / 256 * 256);
    if (!p) return done(cudaErrorMemoryAllocation);
    s.allocations[reinterpret_cast<uintptr_t>(p)] = {size, tCurrentDevice};
    *devPtr = p;
    return cudaSuccess;
}

cudaError_t cudaFree(void* devPtr) {
    LOCKED("cudaFree");
    if (!devPtr) return cudaSuccess;
    auto it = s.allocations.find(reinterpret_cast<uintptr_t>(devPtr));
    if (it == s.allocations.end())
        return done(violation(s, "cudaFree: " + hex(devPtr) + " is no allocation"));
    std::free(devPtr);
    s.allocations.erase(it);
    return cudaSuccess;
}

cudaError_t cudaMemGetInfo(size_t* freeBytes, size_t* totalBytes) {
    LOCKED("cudaMemGetInfo");
    if (!freeBytes || !totalBytes) return done(cudaErrorInvalidValue);
    const cuda_sim::Device& d = s.devices[static_cast<size_t>(tCurrentDevice)];
    *totalBytes = d.totalMemory;
    *freeBytes = d.totalMemory - liveOn(s, tCurrentDevice);
    return cudaSuccess;
}

cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, cudaMemcpyKind kind) {
    LOCKED("cudaMemcpy");
    return done(copy(s, "cudaMemcpy", dst, src, count, kind));
}

cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, cudaMemcpyKind kind, cudaStream_t) {
    LOCKED("cudaMemcpyAsync");
    return done(copy(s, "cudaMemcpyAsync", dst, src, count, kind));
}

static cudaError_t fill(State& s, const char* function, void* p, int value, size_t count) {
    if (count == 0) return cudaSuccess;
    if (!insideOne(s, p, count))
        return violation(s, std::string(function) + ": " + std::to_string(count) + " bytes at " + hex(p) +
                                " leave their allocation");
    std::memset(p, value, count);
    return cudaSuccess;
}

cudaError_t cudaMemset(void* devPtr, int value, size_t count) {
    LOCKED("cudaMemset");
    return done(fill(s, "cudaMemset", devPtr, value, count));
}

cudaError_t cudaMemsetAsync(void* devPtr, int value, size_t count, cudaStream_t) {
    LOCKED("cudaMemsetAsync");
    return done(fill(s, "cudaMemsetAsync", devPtr, value, count));
}

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int) {
    LOCKED("cudaStreamCreateWithFlags");
    if (!stream) return done(cudaErrorInvalidValue);
    *stream = new CUstream_st{tCurrentDevice};
    s.streams.insert(*stream);
    return cudaSuccess;
}

cudaError_t cudaStreamCreate(cudaStream_t* stream) {
    LOCKED("cudaStreamCreate");
    if (!stream) return done(cudaErrorInvalidValue);
    *stream = new CUstream_st{tCurrentDevice};
    s.streams.insert(*stream);
    return cudaSuccess;
}

static bool knownStream(State& s, cudaStream_t stream) {
    return stream == nullptr || stream == cudaStreamLegacy || stream == cudaStreamPerThread ||
           s.streams.count(stream);
}

cudaError_t cudaStreamDestroy(cudaStream_t stream) {
    LOCKED("cudaStreamDestroy");
    if (!s.streams.erase(stream)) return done(cudaErrorInvalidResourceHandle);
    delete stream;
    return cudaSuccess;
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream) {
    LOCKED("cudaStreamSynchronize");
    if (!knownStream(s, stream)) return done(cudaErrorInvalidResourceHandle);
    return cudaSuccess;
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int) {
    LOCKED("cudaEventCreateWithFlags");
    if (!event) return done(cudaErrorInvalidValue);
    *event = new CUevent_st;
    s.events.insert(*event);
    return cudaSuccess;
}

cudaError_t cudaEventDestroy(cudaEvent_t event) {
    LOCKED("cudaEventDestroy");
    if (!s.events.erase(event)) return done(cudaErrorInvalidResourceHandle);
    delete event;
    return cudaSuccess;
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
    LOCKED("cudaEventRecord");
    if (!s.events.count(event) || !knownStream(s, stream)) return done(cudaErrorInvalidResourceHandle);
    event->recorded = true;
    return cudaSuccess;
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
    LOCKED("cudaEventSynchronize");
    if (!s.events.count(event)) return done(cudaErrorInvalidResourceHandle);
    return cudaSuccess;
}

cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end) {
    LOCKED("cudaEventElapsedTime");
    if (!ms) return done(cudaErrorInvalidValue);
    if (!s.events.count(start) || !s.events.count(end)) return done(cudaErrorInvalidResourceHandle);
    if (!start->recorded || !end->recorded) return done(cudaErrorInvalidResourceHandle);
    *ms = end->time - start->time;
    return cudaSuccess;
}

static cudaError_t newArray(State& s, cudaArray_t* array, const cudaChannelFormatDesc* desc,
                            cudaExtent extent, unsigned flags) {
    if (!array || !desc) return cudaErrorInvalidValue;
    *array = nullptr;
    // Refused before the host copy is made, so that an array no device could hold costs nothing.
    const cuda_sim::Device& d = s.devices[static_cast<size_t>(tCurrentDevice)];
    const size_t e = elementBytes(*desc), h = std::max<size_t>(extent.height, 1),
                 z = std::max<size_t>(extent.depth, 1);
    const size_t room = d.totalMemory - liveOn(s, tCurrentDevice);
    if (extent.width &&
        (e > room / extent.width || e * extent.width > room / h || e * extent.width * h > room / z))
        return cudaErrorMemoryAllocation;
    std::unique_ptr<cudaArray> a(makeArray(*desc, extent, flags, tCurrentDevice));
    *array = a.release();
    s.arrays.insert(*array);
    return cudaSuccess;
}

cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, size_t width,
                            size_t height, unsigned int flags) {
    LOCKED("cudaMallocArray");
    return done(newArray(s, array, desc, {width, height, 0}, flags));
}

cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent,
                              unsigned int flags) {
    LOCKED("cudaMalloc3DArray");
    return done(newArray(s, array, desc, extent, flags));
}

cudaError_t cudaMallocMipmappedArray(cudaMipmappedArray_t* array, const cudaChannelFormatDesc* desc,
                                     cudaExtent extent, unsigned int numLevels, unsigned int flags) {
    LOCKED("cudaMallocMipmappedArray");
    if (!array || !desc || numLevels == 0) return done(cudaErrorInvalidValue);
    auto m = std::make_unique<cudaMipmappedArray>();
    m->device = tCurrentDevice;
    size_t bytes = 0;
    cudaExtent e = extent;
    for (unsigned i = 0; i < numLevels; ++i) {
        m->levels.emplace_back(makeArray(*desc, e, flags, tCurrentDevice));
        m->levels.back()->owned = false;
        bytes += m->levels.back()->info.bytes;
        e.width = std::max<size_t>(e.width / 2, 1);
        if (e.height) e.height = std::max<size_t>(e.height / 2, 1);
        if (e.depth) e.depth = std::max<size_t>(e.depth / 2, 1);
    }
    const cuda_sim::Device& d = s.devices[static_cast<size_t>(tCurrentDevice)];
    if (bytes > d.totalMemory - liveOn(s, tCurrentDevice)) return done(cudaErrorMemoryAllocation);
    *array = m.release();
    s.mipmaps.insert(*array);
    return cudaSuccess;
}

cudaError_t cudaGetMipmappedArrayLevel(cudaArray_t* level, cudaMipmappedArray_const_t array,
                                       unsigned int index) {
    LOCKED("cudaGetMipmappedArrayLevel");
    auto* m = const_cast<cudaMipmappedArray*>(array);
    if (!level || !s.mipmaps.count(m)) return done(cudaErrorInvalidResourceHandle);
    if (index >= m->levels.size()) return done(cudaErrorInvalidValue);
    *level = m->levels[index].get();
    return cudaSuccess;
}

cudaError_t cudaFreeArray(cudaArray_t array) {
    LOCKED("cudaFreeArray");
    if (!array) return cudaSuccess;
    if (!s.arrays.erase(array)) return done(violation(s, "cudaFreeArray: " + hex(array) + " is no array"));
    delete array;
    return cudaSuccess;
}

cudaError_t cudaFreeMipmappedArray(cudaMipmappedArray_t array) {
    LOCKED("cudaFreeMipmappedArray");
    if (!array) return cudaSuccess;
    if (!s.mipmaps.erase(array))
        return done(violation(s, "cudaFreeMipmappedArray: " + hex(array) + " is no mipmapped array"));
    delete array;
    return cudaSuccess;
}

static cudaError_t arrayCopy(State& s, const char* function, cudaArray* a, size_t wOffset, size_t hOffset,
                             unsigned char* host, size_t pitch, size_t width, size_t height, bool toArray,
                             cudaMemcpyKind kind) {
    if (!a || !knownArray(s, a)) return violation(s, std::string(function) + ": " + hex(a) + " is no array");
    const size_t rowBytes = elementBytes(a->info.format) * a->info.extent.width;
    const size_t rows =
        std::max<size_t>(a->info.extent.height, 1) * std::max<size_t>(a->info.extent.depth, 1);
    if (wOffset + width > rowBytes || hOffset + height > rows || (height > 1 && pitch < width))
        return violation(s, std::string(function) + ": region leaves the array");
    for (size_t r = 0; r < height; ++r) {
        unsigned char* h = host + r * pitch;
        bool ok = !isDevice(s, h);
        if (kind == cudaMemcpyDeviceToDevice)
            ok = insideOne(s, h, width);
        else if (kind == cudaMemcpyDefault)
            ok = ok || insideOne(s, h, width);
        if (!h || !ok)
            return violation(s, std::string(function) + ": row " + std::to_string(r) + " leaves its memory");
        unsigned char* d = a->data.data() + (hOffset + r) * rowBytes + wOffset;
        if (toArray)
            std::memcpy(d, h, width);
        else
            std::memcpy(h, d, width);
    }
    return cudaSuccess;
}

cudaError_t cudaMemcpy2DToArray(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src,
                                size_t spitch, size_t width, size_t height, cudaMemcpyKind kind) {
    LOCKED("cudaMemcpy2DToArray");
    if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault)
        return done(cudaErrorInvalidMemcpyDirection);
    return done(arrayCopy(s, "cudaMemcpy2DToArray", dst, wOffset, hOffset,
                          static_cast<unsigned char*>(const_cast<void*>(src)), spitch, width, height, true,
                          kind));
}

cudaError_t cudaMemcpy2DFromArray(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset,
                                  size_t hOffset, size_t width, size_t height, cudaMemcpyKind kind) {
    LOCKED("cudaMemcpy2DFromArray");
    if (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault)
        return done(cudaErrorInvalidMemcpyDirection);
    return done(arrayCopy(s, "cudaMemcpy2DFromArray", const_cast<cudaArray*>(src), wOffset, hOffset,
                          static_cast<unsigned char*>(dst), dpitch, width, height, false, kind));
}

cudaError_t cudaMemcpy3D(const cudaMemcpy3DParms* p) {
    LOCKED("cudaMemcpy3D");
    if (!p) return done(cudaErrorInvalidValue);
    const bool toArray = p->dstArray != nullptr;
    cudaArray* a = toArray ? p->dstArray : p->srcArray;
    if (!a || (p->dstArray && p->srcArray)) return done(cudaErrorInvalidValue);
    if (!knownArray(s, a)) return done(violation(s, "cudaMemcpy3D: " + hex(a) + " is no array"));
    const cudaPitchedPtr& host = toArray ? p->srcPtr : p->dstPtr;
    const cudaPos& at = toArray ? p->dstPos : p->srcPos;
    const cudaExtent& ae = a->info.extent;
    const size_t eb = elementBytes(a->info.format);
    const size_t h = std::max<size_t>(ae.height, 1), d = std::max<size_t>(ae.depth, 1);
    const size_t rows = std::max<size_t>(p->extent.height, 1), slices = std::max<size_t>(p->extent.depth, 1);
    if (at.x + p->extent.width > ae.width || at.y + rows > h || at.z + slices > d)
        return done(violation(s, "cudaMemcpy3D: region leaves the array"));
    const size_t width = p->extent.width * eb;
    const size_t hostRows = std::max<size_t>(host.ysize, rows);
    if (!host.ptr || host.pitch < width)
        return done(violation(s, "cudaMemcpy3D: host rows do not hold the region"));
    for (size_t z = 0; z < slices; ++z)
        for (size_t y = 0; y < rows; ++y) {
            auto* hp = static_cast<unsigned char*>(host.ptr) + (z * hostRows + y) * host.pitch;
            if (isDevice(s, hp)) return done(violation(s, "cudaMemcpy3D: host row in device memory"));
            unsigned char* dp = a->data.data() + (((at.z + z) * h + at.y + y) * ae.width + at.x) * eb;
            if (toArray)
                std::memcpy(dp, hp, width);
            else
                std::memcpy(hp, dp, width);
        }
    return cudaSuccess;
}

cudaError_t cudaCreateTextureObject(cudaTextureObject_t* texObject, const cudaResourceDesc* resDesc,
                                    const cudaTextureDesc* texDesc, const void*) {
    LOCKED("cudaCreateTextureObject");
    if (!texObject || !resDesc) return done(cudaErrorInvalidValue);
    if (resDesc->resType == cudaResourceTypeArray && !knownArray(s, resDesc->res.array.array))
        return done(cudaErrorInvalidResourceHandle);
    if (resDesc->resType == cudaResourceTypeMipmappedArray && !s.mipmaps.count(resDesc->res.mipmap.mipmap))
        return done(cudaErrorInvalidResourceHandle);
    cuda_sim::TextureInfo info;
    info.resource = *resDesc;
    if (texDesc) info.texture = *texDesc;
    info.device = tCurrentDevice;
    *texObject = s.nextTexture++;
    s.textures[*texObject] = info;
    return cudaSuccess;
}

cudaError_t cudaDestroyTextureObject(cudaTextureObject_t texObject) {
    LOCKED("cudaDestroyTextureObject");
    if (texObject == 0) return cudaSuccess;
    if (!s.textures.erase(texObject)) return done(cudaErrorInvalidValue);
    return cudaSuccess;
}

cudaError_t cudaGraphicsGLRegisterImage(cudaGraphicsResource_t* resource, GLuint image, GLenum,
                                        unsigned int flags) {
    LOCKED("cudaGraphicsGLRegisterImage");
    if (!resource) return done(cudaErrorInvalidValue);
    if (!s.glTextures.count(image)) return done(cudaErrorInvalidGraphicsContext);
    *resource = new cudaGraphicsResource{image, false, flags};
    s.resources.insert(*resource);
    return cudaSuccess;
}

cudaError_t cudaGraphicsUnregisterResource(cudaGraphicsResource_t resource) {
    LOCKED("cudaGraphicsUnregisterResource");
    if (!s.resources.erase(resource)) return done(cudaErrorInvalidResourceHandle);
    delete resource;
    return cudaSuccess;
}

cudaError_t cudaGraphicsMapResources(int count, cudaGraphicsResource_t* resources, cudaStream_t) {
    LOCKED("cudaGraphicsMapResources");
    for (int i = 0; i < count; ++i)
        if (!s.resources.count(resources[i]) || resources[i]->mapped)
            return done(cudaErrorInvalidResourceHandle);
    for (int i = 0; i < count; ++i) resources[i]->mapped = true;
    return cudaSuccess;
}

cudaError_t cudaGraphicsSubResourceGetMappedArray(cudaArray_t* array, cudaGraphicsResource_t resource,
                                                  unsigned int arrayIndex, unsigned int mipLevel) {
    LOCKED("cudaGraphicsSubResourceGetMappedArray");
    if (!array || !s.resources.count(resource) || !resource->mapped)
        return done(cudaErrorInvalidResourceHandle);
    if (arrayIndex != 0 || mipLevel != 0) return done(cudaErrorInvalidValue);
    *array = s.glTextures[resource->texture].array.get();
    return cudaSuccess;
}

cudaError_t cudaGraphicsUnmapResources(int count, cudaGraphicsResource_t* resources, cudaStream_t) {
    LOCKED("cudaGraphicsUnmapResources");
    for (int i = 0; i < count; ++i)
        if (!s.resources.count(resources[i]) || !resources[i]->mapped)
            return done(cudaErrorInvalidResourceHandle);
    for (int i = 0; i < count; ++i) resources[i]->mapped = false;
    return cudaSuccess;
}

cudaError_t cudaLaunchKernel(const void* func, dim3 grid, dim3 block, void** args, size_t sharedMem,
                             cudaStream_t stream) {
    const cudaSimKernel* kernel = static_cast<const cudaSimKernel*>(func);
    {
        LOCKED("cudaLaunchKernel");
        if (!kernel || !kernel->body) return done(cudaErrorInvalidDeviceFunction);
        if (!knownStream(s, stream)) return done(cudaErrorInvalidResourceHandle);
        const size_t threads = static_cast<size_t>(block.x) * block.y * block.z;
        if (threads == 0 || threads > 1024 || block.z > 64 || grid.x == 0 || grid.y == 0 || grid.z == 0 ||
            grid.y > 65535 || grid.z > 65535)
            return done(cudaErrorInvalidConfiguration);
        s.launches.push_back({kernel->name ? kernel->name : "", grid, block, sharedMem});
    }
    // Runs outside the lock: kernel bodies touch memory only, never the layer.
    for (unsigned bz = 0; bz < grid.z; ++bz)
        for (unsigned by = 0; by < grid.y; ++by)
            for (unsigned bx = 0; bx < grid.x; ++bx)
                for (unsigned tz = 0; tz < block.z; ++tz)
                    for (unsigned ty = 0; ty < block.y; ++ty)
                        for (unsigned tx = 0; tx < block.x; ++tx)
                            kernel->body(dim3(bx, by, bz), dim3(tx, ty, tz), block, grid, args);
    return cudaSuccess;
}

CUresult cuCtxGetCurrent(CUcontext* pctx) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (pctx) *pctx = nullptr;
    const cudaError_t e = enter(s, "cuCtxGetCurrent");
    if (e != cudaSuccess && e != cudaErrorInvalidDevice) return static_cast<CUresult>(e);
    if (!pctx) return CUDA_ERROR_INVALID_VALUE;
    // The runtime's primary context of the current device.
    *pctx = reinterpret_cast<CUcontext>(static_cast<uintptr_t>(0x1000 + tCurrentDevice * 16));
    return CUDA_SUCCESS;
}

}  // extern "C"

namespace cuda_sim {

void configure(const std::vector<Device>& devices) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.freeAll();
    s.devices = devices;
    s.peerAllowed.assign(devices.size(), std::vector<bool>(devices.size(), true));
    s.counts.clear();
    s.failures.clear();
    s.violations.clear();
    s.launches.clear();
    s.nextTexture = 1;
    tCurrentDevice = 0;
    tLastError = cudaSuccess;
}

void reset() {
    configure({});
}

void setPeerAccess(int device, int peer, bool allowed) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (device >= 0 && peer >= 0 && device < static_cast<int>(s.devices.size()) &&
        peer < static_cast<int>(s.devices.size()))
        s.peerAllowed[static_cast<size_t>(device)][static_cast<size_t>(peer)] = allowed;
}

size_t callCount(const char* function) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.counts.find(function);
    return it == s.counts.end() ? 0 : it->second;
}

void resetCallCounts() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.counts.clear();
}

void failCall(const char* function, int nth, cudaError_t error) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (nth > 0) s.failures[function].push_back({nth, error});
}

std::vector<std::string> violations() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.violations;
}

std::vector<Launch> launches() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.launches;
}

size_t liveBytes(int device) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return liveOn(s, device);
}

size_t liveAllocations() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.allocations.size() + s.arrays.size() + s.mipmaps.size();
}

int deviceOf(const void* p) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = holding(s, p);
    return it == s.allocations.end() ? -1 : it->second.device;
}

size_t bytesAfter(const void* p) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = holding(s, p);
    if (it == s.allocations.end()) return 0;
    return it->first + it->second.size - reinterpret_cast<uintptr_t>(p);
}

void setEventTime(cudaEvent_t event, float milliseconds) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.events.count(event)) event->time = milliseconds;
}

bool eventRecorded(cudaEvent_t event) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.events.count(event) && event->recorded;
}

bool arrayInfo(cudaArray_const_t array, ArrayInfo* out) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!knownArray(s, array)) return false;
    if (out) *out = array->info;
    return true;
}

void* arrayData(cudaArray_const_t array) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!knownArray(s, array)) return nullptr;
    return const_cast<cudaArray*>(array)->data.data();
}

bool textureInfo(cudaTextureObject_t texture, TextureInfo* out) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.textures.find(texture);
    if (it == s.textures.end()) return false;
    if (out) *out = it->second;
    return true;
}

namespace {

// One texel's channels as floats, as the read mode gives them.
void texel(const cudaArray* a, const cudaTextureDesc& t, size_t x, size_t y, size_t z, float out[4]) {
    const cudaChannelFormatDesc& f = a->info.format;
    const int bits[4] = {f.x, f.y, f.z, f.w};
    const size_t eb = elementBytes(f);
    const size_t w = a->info.extent.width, h = std::max<size_t>(a->info.extent.height, 1);
    const unsigned char* p = a->data.data() + ((z * h + y) * w + x) * eb;
    for (int c = 0; c < 4; ++c) {
        out[c] = c == 3 ? 1.0f : 0.0f;
        if (bits[c] == 0) continue;
        if (f.f == cudaChannelFormatKindFloat && bits[c] == 32) {
            std::memcpy(&out[c], p, 4);
        } else if (bits[c] == 8) {
            const unsigned v = *p;
            out[c] = t.readMode == cudaReadModeNormalizedFloat ? static_cast<float>(v) / 255.0f
                                                               : static_cast<float>(v);
        } else if (bits[c] == 32) {
            int32_t v;
            std::memcpy(&v, p, 4);
            out[c] = static_cast<float>(v);
        }
        p += static_cast<size_t>(bits[c]) / 8;
    }
}

// The texel index along one axis after the address mode; false outside for border mode.
bool address(long i, size_t n, cudaTextureAddressMode mode, size_t& out) {
    const long size = static_cast<long>(std::max<size_t>(n, 1));
    if (i >= 0 && i < size) {
        out = static_cast<size_t>(i);
        return true;
    }
    switch (mode) {
        case cudaAddressModeWrap:
            out = static_cast<size_t>(((i % size) + size) % size);
            return true;
        case cudaAddressModeMirror: {
            long m = ((i % (2 * size)) + 2 * size) % (2 * size);
            out = static_cast<size_t>(m < size ? m : 2 * size - 1 - m);
            return true;
        }
        case cudaAddressModeBorder:
            return false;
        default:
            out = static_cast<size_t>(std::clamp<long>(i, 0, size - 1));
            return true;
    }
}

}  // namespace

bool sampleTexture(cudaTextureObject_t texture, float x, float y, float z, float4* out) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.textures.find(texture);
    if (it == s.textures.end() || !out || it->second.resource.resType != cudaResourceTypeArray) return false;
    const cudaArray* a = it->second.resource.res.array.array;
    if (!knownArray(s, a)) return false;
    const cudaTextureDesc& t = it->second.texture;
    const cudaExtent& e = a->info.extent;
    const size_t n[3] = {e.width, std::max<size_t>(e.height, 1), std::max<size_t>(e.depth, 1)};
    const int dims = e.depth ? 3 : e.height ? 2 : 1;
    float c[3] = {x, y, z};
    for (int k = 0; k < dims; ++k)
        if (t.normalizedCoords) c[k] *= static_cast<float>(n[k]);
    const bool linear = t.filterMode == cudaFilterModeLinear;
    long base[3] = {0, 0, 0};
    float frac[3] = {0, 0, 0};
    for (int k = 0; k < dims; ++k) {
        const float v = linear ? c[k] - 0.5f : c[k];
        base[k] = static_cast<long>(std::floor(v));
        frac[k] = linear ? v - static_cast<float>(base[k]) : 0.0f;
    }
    float sum[4] = {0, 0, 0, 0};
    const int corners = linear ? 1 << dims : 1;
    for (int corner = 0; corner < corners; ++corner) {
        float weight = 1.0f;
        size_t idx[3] = {0, 0, 0};
        bool inside = true;
        for (int k = 0; k < dims; ++k) {
            const int step = (corner >> k) & 1;
            if (linear) weight *= step ? frac[k] : 1.0f - frac[k];
            inside = address(base[k] + step, n[k], t.addressMode[k], idx[k]) && inside;
        }
        float v[4];
        if (inside)
            texel(a, t, idx[0], idx[1], idx[2], v);
        else
            std::memcpy(v, t.borderColor, sizeof v);
        for (int ch = 0; ch < 4; ++ch) sum[ch] += weight * v[ch];
    }
    *out = {sum[0], sum[1], sum[2], sum[3]};
    return true;
}

void glTexture(GLuint name, size_t width, size_t height, cudaChannelFormatDesc format) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    GlTexture t;
    t.array.reset(makeArray(format, {width, height, 0}, 0, -1));
    t.array->owned = false;
    s.glTextures[name] = std::move(t);
}

size_t glRegistrations(GLuint name, unsigned* flags) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    size_t n = 0;
    for (const cudaGraphicsResource* r : s.resources)
        if (r->texture == name) {
            ++n;
            if (flags) *flags = r->flags;
        }
    return n;
}

void* glTextureData(GLuint name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.glTextures.find(name);
    return it == s.glTextures.end() ? nullptr : it->second.array->data.data();
}

}  // namespace cuda_sim
