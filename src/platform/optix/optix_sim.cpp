// A CPU stand-in of the driver's OptiX library over the simulated CUDA devices. It serves the
// function tables of ABI 60 and 36; entries the back end does not use yet answer "not supported".
#include "solmere_optix/optix_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "solmere_cuda/cuda_sim.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

struct OptixDeviceContext_t {
    CUcontext cuda = nullptr;
    OptixLogCallback log = nullptr;
    void* logData = nullptr;
    unsigned int logLevel = 0;
    std::string cacheLocation;
};
struct OptixProgramGroup_t {
    OptixStackSizes sizes{};
    int kind = 0;
    std::string entry;  // the raygen or direct-callable entry
};
struct OptixPipeline_t {
    std::vector<OptixProgramGroup> groups;
    unsigned stack[4] = {};  // from traversal, from state, continuation, traversable depth
    bool stackSet = false;
};
struct OptixModule_t {
    struct Entry {
        unsigned css = 0, dss = 0;
    };
    std::map<std::string, Entry> entries;  // .entry and .func names with their stack sizes
};
struct OptixDenoiser_t {
    int modelKind = 0;
};

namespace {

struct Failure {
    int remaining;
    OptixResult result;
};

struct State {
    std::mutex mutex;
    std::map<std::string, size_t> counts;
    std::map<std::string, std::vector<Failure>> failures;
    std::set<OptixDeviceContext> contexts;
    std::set<OptixProgramGroup> groups;
    std::set<OptixDenoiser> denoisers;
    std::set<OptixModule> modules;
    std::set<OptixPipeline> pipelines;
    int lastModelKind = -1;
};

State& state() {
    static State* s = new State;
    return *s;
}

OptixResult enter(const char* function) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.counts[function];
    auto it = s.failures.find(function);
    if (it == s.failures.end()) return OPTIX_SUCCESS;
    OptixResult result = OPTIX_SUCCESS;
    for (Failure& f : it->second)
        if (--f.remaining == 0) result = f.result;
    std::erase_if(it->second, [](const Failure& f) { return f.remaining <= 0; });
    return result;
}

#define ENTER(name) \
    if (OptixResult injected = enter(name); injected != 0) return injected

const char* errorName(OptixResult r) {
    switch (r) {
        case OPTIX_SUCCESS:
            return "OPTIX_SUCCESS";
        case OPTIX_ERROR_INVALID_VALUE:
            return "OPTIX_ERROR_INVALID_VALUE";
        case OPTIX_ERROR_HOST_OUT_OF_MEMORY:
            return "OPTIX_ERROR_HOST_OUT_OF_MEMORY";
        case OPTIX_ERROR_INVALID_OPERATION:
            return "OPTIX_ERROR_INVALID_OPERATION";
        case OPTIX_ERROR_DISK_CACHE_INVALID_PATH:
            return "OPTIX_ERROR_DISK_CACHE_INVALID_PATH";
        case OPTIX_ERROR_LAUNCH_FAILURE:
            return "OPTIX_ERROR_LAUNCH_FAILURE";
        case OPTIX_ERROR_INVALID_DEVICE_CONTEXT:
            return "OPTIX_ERROR_INVALID_DEVICE_CONTEXT";
        case OPTIX_ERROR_CUDA_NOT_INITIALIZED:
            return "OPTIX_ERROR_CUDA_NOT_INITIALIZED";
        case OPTIX_ERROR_INVALID_PTX:
            return "OPTIX_ERROR_INVALID_PTX";
        case OPTIX_ERROR_INVALID_LAUNCH_PARAMETER:
            return "OPTIX_ERROR_INVALID_LAUNCH_PARAMETER";
        case OPTIX_ERROR_PIPELINE_LINK_ERROR:
            return "OPTIX_ERROR_PIPELINE_LINK_ERROR";
        case OPTIX_ERROR_NOT_SUPPORTED:
            return "OPTIX_ERROR_NOT_SUPPORTED";
        case OPTIX_ERROR_UNSUPPORTED_ABI_VERSION:
            return "OPTIX_ERROR_UNSUPPORTED_ABI_VERSION";
        case OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH:
            return "OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH";
        case OPTIX_ERROR_CUDA_ERROR:
            return "OPTIX_ERROR_CUDA_ERROR";
        case OPTIX_ERROR_INTERNAL_ERROR:
            return "OPTIX_ERROR_INTERNAL_ERROR";
        default:
            return "Unknown OptixResult code";
    }
}

const char* errorString(OptixResult r) {
    switch (r) {
        case OPTIX_SUCCESS:
            return "Success";
        case OPTIX_ERROR_INVALID_VALUE:
            return "Invalid value";
        case OPTIX_ERROR_HOST_OUT_OF_MEMORY:
            return "Host is out of memory";
        case OPTIX_ERROR_INVALID_OPERATION:
            return "Invalid operation";
        case OPTIX_ERROR_DISK_CACHE_INVALID_PATH:
            return "Invalid path to disk cache file";
        case OPTIX_ERROR_LAUNCH_FAILURE:
            return "Launch failure";
        case OPTIX_ERROR_INVALID_DEVICE_CONTEXT:
            return "Invalid device context";
        case OPTIX_ERROR_CUDA_NOT_INITIALIZED:
            return "CUDA is not initialized";
        case OPTIX_ERROR_INVALID_PTX:
            return "Invalid PTX input";
        case OPTIX_ERROR_INVALID_LAUNCH_PARAMETER:
            return "Invalid launch parameter";
        case OPTIX_ERROR_PIPELINE_LINK_ERROR:
            return "Pipeline link error";
        case OPTIX_ERROR_NOT_SUPPORTED:
            return "Not supported";
        case OPTIX_ERROR_UNSUPPORTED_ABI_VERSION:
            return "Unsupported ABI version";
        case OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH:
            return "Function table size mismatch";
        case OPTIX_ERROR_CUDA_ERROR:
            return "CUDA error";
        case OPTIX_ERROR_INTERNAL_ERROR:
            return "Internal error";
        default:
            return "Unknown OptixResult code";
    }
}

