#pragma once
// The daylight of a renderer session: a sky shader ("cie2003_sky" for the project's place and
// time, or "discretized_uniform_sky" patches of a sky division) and an optional sun
// ("sun_light"), defined through the scene-definition interface with values from the project.
// The shaders themselves belong to the daylight sky plug-in.

#include <memory>

#include "vorn/vector.h"

class vornScene_api;
class vornShader;

namespace render {
class ExportModel;
}

class SkyShader {
public:
    virtual vornShader* shader() const { return shader_; }
    virtual ~SkyShader() = default;

protected:
    vornShader* shader_ = nullptr;
};

// Defines a "cie2003_sky" for the project when constructed; when the project's rendering has the
// location's sun, the sky's ground is lit by that sun too.
class CIE2003SkyShader : public SkyShader {
public:
    CIE2003SkyShader(vornScene_api& api, render::ExportModel& model);
};

// Defines a "discretized_uniform_sky" of one sky-division scheme when constructed; its setters
// change the defined shader's parameters in place.
class DiscretizedUniformSkyShader : public SkyShader {
public:
    DiscretizedUniformSkyShader(vornScene_api& api, int scheme, int patch_index);
    int scheme() const { return scheme_; }

    bool setPatchIndex(int index);
    bool setUseCustomGroundPatchIllum(bool use);
    bool setCustomGroundPatchIllum(float illuminance);
    bool setCustomGroundPatchIllumSourceEmittance(float emittance);
    bool setOnlyIndirect(bool only_indirect);
    // Patch -1 (all), no custom ground value.
    bool resetGroundPatch();
    // Patch 0 (the ground) with a custom illuminance and source emittance.
    bool setGroundPatchIllum(float illuminance, float source_emittance);

private:
    int scheme_ = 0;
};

class SkyShaderCreator {
public:
    virtual SkyShader* create(vornScene_api& api, render::ExportModel& model) = 0;  // owned by the caller
    virtual ~SkyShaderCreator() = default;
};

class CIE2003SkyShaderCreator : public SkyShaderCreator {
public:
    SkyShader* create(vornScene_api& api, render::ExportModel& model) override;
};

class DiscretizedUniformSkyShaderCreator : public SkyShaderCreator {
public:
    DiscretizedUniformSkyShaderCreator(int scheme, int patch_index)
        : scheme_(scheme), patch_index_(patch_index) {}
    SkyShader* create(vornScene_api& api, render::ExportModel& model) override;

private:
    int scheme_;
    int patch_index_;
};

namespace render {

// Holds the sun shader of a session, or null for no sun. Freed without the shader.
struct SunHolder {
    vornShader* shader = nullptr;
};

class SunProviderCreator {
public:
    virtual ~SunProviderCreator() = default;
    virtual std::unique_ptr<SunHolder> create(vornScene_api& api, bool link) = 0;
};

class NoSunProviderCreator : public SunProviderCreator {
public:
    std::unique_ptr<SunHolder> create(vornScene_api& api, bool link) override;
};

class ManualSunProviderCreator : public SunProviderCreator {
public:
    ManualSunProviderCreator(const vornVector& direction, float emittance)
        : direction_(direction), emittance_(emittance) {}
    std::unique_ptr<SunHolder> create(vornScene_api& api, bool link) override;

private:
    vornVector direction_;
    float emittance_;
};

class LocationCIESunProviderCreator : public SunProviderCreator {
public:
    explicit LocationCIESunProviderCreator(const ExportModel& model);
    std::unique_ptr<SunHolder> create(vornScene_api& api, bool link) override;

private:
    int sky_type_;
    float longitude_, latitude_;
    int month_, day_, hour_, minute_;
    float north_angle_;
};

// Cloud cover of a CIE sky type for the sun's illuminance, from the table of model/sky_types;
// a type without one logs that it has none and gets 0.5.
double cloud_cover_for_sky_type(int sky_type);

vornShader* define_sun_light(vornScene_api& api, const vornVector& direction, float emittance);
// The sun of the place (longitude west positive, as stored) and local time; link mode also turns
// it into the link client's axes.
vornShader* location_sun_light(vornScene_api& api, int sky_type, float longitude, float latitude, int month,
                               int day, int hour, int minute, float north_angle, bool link);
// The project's "cie2003_sky", the same sky as CIE2003SkyShader defines.
vornShader* define_cie_sky(vornScene_api& api, ExportModel& model);

bool set_sun_direction(vornShader* shader, const vornVector& direction);
bool set_sun_emittance(vornShader* shader, float emittance);

// Whether a rendering or illuminance computation of the project gets the location's sun: sky
// types 11 to 16, luminance or illuminance results, and sunlight switched on.
bool wants_location_sun(const ExportModel& model);
std::unique_ptr<SunProviderCreator> sun_provider_for(const ExportModel& model);

}  // namespace render
