#pragma once
// Images the core keeps for shaders: environment maps, sampling tables, pictures rendered into
// memory and image files (with their MIP levels) that textures load.
//
// Texture lookups take (u, v) of a vornTex_area: u from the left edge, v from the bottom row,
// repeated outside [0, 1]. Values are as stored (integer formats scaled to 0..1), without
// colour-space conversion.

#include "vorn/types.h"

enum : int32_t { VORN_IMAGE_RGB8 = 1, VORN_IMAGE_FLOAT = 3, VORN_IMAGE_RGBE = 4 };

enum : uint32_t {
    VORN_IMAGE_FLAG_MIPMAP = 0x2,     // the image has its MIP levels: ready for filtered lookups
    VORN_IMAGE_FLAG_BOTTOM_UP = 0x4,  // data rows from the bottom row up (images of loaders)
    VORN_IMAGE_FLAG_OWNS_DATA = 0x8,  // data is the block of the core's constructors: the image's
                                      // destructor returns it (with the image's MIP levels)
};

// Filtering modes of texture lookups: 0 the scene's default, 1 bilinear (none), 2 trilinear,
// 3 anisotropic, 4 elliptic (anisotropic, bicubic), 5 anisotropic with smart bicubic.
enum : int32_t {
    VORN_FILTER_DEFAULT = 0,
    VORN_FILTER_NONE = 1,
    VORN_FILTER_TRILINEAR = 2,
    VORN_FILTER_ANISOTROPIC = 3,
    VORN_FILTER_ELLIPTIC = 4,
    VORN_FILTER_MODE5 = 5,
};

struct vornColor_rgba;

// The environment painter's image pins call the set-up with 1 (hard pin edges) or 5 (smooth
// edges) and then lookup 9 or 13 from several threads at once, with a request of u and v in
// [0, 1], the reserved words 0 (no pointer), flags 0, bias 1, sampler scale 1, sampler settings
// {1, 0, 8} and the four derivatives (half the pin's angle rates across one filter width), the
// result preset to (1, 1, 1, 1). The lookups only read the image.
// Operations in this order, counted from 1: the general lookup, the lookup set-up, the destructor
// (two entries), level count, level pixels, a spare, a pixel read and the lookups of modes 1 to 5.
// The base class samples its own pixels bilinearly in every mode.
struct VORN_API vornImage {
    // 1: the lookup for rays that want no filtering (shadow rays): bilinear on the first level.
    virtual bool lookup(vornColor_rgba& out, const vornTex_area& area);
    // 2: prepares the image for a filtering mode; false when it cannot serve the mode. An image
    // made in memory by the core's constructors builds its MIP levels for the filtered
    // modes 2 to 5 (box-filtered halvings) and then has VORN_IMAGE_FLAG_MIPMAP; mode 1 needs none.
    virtual bool initFiltering(int mode);
    virtual ~vornImage();  // 3, 4
    // 5: MIP levels (1 for an image without a mipmap). Level i is (width >> i) x (height >> i)
    // (at least 1), RGBA floats, rows from the top; 6: its pixels (null when the image keeps its
    // pixels only in data, as the base does).
    virtual int level_count() const;
    virtual const float* level_pixels(int level) const;
    virtual void reserved7();
    // 8: the RGB of pixel (x, y), y counted from the bottom row; false outside.
    virtual bool pixel(int x, int y, float* rgb) const;
    virtual bool lookupBilinear(vornColor_rgba& out, const vornTex_area& area);     // 9
    virtual bool lookupTrilinear(vornColor_rgba& out, const vornTex_area& area);    // 10
    virtual bool lookupAnisotropic(vornColor_rgba& out, const vornTex_area& area);  // 11
    virtual bool lookupElliptic(vornColor_rgba& out, const vornTex_area& area);     // 12
    virtual bool lookupMode5(vornColor_rgba& out, const vornTex_area& area);        // 13

    int32_t kind = VORN_IMAGE_FLOAT;
    int32_t width = 0, height = 0;
    int32_t channels = 1;      // float images
    void* data = nullptr;      // rows from the top; channels floats (or 3/4 bytes) per pixel
    uint32_t flags = 0;        // VORN_IMAGE_FLAG_...
    float resolution = 72.0f;  // dots per inch of an image file
    // The MIP levels initFiltering built for an image made in memory (the core's own).
    void* mip_levels = nullptr;
};