OptixResult contextCreate(CUcontext cuda, const OptixDeviceContextOptions* options, OptixDeviceContext* out) {
    ENTER("optixDeviceContextCreate");
    if (!out) return OPTIX_ERROR_INVALID_VALUE;
    *out = nullptr;
    // Null means the current CUDA context, which needs a device.
    if (!cuda && cuCtxGetCurrent(&cuda) != CUDA_SUCCESS) return OPTIX_ERROR_CUDA_NOT_INITIALIZED;
    if (!cuda) return OPTIX_ERROR_CUDA_NOT_INITIALIZED;
    auto c = std::make_unique<OptixDeviceContext_t>();
    c->cuda = cuda;
    if (options) {
        c->log = options->logCallbackFunction;
        c->logData = options->logCallbackData;
        c->logLevel = static_cast<unsigned>(options->logCallbackLevel);
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    *out = c.release();
    s.contexts.insert(*out);
    return OPTIX_SUCCESS;
}

bool knownContext(OptixDeviceContext c) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.contexts.count(c) != 0;
}

OptixResult contextDestroy(OptixDeviceContext c) {
    ENTER("optixDeviceContextDestroy");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.contexts.erase(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    delete c;
    return OPTIX_SUCCESS;
}

OptixResult setLogCallback(OptixDeviceContext c, OptixLogCallback cb, void* data, unsigned level) {
    ENTER("optixDeviceContextSetLogCallback");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (level > 4) return OPTIX_ERROR_INVALID_VALUE;
    c->log = cb;
    c->logData = data;
    c->logLevel = level;
    return OPTIX_SUCCESS;
}

OptixResult setCacheLocation(OptixDeviceContext c, const char* location) {
    ENTER("optixDeviceContextSetCacheLocation");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!location) return OPTIX_ERROR_INVALID_VALUE;
    c->cacheLocation = location;
    return OPTIX_SUCCESS;
}

OptixResult groupGetStackSize(OptixProgramGroup g, OptixStackSizes* sizes) {
    ENTER("optixProgramGroupGetStackSize");
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.groups.count(g)) return OPTIX_ERROR_INVALID_VALUE;
    }
    if (!sizes) return OPTIX_ERROR_INVALID_VALUE;
    *sizes = g->sizes;
    return OPTIX_SUCCESS;
}

OptixResult groupDestroy(OptixProgramGroup g) {
    ENTER("optixProgramGroupDestroy");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.groups.erase(g)) return OPTIX_ERROR_INVALID_VALUE;
    delete g;
    return OPTIX_SUCCESS;
}

OptixDenoiser newDenoiser(int kind) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* d = new OptixDenoiser_t;
    d->modelKind = kind;
    s.denoisers.insert(d);
    s.lastModelKind = kind;
    return d;
}

OptixResult denoiserCreate60(OptixDeviceContext c, OptixDenoiserModelKind kind, const OptixDenoiserOptions*,
                             OptixDenoiser* out) {
    ENTER("optixDenoiserCreate");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!out) return OPTIX_ERROR_INVALID_VALUE;
    *out = newDenoiser(kind);
    return OPTIX_SUCCESS;
}

OptixResult denoiserCreate36(OptixDeviceContext c, const OptixDenoiserOptions*, OptixDenoiser* out) {
    ENTER("optixDenoiserCreate");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!out) return OPTIX_ERROR_INVALID_VALUE;
    *out = newDenoiser(0);
    return OPTIX_SUCCESS;
}

OptixResult denoiserSetModel36(OptixDenoiser d, OptixDenoiserModelKind kind, void*, size_t) {
    ENTER("optixDenoiserSetModel");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.denoisers.count(d)) return OPTIX_ERROR_INVALID_VALUE;
    d->modelKind = kind;
    s.lastModelKind = kind;
    return OPTIX_SUCCESS;
}

OptixResult denoiserDestroy(OptixDenoiser d) {
    ENTER("optixDenoiserDestroy");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.denoisers.erase(d)) return OPTIX_ERROR_INVALID_VALUE;
    delete d;
    return OPTIX_SUCCESS;
}

bool knownDenoiser(OptixDenoiser d) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.denoisers.count(d) != 0;
}

// Deterministic sizes: a 4096-byte state, 4 bytes of scratch per pixel plus 1024.
constexpr size_t kDenoiserState = 4096;
size_t denoiserScratch(unsigned w, unsigned h) {
    return size_t(w) * h * 4 + 1024;
}

OptixResult denoiserMemory(OptixDenoiser d, unsigned w, unsigned h, OptixDenoiserSizes* sizes) {
    ENTER("optixDenoiserComputeMemoryResources");
    if (!knownDenoiser(d)) return OPTIX_ERROR_INVALID_VALUE;
    if (!sizes || w == 0 || h == 0) return OPTIX_ERROR_INVALID_VALUE;
    sizes->stateSizeInBytes = kDenoiserState;
    sizes->withOverlapScratchSizeInBytes = denoiserScratch(w, h) + 4096;
    sizes->withoutOverlapScratchSizeInBytes = denoiserScratch(w, h);
    sizes->overlapWindowSizeInPixels = 64;
    return OPTIX_SUCCESS;
}

OptixResult denoiserSetup(OptixDenoiser d, CUstream_st*, unsigned w, unsigned h, CUdeviceptr state,
                          size_t stateSize, CUdeviceptr scratch, size_t scratchSize) {
    ENTER("optixDenoiserSetup");
    if (!knownDenoiser(d)) return OPTIX_ERROR_INVALID_VALUE;
    if (stateSize < kDenoiserState || scratchSize < denoiserScratch(w, h) ||
        cuda_sim::bytesAfter(reinterpret_cast<const void*>(state)) < stateSize ||
        cuda_sim::bytesAfter(reinterpret_cast<const void*>(scratch)) < scratchSize)
        return OPTIX_ERROR_INVALID_VALUE;
    return OPTIX_SUCCESS;
}

int channelsOf(const OptixImage2D& image) {
    return image.format == OPTIX_PIXEL_FORMAT_FLOAT3 ? 3 : image.format == OPTIX_PIXEL_FORMAT_FLOAT4 ? 4 : 0;
}

bool imageOk(const OptixImage2D& image) {
    const int n = channelsOf(image);
    if (n == 0 || image.width == 0 || image.height == 0) return false;
    const size_t stride = image.rowStrideInBytes ? image.rowStrideInBytes : size_t(image.width) * n * 4;
    return cuda_sim::bytesAfter(reinterpret_cast<const void*>(image.data)) >= stride * image.height;
}

const float* pixelOf(const OptixImage2D& image, unsigned x, unsigned y) {
    const int n = channelsOf(image);
    const size_t stride = image.rowStrideInBytes ? image.rowStrideInBytes : size_t(image.width) * n * 4;
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(image.data) + stride * y) +
           size_t(x) * n;
}

