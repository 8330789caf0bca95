// The installers of the plug-in's driver families and their parameter tables. Installers and
// tables are function-local statics: made on first use, thread-safe, gone with the plug-in.

#include <cstddef>

#include "bloom_driver.h"
#include "image_driver_proxy.h"
#include "output_drivers.h"
#include "psd_driver.h"
#include "vorn/output_driver.h"
#include "window_driver.h"

namespace vorn::out {

namespace {

// Builds one table entry. Each table closes with an empty entry, because it is handed over as a
// bare pointer without a count.
vornParameter record(int type, const char* name, const char* description) {
    vornParameter r;
    r.type = type;
    r.name = name;
    r.description = description;
    return r;
}

// Where each driver's first parameter member lies. The drivers are not standard-layout, but
// GCC places their members at fixed offsets after the core's base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int kPicFlush = static_cast<int>(offsetof(picDriver, flush));
// As with the other offsets here, the member named must be the one the first entry of the driver's
// table describes, because table and offset are passed to the installer as a pair.
constexpr int kTextureTemporary = static_cast<int>(offsetof(textureDriver, temporary));
constexpr int kGammaGamma = static_cast<int>(offsetof(gammaDriver, gamma));
constexpr int kRawBuffer = static_cast<int>(offsetof(rawDriver, buffer));
constexpr int kImageAlpha = static_cast<int>(offsetof(imageDriverProxy, alpha));
constexpr int kBloomRadius = static_cast<int>(offsetof(bloomDriver, radius));
constexpr int kPsdAlpha = static_cast<int>(offsetof(psdDriver, alpha));
// Only the offset of radius is handed over, so the later members have to lie where the table
// implies. Three single floats, a three-float colour and one more float come before ca_color,
// which makes seven. Inserting or reordering a member in bloomDriver without changing the table
// can stop the build here.
static_assert(offsetof(bloomDriver, ca_color) - offsetof(bloomDriver, radius) == 7 * sizeof(float),
              "the bloom parameters follow each other as the table lists them");
#pragma GCC diagnostic pop
static_assert(kRawBuffer % alignof(void*) == 0,
              "the core writes the buffer address at its natural alignment");

}  // namespace

// The table of drivers without parameters holds the closing entry alone. Their installers pass the
// size of the core's base class as the offset, there being no member to point at.
const vornParameter* noParameters() {
    static const vornParameter table[] = {{}};
    return table;
}

// The installers receive this function itself, not its result, so the table is built when the
// function is first called.
const vornParameter* picParameters() {
    static const vornParameter table[] = {record(VORN_TYPE_BOOL, "flush", "flush on|off"), {}};
    return table;
}

const vornParameter* textureParameters() {
    static const vornParameter table[] = {
        record(VORN_TYPE_BOOL, "temporary", "do not keep texture in memory"), {}};
    return table;
}

const vornParameter* gammaParameters() {
    static const vornParameter table[] = {record(VORN_TYPE_FLOAT, "gamma", "gamma correction"), {}};
    return table;
}

// The single entry is a pointer: the host hands over the address of its own float buffer, and
// rawDriver::init refuses to start while it is null.
const vornParameter* rawParameters() {
    static const vornParameter table[] = {record(VORN_TYPE_POINTER, "buffer", "raw buffer"), {}};
    return table;
}

// Both names share one installer and so the same driver class and parameters. The installer is
// static because its address is what gets registered and it has to outlive this call.
void registerPic(vornScene* scene) {
    static const driverInstaller<picDriver> installer(picParameters, kPicFlush);
    vorn_register_output(scene, "pic", &installer);
    vorn_register_output(scene, "fpic", &installer);
}

// The name "raw" registered here leads to floatDriver; the driver that copies into a host buffer
// is registered by registerOutputRaw under a longer name.
void registerFloat(vornScene* scene) {
    static const driverInstaller<floatDriver> installer(noParameters,
                                                        static_cast<int>(sizeof(vornOutput_driver)));
    vorn_register_output(scene, "float", &installer);
    vorn_register_output(scene, "raw", &installer);
    vorn_register_output(scene, "rgb", &installer);
}

void registerTexture(vornScene* scene) {
    static const driverInstaller<textureDriver> installer(textureParameters, kTextureTemporary);
    vorn_register_output(scene, "texture", &installer);
}

// The entries follow the order of the members of imageDriverProxy from alpha on, since
// parameter_offset gives the position of alpha only.
const vornParameter* imageParameters() {
    static const vornParameter table[] = {record(VORN_TYPE_INT, "alpha", "alpha mode 0..3"),
                                          record(VORN_TYPE_INT, "quality", "JPEG quality"),
                                          {}};
    return table;
}

// Every imageInstaller returns this same table, so "quality" is listed for all image formats and
// not just for JPEG.
const vornParameter_info* imageInstaller::parameter_info() const {
    return imageParameters();
}
int imageInstaller::parameter_offset() const {
    return kImageAlpha;
}

// One driver family serves all these formats, and the installer's two arguments tell them apart.
// The plain names "tif" and "tiff" get the 32-bit installer; 8-bit files need "tif8" or "tiff8".
// The JPEG installer differs from the PNG one only in its second argument.
void registerImageFormats(vornScene* scene) {
    static const imageInstaller half(16, false);
    static const imageInstaller bytes(8, false);
    static const imageInstaller jpeg(8, true);
    static const imageInstaller floats(32, false);
    vorn_register_output(scene, "exr", &half);
    vorn_register_output(scene, "png", &bytes);
    vorn_register_output(scene, "jpeg", &jpeg);
    vorn_register_output(scene, "jpg", &jpeg);
    vorn_register_output(scene, "tif8", &bytes);
    vorn_register_output(scene, "tiff8", &bytes);
    vorn_register_output(scene, "tif", &floats);
    vorn_register_output(scene, "tiff", &floats);
}

// The order of the entries is part of the layout contract with bloomDriver: a new parameter needs
// its entry and its member at the same place in both.
const vornParameter* bloomParameters() {
    static const vornParameter table[] = {
        record(VORN_TYPE_FLOAT, "radius", "blur radius in pixels"),
        record(VORN_TYPE_FLOAT, "intensity", "bloom strength"),
        record(VORN_TYPE_FLOAT, "vignetting_intensity", "vignette strength"),
        record(VORN_TYPE_COLOR, "vignetting_color", "vignette colour"),
        record(VORN_TYPE_FLOAT, "ca_strength", "chromatic aberration strength"),
        record(VORN_TYPE_COLOR, "ca_color", "chromatic aberration per channel"),
        {}};
    return table;
}

void registerBloom(vornScene* scene) {
    // bloom, gamma and none pass VORN_INSTALLER_CHAIN; the other users of driverInstaller here
    // leave that argument at its default.
    static const driverInstaller<bloomDriver> installer(bloomParameters, kBloomRadius, VORN_INSTALLER_CHAIN);
    vorn_register_output(scene, "vorn_bloom", &installer);
    vorn_register_output(scene, "vorn_bloom_v1", &installer);
}

void registerW32(vornScene* scene) {
    static const driverInstaller<windowDriver> installer(noParameters,
                                                         static_cast<int>(sizeof(vornOutput_driver)));
    vorn_register_output(scene, "w32", &installer);
    vorn_register_output(scene, "gfx", &installer);
}

// Unlike the image formats, this table has a single entry, so only the alpha member of psdDriver
// is described to the core.
const vornParameter_info* psdInstaller::parameter_info() const {
    static const vornParameter table[] = {record(VORN_TYPE_INT, "alpha", "alpha mode"), {}};
    return table;
}
int psdInstaller::parameter_offset() const {
    return kPsdAlpha;
}

// The plain name "psd" selects the 32-bit installer; a smaller depth has to be asked for by its
// suffix. Each depth needs an installer object of its own because the depth is a constructor
// argument.
void registerPsd(vornScene* scene) {
    static const psdInstaller floats(32);
    static const psdInstaller bytes(8);
    static const psdInstaller words(16);
    vorn_register_output(scene, "psd", &floats);
    vorn_register_output(scene, "psd8", &bytes);
    vorn_register_output(scene, "psd16", &words);
}

void registerGamma(vornScene* scene) {
    static const driverInstaller<gammaDriver> installer(gammaParameters, kGammaGamma, VORN_INSTALLER_CHAIN);
    vorn_register_output(scene, "gamma", &installer);
}

// Has no member to set, so it pairs the empty table with the base size, as registerFloat and
// registerW32 do.
void registerNone(vornScene* scene) {
    static const driverInstaller<noneDriver> installer(
        noParameters, static_cast<int>(sizeof(vornOutput_driver)), VORN_INSTALLER_CHAIN);
    vorn_register_output(scene, "none", &installer);
}

// The offset passed here is where the host's "buffer" value lands in the driver; it has to be in
// place before init runs, which checks it.
void registerOutputRaw(vornScene* scene) {
    static const driverInstaller<rawDriver> installer(rawParameters, kRawBuffer);
    vorn_register_output(scene, "vorn_output_raw", &installer);
}

}  // namespace vorn::out
