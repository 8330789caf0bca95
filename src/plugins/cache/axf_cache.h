#pragma once
// The AxF side of the plug-in as the renderer core sees it: the shared, read-only material of an
// AxF file, loaded once per resolved path while any holder keeps it.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "axf_records.h"
#include "core_memory.h"
#include "vorn/color.h"
#include "vorn/types.h"

namespace vorn {

class axfData {
public:
    axfData(const vornScene* scene, const char* fileName);
    ~axfData();
    axfData(const axfData&) = delete;
    axfData& operator=(const axfData&) = delete;

    // The core shader that renders this kind ("" for an unknown kind).
    std::string getShaderType() const;
    // Writes the description through the core's info messages.
    void print() const;

    char* name = nullptr;          // resolved path
    char* materialName = nullptr;  // display name, UTF-8
    VornPtr<axfSvbrdf> svbrdf;
    VornPtr<axfCarPaint2> carPaint;
    VornPtr<axfVolumetric> volumetric;
    VornPtr<axfCoating> coating;
    vornImage* alpha = nullptr;
    float widthMM = 0.0f, heightMM = 0.0f;
    int32_t kind = 0;  // 0 SVBRDF, 1 car paint, 2 volumetric
    std::string metadata;
    const vornScene* scene = nullptr;

private:
    void printSvbrdf() const;
    void printCarPaint() const;
    void printVolumetric() const;
    void printCoating() const;
};

// "RGB(r, g, b)": decimal point shown, precision at least 5, the first item padded to precision
// + 4; the stream's flags, precision and width are restored.
void axfWriteColor(std::ostream& out, const vornColor& color);

// The material of the file name resolved through the scene (or the system folders), shared with
// every holder still keeping it; empty when it cannot be found or decoded.
std::shared_ptr<const axfData> axfLoad(const vornScene& scene, const char* name);
// Forgets every cached material (materials still held stay usable).
void axfFlush();
// Sends the AxF decoding library's log to the core's messages.
void axfEnableVornLogging();
// The log callback itself.
void axfLogToVorn(int level, int channel, const wchar_t* text);

}  // namespace vorn