OptixResult denoiserIntensity(OptixDenoiser d, CUstream_st*, const OptixImage2D* input, CUdeviceptr intensity,
                              CUdeviceptr, size_t) {
    ENTER("optixDenoiserComputeIntensity");
    if (!knownDenoiser(d) || !input || !imageOk(*input) ||
        cuda_sim::bytesAfter(reinterpret_cast<const void*>(intensity)) < 4)
        return OPTIX_ERROR_INVALID_VALUE;
    // The log-average luminance of the image.
    double sum = 0;
    for (unsigned y = 0; y < input->height; ++y)
        for (unsigned x = 0; x < input->width; ++x) {
            const float* p = pixelOf(*input, x, y);
            const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            sum += std::log(std::max(l, 1e-8));
        }
    const float value = float(std::exp(sum / (double(input->width) * input->height)));
    std::memcpy(reinterpret_cast<void*>(intensity), &value, 4);
    return OPTIX_SUCCESS;
}

// blend x input + (1 - blend) x (the 3 x 3 box filter of the input, cut to the image).
OptixResult denoiseLayer(const OptixImage2D& in, const OptixImage2D& out, float blend) {
    if (!imageOk(in) || !imageOk(out) || in.width != out.width || in.height != out.height ||
        channelsOf(in) != channelsOf(out))
        return OPTIX_ERROR_INVALID_VALUE;
    const int n = channelsOf(in);
    std::vector<float> result(size_t(in.width) * in.height * n);
    for (unsigned y = 0; y < in.height; ++y)
        for (unsigned x = 0; x < in.width; ++x) {
            float box[4] = {};
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = int(x) + dx, yy = int(y) + dy;
                    if (xx < 0 || yy < 0 || xx >= int(in.width) || yy >= int(in.height)) continue;
                    const float* p = pixelOf(in, unsigned(xx), unsigned(yy));
                    for (int k = 0; k < n; ++k) box[k] += p[k];
                    ++count;
                }
            const float* p = pixelOf(in, x, y);
            for (int k = 0; k < n; ++k)
                result[(size_t(y) * in.width + x) * n + k] =
                    blend * p[k] + (1.0f - blend) * (box[k] / float(count));
        }
    for (unsigned y = 0; y < out.height; ++y)
        std::memcpy(const_cast<float*>(pixelOf(out, 0, y)), result.data() + size_t(y) * out.width * n,
                    size_t(out.width) * n * 4);
    return OPTIX_SUCCESS;
}

OptixResult denoiserInvoke60(OptixDenoiser d, CUstream_st*, const OptixDenoiserParams* params, CUdeviceptr,
                             size_t, const OptixDenoiserGuideLayer* guide, const OptixDenoiserLayer* layers,
                             unsigned count, unsigned, unsigned, CUdeviceptr, size_t) {
    ENTER("optixDenoiserInvoke");
    if (!knownDenoiser(d) || !params || !layers || count == 0) return OPTIX_ERROR_INVALID_VALUE;
    if (guide &&
        ((guide->albedo.data && !imageOk(guide->albedo)) || (guide->normal.data && !imageOk(guide->normal))))
        return OPTIX_ERROR_INVALID_VALUE;
    for (unsigned i = 0; i < count; ++i)
        if (OptixResult r = denoiseLayer(layers[i].input, layers[i].output, params->blendFactor);
            r != OPTIX_SUCCESS)
            return r;
    return OPTIX_SUCCESS;
}

OptixResult denoiserInvoke36(OptixDenoiser d, CUstream_st*, const OptixDenoiserParams* params, CUdeviceptr,
                             size_t, const OptixImage2D* inputs, unsigned count, unsigned, unsigned,
                             const OptixImage2D* output, CUdeviceptr, size_t) {
    ENTER("optixDenoiserInvoke");
    if (!knownDenoiser(d) || !params || !inputs || count == 0 || !output) return OPTIX_ERROR_INVALID_VALUE;
    return denoiseLayer(inputs[0], *output, params->blendFactor);
}

void writeLog(char* log, size_t* logSize, const std::string& text) {
    if (!logSize) return;
    const size_t room = *logSize;
    *logSize = text.size() + 1;
    if (!log || room == 0) return;
    const size_t n = std::min(room - 1, text.size());
    std::memcpy(log, text.data(), n);
    log[n] = 0;
}

// Reads the PTX text: a version and target are required; `.entry` and `.func` names (after a
// function's return declaration) become the module's entries, "// vorn-stack <entry> <css> <dss>" notes their
// stack sizes.
bool parsePtx(const std::string& text, OptixModule_t& module, std::string& error) {
    if (text.find(".version") == std::string::npos) {
        error = "Invalid PTX input: no .version directive";
        return false;
    }
    if (text.find(".target") == std::string::npos) {
        error = "Invalid PTX input: no .target directive";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string w;
        std::vector<std::string> all;
        while (words >> w) all.push_back(w);
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            if (all[i] == ".entry" || all[i] == ".func") {
                size_t at = i + 1;
                // A function's return value is declared in parentheses before its name.
                if (all[i] == ".func" && all[at].front() == '(') {
                    while (at < all.size() && all[at].find(')') == std::string::npos) ++at;
                    if (++at >= all.size()) continue;
                }
                std::string name = all[at];
                if (const size_t paren = name.find('('); paren != std::string::npos) name.erase(paren);
                if (!name.empty()) module.entries.emplace(name, OptixModule_t::Entry{});
            }
        }
        if (all.size() >= 5 && all[0] == "//" && all[1] == "vorn-stack") {
            char *end3 = nullptr, *end4 = nullptr;
            const unsigned long css = std::strtoul(all[3].c_str(), &end3, 10);
            const unsigned long dss = std::strtoul(all[4].c_str(), &end4, 10);
            if (*end3 == 0 && *end4 == 0 && end3 != all[3].c_str() && end4 != all[4].c_str())
                module.entries[all[2]] = {static_cast<unsigned>(css), static_cast<unsigned>(dss)};
        }
    }
    if (module.entries.empty()) {
        error = "Invalid PTX input: no entry points";
        return false;
    }
    return true;
}

