// The kit's runtime: error texts, modules, the host's services, the palette.

#include "kit_runtime.h"

#include <cstdint>

namespace ifc_sdk {

namespace detail {

Runtime& runtime() {
    static Runtime r;
    return r;
}

}  // namespace detail

using detail::runtime;
using detail::Runtime;

std::string describe(int code) {
    switch (code) {
        case eOk:
            return "No error";
        case eInvalidFileVersion:
            return "Invalid file version";
        case eCantOpenFile:
            return "Can't open file";
        case eFileInternalError:
            return "File internal error";
        case eNotThatKindOfClass:
            return "Not that kind of class";
        case eNullPtr:
            return "Null Ptr";
        case eFileTooLarge:
            return "File too large";
        case eContextSelectionFailed:
            return "Setting IfcGeometricRepresentationContext failed";
        default:
            return "Unknown error";
    }
}

Error::Error(int code) : code_(code), description_(describe(code)) {}
Error::Error(int code, std::string description, std::string detail)
    : code_(code), description_(std::move(description)), detail_(std::move(detail)) {}

void registerStaticModules(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (std::find(runtime().registered.begin(), runtime().registered.end(), n) ==
            runtime().registered.end())
            runtime().registered.push_back(n);
}

bool initModule(const std::string& name) {
    Runtime& r = runtime();
    // The kit's own database and graphics modules are always there; other modules only when
    // the program registered them (there is no bitmap device module on this machine).
    const bool own = name == "TD_DbRoot.so" || name == "TD_Gs.so";
    if (!own && std::find(r.registered.begin(), r.registered.end(), name) == r.registered.end()) return false;
    if (std::find(r.initialised.begin(), r.initialised.end(), name) == r.initialised.end())
        r.initialised.push_back(name);
    return true;
}

void uninitModule(const std::string& name) {
    auto& list = runtime().initialised;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

void initialize(HostServices& services) {
    runtime().services = &services;
}

void uninitialize() {
    runtime().services = nullptr;
    runtime().initialised.clear();
}

bool isInitialized() {
    return runtime().services != nullptr;
}

void setAssertHandler(AssertHandler handler) {
    runtime().assert_handler = handler;
}

const std::uint32_t* whiteBackgroundPalette() {
    static const std::vector<std::uint32_t> palette = [] {
        std::vector<std::uint32_t> p(256);
        for (std::uint32_t i = 0; i < 256; ++i) p[i] = i == 7 ? 0x000000u : (i * 0x010101u);
        return p;
    }();
    return palette.data();
}

}  // namespace ifc_sdk