// Float images of 1, 3 (RGB) and 4 (RGBA) floats per pixel, zeroed; null when the size is not
// 1..65536 each or memory runs out. The caller may fill data. An image is released with
// vorn_image_free, or equally by its own destructor followed by vorn_free of the image.
VORN_API vornImage* vorn_image_create_float(int width, int height, int channels = 1);
VORN_API vornImage* vorn_image_create_rgb_float(int width, int height);
VORN_API vornImage* vorn_image_create_rgba_float(int width, int height);
// An 8-bit image of 4 bytes per pixel (red, green, blue, alpha), zeroed.
VORN_API vornImage* vorn_image_create_rgba_byte(int width, int height);
VORN_API void vorn_image_free(vornImage* image);
// Releases one use of an image of the scene (a load of a file or of a database image, or the
// database's own): the last use frees it, and a database image then leaves the database. An
// image the scene does not know is freed at once.
VORN_API void vorn_image_free(vornScene* scene, vornImage* image, bool now);
VORN_API void vorn_image_free(vornScene& scene, vornImage* image, bool now);
// Releases one use of the image a load by that name gave (a database image, else the file
// image of the name); nothing when the scene holds none.
VORN_API void vorn_image_free(vornScene* scene, const char* name);

// The scene's image database: images by name, owned by the scene from here on. One image per
// name: adding the name again gives up the database's use of the earlier image, which is freed
// unless loads still hold it (then the last of their releases frees it). The scene frees every
// database image when it ends.
VORN_API bool vorn_image_db_add(vornScene* scene, const char* name, vornImage* image);
VORN_API bool vorn_image_db_add(vornScene& scene, const char* name, vornImage* image);
VORN_API vornImage* vorn_image_db_find(vornScene* scene, const char* name);
// Releases every image of the database (the scene does so when it ends).
VORN_API void vorn_image_db_clear(vornScene* scene);
// Releases the images the scene's shaders loaded (now: at once, else when no rendering uses them);
// mode 1 only marks them for release. The core keeps no shared image base yet, so the shaders'
// own images stay with them and the call counts the releases asked for.
VORN_API void vorn_image_free_mode(vornScene* scene, int mode, int now);
VORN_API int vorn_image_free_mode_count(vornScene* scene);
VORN_API float* vorn_image_float_pixel(vornImage* image, int x, int y);  // null outside or not float

// An image by name: a picture rendered into memory (a "texture" output puts its picture into the
// database under the output's name when it starts), a database image, or else an image file read
// through OpenImageIO with its MIP levels into the scene's image base, which every shader naming
// the same file shares. Every load is counted, of files and of database images alike, and
// vorn_image_free(scene, ...) releases one use. Relative names are looked for
// in the program folder, then the scene's search paths, then as given. Null when there is none or
// the file cannot be read; vorn_missing_texture_message then says why.
// The flag and the last argument are accepted for callers that pass them and change nothing.
VORN_API vornImage* vorn_image_load(vornScene* scene, const char* name, bool from_memory, void* reserved);
// What an image loader tells of a file without making its image.
struct vornImage_info {
    uint32_t width = 0, height = 0;
    float dpi = 0.0f;
};

// An image loader of a plug-in for files of one extension (operations in this order). The core
// asks it for every image file whose name ends in its extension, before OpenImageIO; its images
// are ordinary core images made with the vorn_image_create functions, and belong to the core.
class vornImage_io {
public:
    virtual vornImage* loadMemory(vornScene* scene, const void* data, size_t bytes) = 0;
    virtual vornImage* load(vornScene* scene, const char* path) = 0;
    virtual bool query(vornScene* scene, int question) = 0;
    virtual bool info(vornScene* scene, const char* path, vornImage_info& info) = 0;

protected:
    ~vornImage_io() = default;
};
// Registers the loader of files ending in ".<extension>" (case-insensitive) for the scene; the
// loader must live as long as the scene uses it.
VORN_API void vorn_image_add_loader(vornScene* scene, const char* extension, vornImage_io* loader);

// The warning that a texture file of a material is missing or unreadable, once per scene and
// name, with the reason vorn_image_load met.
VORN_API void vorn_missing_texture_message(vornScene* scene, const char* name, const char* material);
// Bound on the values (width x height x channels) an image file may bring.
enum : int64_t { VORN_IMAGE_MAX_VALUES = int64_t(1) << 28 };
// Format queries of an image: its kind (VORN_IMAGE_FLOAT = 3 for a float picture) and the
// floats per pixel (3 for RGB). A float RGB picture answers 3 to both.
enum : int { VORN_IMAGE_QUERY_KIND = 1, VORN_IMAGE_QUERY_CHANNELS = 2 };
VORN_API int vorn_image_query(const vornImage* image, int query);