OptixResult moduleCreate(OptixDeviceContext c, const OptixModuleCompileOptions* moduleOptions,
                         const OptixPipelineCompileOptions* pipelineOptions, const char* ptx, size_t size,
                         char* log, size_t* logSize, OptixModule* out) {
    if (OptixResult injected = enter("optixModuleCreateFromPTX"); injected != 0) {
        writeLog(log, logSize, "COMPILE ERROR: failure made for the test");
        return injected;
    }
    if (!out) return OPTIX_ERROR_INVALID_VALUE;
    *out = nullptr;
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!moduleOptions || !pipelineOptions || !ptx) return OPTIX_ERROR_INVALID_VALUE;
    if (ptx[size] != 0 || std::strlen(ptx) != size) {
        writeLog(log, logSize, "COMPILE ERROR: the PTX text does not end with a zero at its length");
        return OPTIX_ERROR_INVALID_VALUE;
    }
    auto module = std::make_unique<OptixModule_t>();
    std::string error;
    if (!parsePtx(std::string(ptx, size), *module, error)) {
        writeLog(log, logSize, "COMPILE ERROR: " + error);
        return OPTIX_ERROR_INVALID_PTX;
    }
    writeLog(log, logSize, "");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    *out = module.release();
    s.modules.insert(*out);
    return OPTIX_SUCCESS;
}

OptixResult moduleDestroy(OptixModule m) {
    ENTER("optixModuleDestroy");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.modules.erase(m)) return OPTIX_ERROR_INVALID_VALUE;
    delete m;
    return OPTIX_SUCCESS;
}

bool knownModule(OptixModule m) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.modules.count(m) != 0;
}

// The entry's stack sizes; false when the module lacks it or it has the wrong prefix.
bool entryOf(OptixModule m, const char* name, const char* prefix, unsigned& css, unsigned& dss,
             std::string& error) {
    if (!name) {
        error = "no entry name";
        return false;
    }
    if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) {
        error = std::string("entry \"") + name + "\" does not start with " + prefix;
        return false;
    }
    if (!knownModule(m)) {
        error = std::string("no module for entry \"") + name + "\"";
        return false;
    }
    auto it = m->entries.find(name);
    if (it == m->entries.end()) {
        error = std::string("entry \"") + name + "\" not found in its module";
        return false;
    }
    css = it->second.css;
    dss = it->second.dss;
    return true;
}

OptixResult groupCreate(OptixDeviceContext c, const OptixProgramGroupDesc* descs, unsigned count,
                        const OptixProgramGroupOptions*, char* log, size_t* logSize, OptixProgramGroup* out) {
    if (OptixResult injected = enter("optixProgramGroupCreate"); injected != 0) {
        writeLog(log, logSize, "failure made for the test");
        return injected;
    }
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!descs || !out || count == 0) return OPTIX_ERROR_INVALID_VALUE;
    std::vector<std::unique_ptr<OptixProgramGroup_t>> made;
    for (unsigned i = 0; i < count; ++i) {
        const OptixProgramGroupDesc& d = descs[i];
        auto g = std::make_unique<OptixProgramGroup_t>();
        g->kind = d.kind;
        std::string error;
        unsigned css = 0, dss = 0;
        bool ok = true;
        switch (d.kind) {
            case OPTIX_PROGRAM_GROUP_KIND_RAYGEN:
                ok = entryOf(d.raygen.module, d.raygen.entryFunctionName, "__raygen__", css, dss, error);
                g->sizes.cssRG = css;
                if (ok) g->entry = d.raygen.entryFunctionName;
                break;
            case OPTIX_PROGRAM_GROUP_KIND_MISS:
                ok = entryOf(d.miss.module, d.miss.entryFunctionName, "__miss__", css, dss, error);
                g->sizes.cssMS = css;
                break;
            case OPTIX_PROGRAM_GROUP_KIND_HITGROUP:
                if (d.hitgroup.entryFunctionNameCH) {
                    ok = entryOf(d.hitgroup.moduleCH, d.hitgroup.entryFunctionNameCH, "__closesthit__", css,
                                 dss, error);
                    g->sizes.cssCH = css;
                }
                if (ok && d.hitgroup.entryFunctionNameAH) {
                    ok = entryOf(d.hitgroup.moduleAH, d.hitgroup.entryFunctionNameAH, "__anyhit__", css, dss,
                                 error);
                    g->sizes.cssAH = css;
                }
                if (ok && d.hitgroup.entryFunctionNameIS) {
                    ok = entryOf(d.hitgroup.moduleIS, d.hitgroup.entryFunctionNameIS, "__intersection__", css,
                                 dss, error);
                    g->sizes.cssIS = css;
                }
                break;
            case OPTIX_PROGRAM_GROUP_KIND_CALLABLES:
                if (d.callables.entryFunctionNameDC) {
                    ok = entryOf(d.callables.moduleDC, d.callables.entryFunctionNameDC, "__direct_callable__",
                                 css, dss, error);
                    g->sizes.dssDC = dss ? dss : css;
                    if (ok) g->entry = d.callables.entryFunctionNameDC;
                }
                if (ok && d.callables.entryFunctionNameCC) {
                    ok = entryOf(d.callables.moduleCC, d.callables.entryFunctionNameCC,
                                 "__continuation_callable__", css, dss, error);
                    g->sizes.cssCC = css;
                }
                break;
            default:
                ok = false;
                error = "unknown program group kind";
        }
        if (!ok) {
            writeLog(log, logSize, "Program group " + std::to_string(i) + ": " + error);
            return OPTIX_ERROR_INVALID_VALUE;
        }
        made.push_back(std::move(g));
    }
    writeLog(log, logSize, "");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (unsigned i = 0; i < count; ++i) {
        out[i] = made[i].release();
        s.groups.insert(out[i]);
    }
    return OPTIX_SUCCESS;
}

bool knownGroup(OptixProgramGroup g) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.groups.count(g) != 0;
}

// The header names the group: its address and kind, so that launches can check records.
OptixResult packHeader(OptixProgramGroup g, void* header) {
    ENTER("optixSbtRecordPackHeader");
    if (!knownGroup(g) || !header) return OPTIX_ERROR_INVALID_VALUE;
    std::memset(header, 0, OPTIX_SBT_RECORD_HEADER_SIZE);
    const uint64_t address = reinterpret_cast<uint64_t>(g);
    const uint32_t magic = 0x53425452u;  // "RTBS"
    std::memcpy(header, &address, 8);
    std::memcpy(static_cast<char*>(header) + 8, &g->kind, 4);
    std::memcpy(static_cast<char*>(header) + 12, &magic, 4);
    return OPTIX_SUCCESS;
}

