/*
 * Fills a scene with the plug-in's textures by running one fixed list of register calls from top
 * to bottom. The same scene pointer goes unchanged to each call, and nothing comes back, so a
 * failed registration is not reported here. The colour calls among them pair a shader name with a
 * shared installer object. The list keeps no state of its own, so a second call runs the whole
 * list again.
 */
#include "registration.h"

#include "geometry/flakes.h"
#include "geometry/fuzz.h"
#include "images/image_sequence.h"
#include "images/image_texture.h"
#include "images/mapping_nodes.h"
#include "images/matcap.h"
#include "images/object_info.h"
#include "images/texture_bomb.h"
#include "images/tiled_texture.h"
#include "images/triplanar.h"
#include "patterns/brushed.h"
#include "patterns/brushed_solid.h"
#include "patterns/camouflage.h"
#include "patterns/carbon.h"
#include "patterns/checker.h"
#include "patterns/color_gradient.h"
#include "patterns/curve_randomize.h"
#include "patterns/gabor_noise.h"
#include "patterns/lattice.h"
#include "patterns/mesh_pattern.h"
#include "patterns/scratches_worley.h"
#include "patterns/smoky.h"
#include "patterns/solid_noise.h"
#include "patterns/spots.h"
#include "patterns/voronoi.h"
#include "patterns/wavelet_noise.h"
#include "patterns/weave.h"
#include "patterns/wood.h"
#include "patterns/wood2.h"
#include "patterns/worley.h"
#include "raycast/contour.h"
#include "raycast/curvature.h"
#include "raycast/occlusion.h"
#include "utilities/color_blend.h"
#include "utilities/color_utilities.h"
#include "utilities/edge_shaders.h"
#include "utilities/masks.h"
#include "utilities/rgba_shader_test.h"
#include "utilities/texture_preview.h"
#include "volume/volume.h"
#include "vorn/messages.h"

namespace vorn::tex {

// The scene is passed on without a null check, so the caller must supply a valid one.
void registerAll(vornScene* scene) {
    vorn_vnote("Installing vorntextures2.so\n");
    // These six follow the opening note directly and have no version note of their own.
    registerWood(scene);
    registerLeatherTex(scene);
    registerGranite(scene);
    registerSmoky(scene);
    registerNoise(scene);
    registerMarble(scene);
    // The later groups' textures take their places here, each after its group's note.
    vorn_vnote("Installing Vantor 5.0 shaders\n");
    registerCurvature(scene);
    registerScratchesWorley(scene);
    registerWorley(scene);
    registerBrushed(scene);
    registerCarbon(scene);
    registerWeave(scene);
    vorn_vnote("Installing Vantor 5.1 shaders\n");
    registerLatticeCircular(scene);
    registerCamouflage(scene);
    registerSpots(scene);
    registerColorGradient(scene);
    registerWood2(scene);
    registerBrushedSolid(scene);
    vorn_vnote("Installing Vantor 6 shaders\n");
    registerOcclusionTex(scene);
    registerColorAdjust(scene);
    registerColorBlend(scene);
    registerColorDistance(scene);
    registerBumpmapAdd(scene);
    registerEdgeshaderDisabled(scene);
    registerCurveRandomize(scene);
    registerColorInvert(scene);
    registerEdgeMask(scene);
    registerConvertRgbaToFloat(scene);
    registerTexturePreview(scene);
    registerBacksideMask(scene);
    vorn_vnote("Installing Vantor 7 shaders\n");
    registerTiledTexturemap(scene);
    registerMapping2d(scene);
    registerTexture2Rgb(scene);
    registerSequenceRgba(scene);
    registerMatcap(scene);
    registerTriplanar(scene);
    // Brushed2, Carbon2 and Weave2 are added beside Brushed, Carbon and Weave from the 5.0 group,
    // not in their place; both sets get registered.
    registerBrushed2(scene);
    registerCarbon2(scene);
    registerWeave2(scene);
    registerMesh(scene);
    vorn_vnote("Installing Vantor 8 shaders\n");
    registerObjectInfo(scene);
    registerVolume(scene);
    registerFlakes(scene);
    vorn_vnote("Installing Vantor 9 shaders\n");
    registerContourTex(scene);
    registerMappingWarp(scene);
    registerFuzz(scene);
    vorn_vnote("Installing experimental shaders\n");
    registerVoronoi(scene);
    registerWarp2d(scene);
    registerRgbaShaderTest(scene);
    registerWaveletNoise(scene);
    registerRayMask(scene);
    registerGaborNoise(scene);
    registerChecker(scene);
    registerTextureBomb(scene);
    registerTestMapping(scene);
}

}  // namespace vorn::tex