OptixResult pipelineCreate(OptixDeviceContext c, const OptixPipelineCompileOptions* compileOptions,
                           const OptixPipelineLinkOptions* linkOptions, const OptixProgramGroup* groups,
                           unsigned count, char* log, size_t* logSize, OptixPipeline* out) {
    if (OptixResult injected = enter("optixPipelineCreate"); injected != 0) {
        writeLog(log, logSize, "link failure made for the test");
        return injected;
    }
    if (!out) return OPTIX_ERROR_INVALID_VALUE;
    *out = nullptr;
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!compileOptions || !linkOptions || (!groups && count)) return OPTIX_ERROR_INVALID_VALUE;
    for (unsigned i = 0; i < count; ++i)
        if (!knownGroup(groups[i])) {
            writeLog(log, logSize, "Pipeline: program group " + std::to_string(i) + " is not valid");
            return OPTIX_ERROR_PIPELINE_LINK_ERROR;
        }
    auto p = std::make_unique<OptixPipeline_t>();
    p->groups.assign(groups, groups + count);
    writeLog(log, logSize, "");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    *out = p.release();
    s.pipelines.insert(*out);
    return OPTIX_SUCCESS;
}

OptixResult pipelineDestroy(OptixPipeline p) {
    ENTER("optixPipelineDestroy");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pipelines.erase(p)) return OPTIX_ERROR_INVALID_VALUE;
    delete p;
    return OPTIX_SUCCESS;
}

OptixResult pipelineSetStackSize(OptixPipeline p, unsigned a, unsigned b, unsigned c, unsigned d) {
    ENTER("optixPipelineSetStackSize");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pipelines.count(p)) return OPTIX_ERROR_INVALID_VALUE;
    p->stack[0] = a;
    p->stack[1] = b;
    p->stack[2] = c;
    p->stack[3] = d;
    p->stackSet = true;
    return OPTIX_SUCCESS;
}

OptixProgramGroup recordGroup(CUdeviceptr record);

// Checks a table of records: 48-byte stride, inside device memory, each naming a group.
bool recordsOk(CUdeviceptr base, unsigned stride, unsigned count, bool required) {
    if (!base) return !required && count == 0;
    if (stride != 48) return false;
    if (cuda_sim::bytesAfter(reinterpret_cast<const void*>(base)) < size_t(stride) * count) return false;
    for (unsigned i = 0; i < count; ++i)
        if (!recordGroup(base + size_t(i) * stride)) return false;
    return true;
}

OptixProgramGroup recordGroup(CUdeviceptr record) {
    if (cuda_sim::bytesAfter(reinterpret_cast<const void*>(record)) < 48) return nullptr;
    uint64_t address = 0;
    uint32_t magic = 0;
    std::memcpy(&address, reinterpret_cast<const void*>(record), 8);
    std::memcpy(&magic, reinterpret_cast<const char*>(record) + 12, 4);
    auto* g = reinterpret_cast<OptixProgramGroup>(address);
    return magic == 0x53425452u && knownGroup(g) ? g : nullptr;
}

size_t gPhotonThreads = 0;

// The simulated path tracer: a TEA hash (16 rounds) seeds each pixel's value.
void tea16(uint32_t& v0, uint32_t& v1) {
    uint32_t s0 = 0;
    for (int n = 0; n < 16; ++n) {
        s0 += 0x9e3779b9u;
        v0 += ((v1 << 4) + 0xa341316cu) ^ (v1 + s0) ^ ((v1 >> 5) + 0xc8013ea4u);
        v1 += ((v0 << 4) + 0xad90777du) ^ (v0 + s0) ^ ((v0 >> 5) + 0x7e95761eu);
    }
}

// The radiance the simulated raygen gives pixel (px, py) of a frame `width` wide at `sample`.
void simRadiance(uint32_t px, uint32_t py, uint32_t width, uint32_t sample, float out[4]) {
    uint32_t a = width * py + px, b = sample;
    tea16(a, b);
    out[0] = float(a >> 8) * (1.0f / 16777216.0f);
    out[1] = float(b >> 8) * (1.0f / 16777216.0f);
    out[2] = float((a ^ b) >> 8) * (1.0f / 16777216.0f);
    out[3] = 1.0f;
}

template <class T>
T field(const unsigned char* p, size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof(T));
    return v;
}

// Where the frame fields sit in a launch block: the renderer's 952-byte block (ABI 60) and the
// path tracer's 928-byte one (ABI 36), whose fields behind the emitter fields are lower.
struct BlockLayout {
    size_t bytes, region, mode;
};
constexpr BlockLayout kBlock60{952, 656, 852}, kBlock36{928, 648, 836};

// What "__raygen__pathtrace" does with the frame fields of the launch block (host/device contract).
void pathTrace(const unsigned char* params, unsigned w, unsigned h, const BlockLayout& layout) {
    auto* colour = reinterpret_cast<float*>(field<uint64_t>(params, 8));
    auto* albedo = reinterpret_cast<float*>(field<uint64_t>(params, 16));
    auto* normal = reinterpret_cast<float*>(field<uint64_t>(params, 24));
    const uint32_t width = field<uint32_t>(params, 32);
    const int32_t firstRow = field<int32_t>(params, 40);
    const uint32_t sample = field<uint32_t>(params, 56);
    const float inv = field<float>(params, 60);
    const size_t r = layout.region;
    const int32_t rx0 = field<int32_t>(params, r), rx1 = field<int32_t>(params, r + 4);
    const int32_t ry0 = field<int32_t>(params, r + 8), ry1 = field<int32_t>(params, r + 12);
    const uint8_t regionOn = field<uint8_t>(params, r + 16);
    const int32_t mode = field<int32_t>(params, layout.mode);
    const size_t pixels = size_t(w) * h;
    auto fits = [&](const float* buffer, size_t bytesPerPixel) {
        return buffer && cuda_sim::bytesAfter(buffer) >= pixels * bytesPerPixel;
    };
    if (!fits(colour, 16)) return;
    const bool guides = mode == 0 && fits(albedo, 16) && fits(normal, 12);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            int32_t px = int32_t(x), py = firstRow + int32_t(y);
            if (mode == 1 || mode == 2) {
                px = std::max(rx0, 0) + int32_t(x);
                py += ry0 >= 0 ? ry0 + (mode == 2 ? 1 : 0) : 0;
            }
            if (mode == 0 && regionOn && (px < rx0 || px > rx1 || py < ry0 || py > ry1)) continue;
            float c[4];
            simRadiance(uint32_t(px), uint32_t(py), width, sample, c);
            const float a[4] = {0.25f, 0.5f, 0.75f, 1.0f}, n[3] = {0.0f, 0.0f, 1.0f};
            const size_t i = size_t(y) * w + x;
            auto store = [&](float* dst, const float* v, int count) {
                for (int k = 0; k < count; ++k) dst[k] = sample <= 1 ? v[k] : dst[k] + inv * (v[k] - dst[k]);
            };
            store(colour + 4 * i, c, 4);
            if (guides) {
                store(albedo + 4 * i, a, 4);
                store(normal + 3 * i, n, 3);
            }
        }
}

OptixResult launchWith(const BlockLayout& layout, OptixPipeline p, CUdeviceptr params, size_t paramsSize,
                       const OptixShaderBindingTable* sbt, unsigned w, unsigned h, unsigned d) {
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.pipelines.count(p)) return OPTIX_ERROR_INVALID_VALUE;
    }
    if (paramsSize < layout.bytes || cuda_sim::bytesAfter(reinterpret_cast<const void*>(params)) < paramsSize)
        return OPTIX_ERROR_INVALID_LAUNCH_PARAMETER;
    if (!sbt || w == 0 || h == 0 || d == 0) return OPTIX_ERROR_INVALID_VALUE;
    const OptixProgramGroup raygen = recordGroup(sbt->raygenRecord);
    if (!raygen || raygen->kind != OPTIX_PROGRAM_GROUP_KIND_RAYGEN ||
        !recordsOk(sbt->missRecordBase, sbt->missRecordStrideInBytes, sbt->missRecordCount, true) ||
        !recordsOk(sbt->hitgroupRecordBase, sbt->hitgroupRecordStrideInBytes, sbt->hitgroupRecordCount,
                   true) ||
        !recordsOk(sbt->callablesRecordBase, sbt->callablesRecordStrideInBytes, sbt->callablesRecordCount,
                   false))
        return OPTIX_ERROR_INVALID_VALUE;
    // The programs run by their raygen entry; the path tracer's frame work joins with the frame loop.
    if (raygen->entry == "__raygen__photon_trace") {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        gPhotonThreads += size_t(w) * h * d;
    } else if (raygen->entry == "__raygen__pathtrace") {
        pathTrace(reinterpret_cast<const unsigned char*>(params), w, h, layout);
    }
    return OPTIX_SUCCESS;
}

OptixResult launch(OptixPipeline p, CUstream_st*, CUdeviceptr params, size_t paramsSize,
                   const OptixShaderBindingTable* sbt, unsigned w, unsigned h, unsigned d) {
    ENTER("optixLaunch");
    return launchWith(kBlock60, p, params, paramsSize, sbt, w, h, d);
}

OptixResult launch36(OptixPipeline p, CUstream_st*, CUdeviceptr params, size_t paramsSize,
                     const OptixShaderBindingTable* sbt, unsigned w, unsigned h, unsigned d) {
    ENTER("optixLaunch");
    return launchWith(kBlock36, p, params, paramsSize, sbt, w, h, d);
}

// ---- acceleration structures ----
// Sizes follow the input counts; a build checks its input as the library does, writes the
// compacted size into the emitted property and hands out a new non-zero handle.
struct Accel {
    OptixBuildInputType type;
    size_t primitives;
    size_t compacted;
    bool compactedCopy;
};
std::map<OptixTraversableHandle, Accel> gAccels;
OptixTraversableHandle gNextHandle = 0x10000;

size_t inputPrimitives(const OptixBuildInput& in) {
    switch (in.type) {
        case OPTIX_BUILD_INPUT_TYPE_TRIANGLES:
            return in.triangleArray.numIndexTriplets;
        case OPTIX_BUILD_INPUT_TYPE_CUSTOM_PRIMITIVES:
            return in.customPrimitiveArray.numPrimitives;
        case OPTIX_BUILD_INPUT_TYPE_INSTANCES:
            return in.instanceArray.numInstances;
        default:
            return 0;
    }
}

OptixAccelBufferSizes accelSizes(const OptixBuildInput& in) {
    const size_t n = inputPrimitives(in);
    size_t perPrimitive = 64;
    if (in.type == OPTIX_BUILD_INPUT_TYPE_INSTANCES) perPrimitive = 128;
    size_t extra =
        in.type == OPTIX_BUILD_INPUT_TYPE_TRIANGLES ? 16 * size_t(in.triangleArray.numVertices) : 0;
    OptixAccelBufferSizes sizes{};
    sizes.outputSizeInBytes = 256 + perPrimitive * n + extra;
    sizes.tempSizeInBytes = 128 + 32 * n;
    sizes.tempUpdateSizeInBytes = 0;
    return sizes;
}

size_t compactedOf(const OptixAccelBufferSizes& sizes) {
    return (sizes.outputSizeInBytes / 2 + 127) & ~size_t(127);
}

bool deviceRange(CUdeviceptr p, size_t bytes) {
    if (bytes == 0) return true;
    return p != 0 && cuda_sim::bytesAfter(reinterpret_cast<const void*>(p)) >= bytes;
}

bool optionsOk(const OptixAccelBuildOptions* o) {
    if (!o || o->operation != OPTIX_BUILD_OPERATION_BUILD || o->motionOptions.numKeys > 1) return false;
    return (o->buildFlags & ~unsigned(OPTIX_BUILD_FLAG_ALLOW_UPDATE | OPTIX_BUILD_FLAG_ALLOW_COMPACTION |
                                      OPTIX_BUILD_FLAG_PREFER_FAST_TRACE)) == 0;
}

// Checks the input's arrays on the device; false for anything the library would refuse.
bool inputOk(const OptixBuildInput* in, bool checkData) {
    if (!in) return false;
    switch (in->type) {
        case OPTIX_BUILD_INPUT_TYPE_TRIANGLES: {
            const OptixBuildInputTriangleArray& t = in->triangleArray;
            if (t.vertexFormat != OPTIX_VERTEX_FORMAT_FLOAT3 || t.vertexStrideInBytes != 12) return false;
            if (t.indexFormat != OPTIX_INDICES_FORMAT_UNSIGNED_INT3 || t.indexStrideInBytes != 12)
                return false;
            if (!t.flags || t.numSbtRecords != 1 || t.sbtIndexOffsetBuffer != 0 || !t.vertexBuffers)
                return false;
            if (t.flags[0] & ~unsigned(OPTIX_GEOMETRY_FLAG_DISABLE_ANYHIT)) return false;
            if (!checkData) return true;
            return deviceRange(t.vertexBuffers[0], size_t(12) * t.numVertices) &&
                   deviceRange(t.indexBuffer, size_t(12) * t.numIndexTriplets);
        }
        case OPTIX_BUILD_INPUT_TYPE_CUSTOM_PRIMITIVES: {
            const OptixBuildInputCustomPrimitiveArray& c = in->customPrimitiveArray;
            if ((c.strideInBytes != 0 && c.strideInBytes != 24) || !c.flags || c.numSbtRecords != 1 ||
                c.sbtIndexOffsetBuffer != 0 || !c.aabbBuffers)
                return false;
            if (!checkData) return true;
            return deviceRange(c.aabbBuffers[0], size_t(24) * c.numPrimitives);
        }
        case OPTIX_BUILD_INPUT_TYPE_INSTANCES: {
            const OptixBuildInputInstanceArray& a = in->instanceArray;
            if (!checkData) return true;
            if (!deviceRange(a.instances, size_t(80) * a.numInstances)) return false;
            const auto* instances = reinterpret_cast<const OptixInstance*>(a.instances);
            for (unsigned i = 0; i < a.numInstances; ++i)
                if (!gAccels.count(instances[i].traversableHandle)) return false;
            return true;
        }
        default:
            return false;
    }
}

OptixResult accelComputeMemoryUsage(OptixDeviceContext c, const OptixAccelBuildOptions* options,
                                    const OptixBuildInput* inputs, unsigned count,
                                    OptixAccelBufferSizes* sizes) {
    ENTER("optixAccelComputeMemoryUsage");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    if (!optionsOk(options) || count != 1 || !sizes || !inputOk(inputs, false))
        return OPTIX_ERROR_INVALID_VALUE;
    *sizes = accelSizes(*inputs);
    return OPTIX_SUCCESS;
}

const char* typeCountName(OptixBuildInputType type) {
    switch (type) {
        case OPTIX_BUILD_INPUT_TYPE_TRIANGLES:
            return "optixAccelBuild:triangles";
        case OPTIX_BUILD_INPUT_TYPE_CUSTOM_PRIMITIVES:
            return "optixAccelBuild:custom";
        default:
            return "optixAccelBuild:instances";
    }
}

OptixResult accelBuild(OptixDeviceContext c, CUstream_st*, const OptixAccelBuildOptions* options,
                       const OptixBuildInput* inputs, unsigned count, CUdeviceptr temp, size_t tempSize,
                       CUdeviceptr output, size_t outputSize, OptixTraversableHandle* handle,
                       const OptixAccelEmitDesc* emitted, unsigned emittedCount) {
    ENTER("optixAccelBuild");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!optionsOk(options) || count != 1 || !handle || !inputOk(inputs, true))
        return OPTIX_ERROR_INVALID_VALUE;
    const OptixAccelBufferSizes sizes = accelSizes(*inputs);
    if (tempSize < sizes.tempSizeInBytes || outputSize < sizes.outputSizeInBytes ||
        !deviceRange(temp, tempSize) || !deviceRange(output, outputSize))
        return OPTIX_ERROR_INVALID_VALUE;
    if (emittedCount > 1 || (emittedCount == 1 && !emitted)) return OPTIX_ERROR_INVALID_VALUE;
    if (emittedCount == 1) {
        if (emitted->type != OPTIX_PROPERTY_TYPE_COMPACTED_SIZE || !deviceRange(emitted->result, 8) ||
            !(options->buildFlags & OPTIX_BUILD_FLAG_ALLOW_COMPACTION))
            return OPTIX_ERROR_INVALID_VALUE;
        const uint64_t compacted = compactedOf(sizes);
        std::memcpy(reinterpret_cast<void*>(emitted->result), &compacted, 8);
    }
    ++s.counts[typeCountName(inputs->type)];
    *handle = gNextHandle;
    gNextHandle += 0x80;
    gAccels[*handle] = {inputs->type, inputPrimitives(*inputs), compactedOf(sizes), false};
    return OPTIX_SUCCESS;
}

OptixResult accelCompact(OptixDeviceContext c, CUstream_st*, OptixTraversableHandle input, CUdeviceptr output,
                         size_t outputSize, OptixTraversableHandle* handle) {
    ENTER("optixAccelCompact");
    if (!knownContext(c)) return OPTIX_ERROR_INVALID_DEVICE_CONTEXT;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = gAccels.find(input);
    if (it == gAccels.end() || !handle) return OPTIX_ERROR_INVALID_VALUE;
    if (outputSize < it->second.compacted || !deviceRange(output, outputSize))
        return OPTIX_ERROR_INVALID_VALUE;
    Accel copy = it->second;
    copy.compactedCopy = true;
    *handle = gNextHandle;
    gNextHandle += 0x80;
    gAccels[*handle] = copy;
    return OPTIX_SUCCESS;
}

// Entries not served yet: counted, and answered "not supported".
template <int Slot, class F>
struct Unsupported;
template <int Slot, class... A>
struct Unsupported<Slot, OptixResult (*)(A...)> {
    static OptixResult call(A...) {
        ENTER("unsupported");
        return OPTIX_ERROR_NOT_SUPPORTED;
    }
};
#define UNSUPPORTED(table, entry) table->entry = &Unsupported<__LINE__, decltype(table->entry)>::call

template <class T>
void fillCommon(T* t) {
    t->optixGetErrorName = &errorName;
    t->optixGetErrorString = &errorString;
    t->optixDeviceContextCreate = &contextCreate;
    t->optixDeviceContextDestroy = &contextDestroy;
    UNSUPPORTED(t, optixDeviceContextGetProperty);
    t->optixDeviceContextSetLogCallback = &setLogCallback;
    UNSUPPORTED(t, optixDeviceContextSetCacheEnabled);
    t->optixDeviceContextSetCacheLocation = &setCacheLocation;
    UNSUPPORTED(t, optixDeviceContextSetCacheDatabaseSizes);
    UNSUPPORTED(t, optixDeviceContextGetCacheEnabled);
    UNSUPPORTED(t, optixDeviceContextGetCacheLocation);
    UNSUPPORTED(t, optixDeviceContextGetCacheDatabaseSizes);
    t->optixModuleCreateFromPTX = &moduleCreate;
    t->optixModuleDestroy = &moduleDestroy;
    UNSUPPORTED(t, optixBuiltinISModuleGet);
    t->optixProgramGroupCreate = &groupCreate;
    t->optixProgramGroupDestroy = &groupDestroy;
    t->optixProgramGroupGetStackSize = &groupGetStackSize;
    t->optixPipelineCreate = &pipelineCreate;
    t->optixPipelineDestroy = &pipelineDestroy;
    t->optixPipelineSetStackSize = &pipelineSetStackSize;
    t->optixAccelComputeMemoryUsage = &accelComputeMemoryUsage;
    t->optixAccelBuild = &accelBuild;
    UNSUPPORTED(t, optixAccelGetRelocationInfo);
    UNSUPPORTED(t, optixAccelCheckRelocationCompatibility);
    UNSUPPORTED(t, optixAccelRelocate);
    t->optixAccelCompact = &accelCompact;
    UNSUPPORTED(t, optixConvertPointerToTraversableHandle);
    t->optixSbtRecordPackHeader = &packHeader;
    t->optixLaunch = &launch;
    t->optixDenoiserDestroy = &denoiserDestroy;
    t->optixDenoiserComputeMemoryResources = &denoiserMemory;
    t->optixDenoiserSetup = &denoiserSetup;
    t->optixDenoiserComputeIntensity = &denoiserIntensity;
}

void reserved() {}

}  // namespace

SIM_EXPORT OptixResult optixQueryFunctionTable(int abiId, unsigned int numOptions,
                                               OptixQueryFunctionTableOptions*, const void**,
                                               void* functionTable, size_t sizeOfTable) {
    ENTER("optixQueryFunctionTable");
    if (numOptions != 0) return OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS;
    if (abiId == 60) {
        if (sizeOfTable != sizeof(optix_abi::Table60)) return OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH;
        auto* t = static_cast<optix_abi::Table60*>(functionTable);
        fillCommon(t);
        t->optixDenoiserInvoke = &denoiserInvoke60;
        t->optixDenoiserCreate = &denoiserCreate60;
        UNSUPPORTED(t, optixModuleCreateFromPTXWithTasks);
        UNSUPPORTED(t, optixModuleGetCompilationState);
        UNSUPPORTED(t, optixTaskExecute);
        t->reserved1 = &reserved;
        t->reserved2 = &reserved;
        UNSUPPORTED(t, optixDenoiserComputeAverageColor);
        UNSUPPORTED(t, optixDenoiserCreateWithUserModel);
        return OPTIX_SUCCESS;
    }
    if (abiId == 36) {
        if (sizeOfTable != sizeof(optix_abi::Table36)) return OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH;
        auto* t = static_cast<optix_abi::Table36*>(functionTable);
        fillCommon(t);
        t->optixDenoiserInvoke = &denoiserInvoke36;
        t->optixDenoiserCreate = &denoiserCreate36;
        t->optixDenoiserSetModel = &denoiserSetModel36;
        t->optixLaunch = &launch36;
        return OPTIX_SUCCESS;
    }
    return OPTIX_ERROR_UNSUPPORTED_ABI_VERSION;
}

SIM_EXPORT void optixSimReset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.counts.clear();
    s.failures.clear();
}

SIM_EXPORT size_t optixSimCallCount(const char* function) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.counts.find(function);
    return it == s.counts.end() ? 0 : it->second;
}

SIM_EXPORT void optixSimFailCall(const char* function, int nth, OptixResult result) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (nth > 0) s.failures[function].push_back({nth, result});
}

SIM_EXPORT OptixProgramGroup optixSimMakeProgramGroup(const OptixStackSizes* sizes) {
    auto* g = new OptixProgramGroup_t;
    if (sizes) g->sizes = *sizes;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.groups.insert(g);
    return g;
}

// The model kind the last denoiser was created or set up with (-1: none yet; 0: created without).
SIM_EXPORT int optixSimLastModelKind() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastModelKind;
}

// Live modules, and whether a module has the entry (stack sizes into css and dss when given).
SIM_EXPORT size_t optixSimModuleCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.modules.size();
}

SIM_EXPORT bool optixSimModuleEntry(OptixModule m, const char* entry, unsigned* css, unsigned* dss) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.modules.count(m) || !entry) return false;
    auto it = m->entries.find(entry);
    if (it == m->entries.end()) return false;
    if (css) *css = it->second.css;
    if (dss) *dss = it->second.dss;
    return true;
}

// The group a packed record header names (null when it names none).
SIM_EXPORT OptixProgramGroup optixSimHeaderGroup(const void* header) {
    uint64_t address = 0;
    uint32_t magic = 0;
    std::memcpy(&address, header, 8);
    std::memcpy(&magic, static_cast<const char*>(header) + 12, 4);
    auto* g = reinterpret_cast<OptixProgramGroup>(address);
    return magic == 0x53425452u && knownGroup(g) ? g : nullptr;
}

// The raygen or direct-callable entry a live group was made for ("" otherwise).
SIM_EXPORT const char* optixSimGroupEntry(OptixProgramGroup g) {
    return knownGroup(g) ? g->entry.c_str() : "";
}

// A pipeline's stack sizes as last set (false when never set).
SIM_EXPORT bool optixSimPipelineStack(OptixPipeline p, unsigned out[4]) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pipelines.count(p) || !p->stackSet) return false;
    for (int i = 0; i < 4; ++i) out[i] = p->stack[i];
    return true;
}

// Threads that photon-tracing launches ran.
SIM_EXPORT void optixSimRadiance(uint32_t px, uint32_t py, uint32_t width, uint32_t sample, float out[4]) {
    simRadiance(px, py, width, sample, out);
}

SIM_EXPORT size_t optixSimPhotonThreads() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return gPhotonThreads;
}

SIM_EXPORT const char* optixSimCacheLocation(OptixDeviceContext c) {
    return knownContext(c) ? c->cacheLocation.c_str() : "";
}

SIM_EXPORT void optixSimLog(OptixDeviceContext c, unsigned int level, const char* tag, const char* text) {
    if (knownContext(c) && c->log && level <= c->logLevel) c->log(level, tag, text, c->logData);
}

// What a handle stands for: its input type and primitive count, and whether it is a compacted
// copy (false for an unknown handle).
SIM_EXPORT bool optixSimAccelInfo(OptixTraversableHandle handle, int* type, size_t* primitives,
                                  bool* compacted) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = gAccels.find(handle);
    if (it == gAccels.end()) return false;
    if (type) *type = it->second.type;
    if (primitives) *primitives = it->second.primitives;
    if (compacted) *compacted = it->second.compactedCopy;
    return true;
}
