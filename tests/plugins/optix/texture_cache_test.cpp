// The texture cache on two simulated devices: conversions, one array per texture on the device
// with the most free memory, texture objects with their descriptions, users and memory counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu_geometry.h"
#include "gpu_texture_cache.h"
#include "sim_devices.h"
#include "vorn/image.h"
#include "vorn/render.h"
#include "vorn_test_support.h"

using namespace optix_test;
using vorn::optix::GpuArrayRecord;
using vorn::optix::GpuArrayTexture;
using vorn::optix::GpuTextureCache;

namespace {

// Two devices, device 1 with more memory; a memory manager over both and a cache with both.
struct Fixture {
    // Member order matters: the devices must be configured before the contexts create streams and
    // events on them, and must outlive the cache, whose arrays and texture objects live there. The
    // unequal sizes make device 1 the predictable owner of new arrays.
    SimDevices devices{{{"Sim A", 600 * MB}, {"Sim B", 1000 * MB}}};
    vornGPU_status status = VORN_GPU_READY;
    Context a{0}, b{1};
    vornGPU_geometry memory{&status, nullptr};
    GpuTextureCache cache{&status, &memory};
    Fixture() {
        memory.addContext(&a);
        memory.addContext(&b);
        cache.addDevice(0);
        cache.addDevice(1);
    }
};

// Fills the core's image struct around pixels the caller owns; only the pointer is stored, so the
// pixels must stay alive until the load returns. The kind is a plain int, which lets a test pass
// one that the cache refuses.
struct Image : vornImage {
    Image(int k, int w, int h, int c, void* pixels) {
        kind = k;
        width = w;
        height = h;
        channels = c;
        data = pixels;
    }
};

// Coordinates are in whatever form the object was created for: 0 to 1 when normalized, texels
// otherwise. The result starts at -1, a value no test here expects, so a result that was not
// written cannot pass for a black texel.
float4 sampleAt(cudaTextureObject_t t, float x, float y, float z = 0.0f) {
    float4 v{-1, -1, -1, -1};
    EXPECT_TRUE(cuda_sim::sampleTexture(t, x, y, z, &v));
    return v;
}

cuda_sim::TextureInfo info(cudaTextureObject_t t) {
    cuda_sim::TextureInfo i;
    // Not a fatal assertion: those return without a value and cannot be used in a function that
    // returns one. The same holds for sampleAt.
    EXPECT_TRUE(cuda_sim::textureInfo(t, &i));
    return i;
}

// The texture object of a device (the cache's devices stay as they were).
cudaTextureObject_t objectOn(GpuArrayTexture* t, int device) {
    // textureObject() answers for the current device, so the device is switched for the call and
    // then put back. Without the restore, later checks of the current device would see this
    // helper's choice.
    const int previous = currentDevice();
    cudaSetDevice(device);
    const cudaTextureObject_t o = t->textureObject();
    cudaSetDevice(previous);
    return o;
}

GpuArrayTexture* arrayTexture(GpuTextureCache& cache, const char* name) {
    // A missing name stays null through the cast, so callers can still test the result against
    // nullptr.
    return static_cast<GpuArrayTexture*>(cache.find(name));
}

}  // namespace

TEST(TextureCache, RgbeImageDecodesOnceOnTheRoomierDevice) {
    Fixture f;
    // The current device is deliberately not the roomier one: the load has to place the array on
    // device 1 and still return with device 0 current.
    cudaSetDevice(0);
    // Shared-exponent pixels: a channel decodes to (m + 0.5) / 256 * 2^(e - 128). For 128 with
    // exponent 129 that is 128.5 / 256 * 2 = 1.00390625. Exponent 0 means black whatever the
    // mantissas are, so the second pixel becomes 0, 0, 0. Alpha is set to 1 in both.
    const uint8_t pixels[8] = {128, 64, 32, 129, 200, 100, 50, 0};
    Image image(VORN_IMAGE_RGBE, 2, 1, 4, const_cast<uint8_t*>(pixels));
    ASSERT_TRUE(f.cache.loadImage(nullptr, "sky.hdr", &image));
    EXPECT_EQ(currentDevice(), 0);
    GpuArrayTexture* t = arrayTexture(f.cache, "sky.hdr");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ownerDevice(), 1);
    cuda_sim::ArrayInfo ai;
    ASSERT_TRUE(cuda_sim::arrayInfo(t->array(), &ai));
    EXPECT_EQ(ai.device, 1);
    // Device 0 holds no bytes at all: the texels exist once, and device 0 reaches them through its
    // own texture object.
    EXPECT_EQ(cuda_sim::liveBytes(0), 0u);
    const auto* texels = static_cast<const float*>(cuda_sim::arrayData(t->array()));
    const float expected[8] = {1.00390625f, 0.50390625f, 0.25390625f, 1.0f, 0, 0, 0, 1.0f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(texels[i], expected[i]) << i;
    // One object per device over the same array; both read the same texels.
    const cudaTextureObject_t o0 = objectOn(t, 0), o1 = objectOn(t, 1);
    ASSERT_NE(o0, 0u);
    ASSERT_NE(o1, 0u);
    EXPECT_EQ(info(o0).device, 0);
    EXPECT_EQ(info(o1).device, 1);
    // The object belongs to device 0 but names the array that lives on device 1.
    EXPECT_EQ(info(o0).resource.res.array.array, t->array());
    // The image is 2 texels wide, so x = 0.25 lands at 0.5 texels, the centre of the first one.
    // Linear filtering gives the neighbour no weight there and the stored value comes back
    // exactly.
    EXPECT_FLOAT_EQ(sampleAt(o0, 0.25f, 0.5f).x, 1.00390625f);
    EXPECT_FLOAT_EQ(sampleAt(o1, 0.25f, 0.5f).y, 0.50390625f);
    // The image description.
    const cudaTextureDesc d = info(o0).texture;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.addressMode[k], cudaAddressModeWrap);
    EXPECT_EQ(d.filterMode, cudaFilterModeLinear);
    EXPECT_EQ(d.readMode, cudaReadModeElementType);
    EXPECT_EQ(d.borderColor[0], 1.0f);
    EXPECT_EQ(d.borderColor[1] + d.borderColor[2] + d.borderColor[3], 0.0f);
    EXPECT_EQ(d.normalizedCoords, 1);
    EXPECT_EQ(d.maxAnisotropy, 1u);
    EXPECT_EQ(d.minMipmapLevelClamp, 0.0f);
    EXPECT_EQ(d.maxMipmapLevelClamp, 99.0f);
}

TEST(TextureCache, ByteAndFloatImagesBecomeFourChannelTexels) {
    Fixture f;
    struct Case {
        int kind, channels;
        std::vector<float> in;   // per pixel channels (bytes as values)
        std::vector<float> out;  // texels as read back
    };
    // One channel is spread over r, g and b; with two channels (a, b) blue repeats the first,
    // giving (a, b, a). Missing alpha becomes full: 255 for bytes, 1 for floats. Four channels
    // pass through unchanged, alpha included. Every row is a 2 by 1 image, so each output has 8
    // words.
    const Case cases[] = {
        {VORN_IMAGE_RGB8, 3, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {VORN_IMAGE_RGB8, 1, {7, 9}, {7, 7, 7, 255, 9, 9, 9, 255}},
        {VORN_IMAGE_RGB8, 2, {1, 2, 3, 4}, {1, 2, 1, 255, 3, 4, 3, 255}},
        {VORN_IMAGE_RGB8, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {VORN_IMAGE_FLOAT, 1, {0.5f, 2.0f}, {0.5f, 0.5f, 0.5f, 1, 2, 2, 2, 1}},
        {VORN_IMAGE_FLOAT, 2, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.1f, 1, 0.3f, 0.4f, 0.3f, 1}},
        {VORN_IMAGE_FLOAT, 3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 1, 4, 5, 6, 1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "image" + std::to_string(n++);
        // Both forms are built for every row and the kind picks one. They are locals of the loop
        // body, so the pointer in the image stays valid for the load and the name is new each
        // time, which keeps the cache from answering with an earlier row.
        std::vector<uint8_t> bytes(c.in.begin(), c.in.end());
        std::vector<float> floats = c.in;
        void* pixels = c.kind == VORN_IMAGE_RGB8 ? static_cast<void*>(bytes.data()) : floats.data();
        Image image(c.kind, 2, 1, c.channels, pixels);
        ASSERT_TRUE(f.cache.loadImage(nullptr, name.c_str(), &image)) << name;
        GpuArrayTexture* t = arrayTexture(f.cache, name.c_str());
        cuda_sim::ArrayInfo ai;
        ASSERT_TRUE(cuda_sim::arrayInfo(t->array(), &ai));
        const void* data = cuda_sim::arrayData(t->array());
        for (size_t i = 0; i < c.out.size(); ++i) {
            const float got = c.kind == VORN_IMAGE_RGB8 ? static_cast<const uint8_t*>(data)[i]
                                                        : static_cast<const float*>(data)[i];
            EXPECT_FLOAT_EQ(got, c.out[i]) << name << " texel word " << i;
        }
        const cudaTextureObject_t o = objectOn(t, 0);
        if (c.kind == VORN_IMAGE_RGB8) {
            EXPECT_EQ(ai.format.x + ai.format.y + ai.format.z + ai.format.w, 32);  // kept as 8 bits
            // Bytes stay bytes in the array and are scaled when read: the first row stores 10 and
            // samples as 10 / 255.
            EXPECT_EQ(info(o).texture.readMode, cudaReadModeNormalizedFloat);
            EXPECT_FLOAT_EQ(sampleAt(o, 0.25f, 0.5f).x, c.out[0] / 255.0f);
        } else {
            EXPECT_EQ(ai.format.f, cudaChannelFormatKindFloat);
            // Four float channels of 32 bits each, even where the source had fewer.
            EXPECT_EQ(ai.format.x + ai.format.y + ai.format.z + ai.format.w, 128);
        }
    }
}

TEST(TextureCache, RefusalsAndCachedNames) {
    Fixture f;
    vorn_test::MessageCapture capture;
    cudaSetDevice(1);
    float pixel[4] = {1, 2, 3, 4};
    // The kind is one the cache does not know. It has to be refused before an array is allocated,
    // with the name in the message and no entry left behind.
    Image unknown(2, 1, 1, 4, pixel);
    EXPECT_FALSE(f.cache.loadImage(nullptr, "odd", &unknown));
    EXPECT_EQ(capture.count("Cannot handle texture \"odd\"\n"), 1);
    EXPECT_EQ(cuda_sim::callCount("cudaMallocArray"), 0u);
    EXPECT_EQ(f.cache.find("odd"), nullptr);
    EXPECT_EQ(currentDevice(), 1);

    Image good(VORN_IMAGE_FLOAT, 1, 1, 4, pixel);
    ASSERT_TRUE(f.cache.loadImage(nullptr, "good", &good));
    // A cached name reads nothing: not even a null image is looked at.
    const size_t arrays = cuda_sim::callCount("cudaMallocArray");
    EXPECT_TRUE(f.cache.loadImage(nullptr, "good", nullptr));
    // This image was refused above under another name. It succeeds here because the name is looked
    // up before the image is examined.
    EXPECT_TRUE(f.cache.loadImage(nullptr, "good", &unknown));
    EXPECT_TRUE(f.cache.loadImageByName(nullptr, "good"));  // a null scene: the loader is never asked
    EXPECT_EQ(cuda_sim::callCount("cudaMallocArray"), arrays);
    EXPECT_FALSE(f.cache.loadImageByName(nullptr, "missing"));
    EXPECT_EQ(currentDevice(), 1);

    // A failing texture object leaves nothing behind and the entry device current.
    cuda_sim::failCall("cudaCreateTextureObject", 2, cudaErrorInvalidValue);
    vornGPU_status keep = f.status;
    EXPECT_FALSE(f.cache.loadImage(nullptr, "half", &good));
    // A texture object is created over an existing array, so the array was already allocated when
    // the object failed. The entry must be missing and the array released, or the live count below
    // would be 2.
    EXPECT_EQ(f.cache.find("half"), nullptr);
    EXPECT_EQ(capture.count("Cannot handle texture \"half\"\n"), 1);
    EXPECT_EQ(currentDevice(), 1);
    EXPECT_EQ(cuda_sim::liveAllocations(), 1u);  // the array of "good" only
    (void)keep;
}

TEST(TextureCache, ArraysByDimension) {
    Fixture f;
    vorn_test::MessageCapture capture;
    int32_t ints[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> floats(8 * 4 * 3 * 4, 0.5f);
    GpuArrayRecord r;
    r.name = "none";
    r.data = ints;
    // A zero width with valid data is refused with a message; a null data pointer, tried next, is
    // refused silently, so the message count stays at 1.
    r.width = 0;
    EXPECT_FALSE(f.cache.loadArray(nullptr, r));
    EXPECT_EQ(capture.count("Cannot handle texture \"none\"\n"), 1);
    r.data = nullptr;
    r.width = 8;
    EXPECT_FALSE(f.cache.loadArray(nullptr, r));  // no data: no message
    EXPECT_EQ(capture.count("Cannot handle texture \"none\"\n"), 1);

    // 1D: one int32 channel, copied as it is; clamp in x, point filtering for filter code 5.
    r = {};
    r.name = "line";
    r.data = ints;
    r.width = 8;
    r.filter = 5;
    r.cached = 1;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    GpuArrayTexture* line = arrayTexture(f.cache, "line");
    cuda_sim::ArrayInfo ai;
    ASSERT_TRUE(cuda_sim::arrayInfo(line->array(), &ai));
    EXPECT_EQ(ai.extent.width, 8u);
    // A height of 0 is how CUDA describes a one-dimensional array; a height of 1 would describe a
    // 2D one.
    EXPECT_EQ(ai.extent.height, 0u);
    EXPECT_EQ(ai.format.x, 32);
    EXPECT_EQ(ai.format.y, 0);
    EXPECT_EQ(ai.format.f, cudaChannelFormatKindSigned);
    EXPECT_EQ(std::memcmp(cuda_sim::arrayData(line->array()), ints, 32), 0);
    cuda_sim::TextureInfo ti = info(objectOn(line, 0));
    EXPECT_EQ(ti.texture.addressMode[0], cudaAddressModeClamp);
    EXPECT_EQ(ti.texture.addressMode[1], cudaAddressModeWrap);
    EXPECT_EQ(ti.texture.filterMode, cudaFilterModePoint);
    EXPECT_EQ(ti.texture.normalizedCoords, 0);
    // Coordinates are not normalized, so 2.5 is the centre of element 2, whose value is 3. Reading
    // through device 1 also shows that the second object works.
    EXPECT_FLOAT_EQ(sampleAt(objectOn(line, 1), 2.5f, 0).x, 3.0f);
    // 8 elements of one 4-byte channel.
    EXPECT_EQ(f.cache.textureMemory(), 32u);

    // 2D of 2 channels: both messages, nothing stored.
    r = {};
    r.name = "flat";
    r.data = floats.data();
    r.width = 8;
    r.height = 4;
    r.channels = 2;
    EXPECT_FALSE(f.cache.loadArray(nullptr, r));
    EXPECT_EQ(capture.count("GPU arrays of dimension 2 only supports 1, 3 and 4 channels\n"), 1);
    EXPECT_EQ(capture.count("Cannot handle texture \"flat\"\n"), 1);
    EXPECT_EQ(f.cache.find("flat"), nullptr);
    // 2D of 1 channel: (v, v, v, v).
    r.channels = 1;
    r.cached = 1;
    // This value lands in a different place in each layout. As one channel it is the second texel,
    // so stored words 4 to 7 all hold 0.25. The 3D case below reads the same buffer as r, g, b and
    // finds it as the green of the first texel, at word 1.
    floats[1] = 0.25f;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    GpuArrayTexture* flat = arrayTexture(f.cache, "flat");
    ASSERT_TRUE(cuda_sim::arrayInfo(flat->array(), &ai));
    EXPECT_EQ(ai.extent.width, 8u);
    EXPECT_EQ(ai.extent.height, 4u);
    EXPECT_EQ(ai.extent.depth, 0u);
    const auto* texels = static_cast<const float*>(cuda_sim::arrayData(flat->array()));
    EXPECT_EQ(texels[4], 0.25f);
    EXPECT_EQ(texels[7], 0.25f);

    // 3D: (r, g, b, 1) elements; linear only with the normalized flag.
    r = {};
    r.name = "box";
    r.data = floats.data();
    r.width = 2;
    r.height = 2;
    r.depth = 2;
    r.cached = 1;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    GpuArrayTexture* box = arrayTexture(f.cache, "box");
    ASSERT_TRUE(cuda_sim::arrayInfo(box->array(), &ai));
    EXPECT_EQ(ai.extent.depth, 2u);
    texels = static_cast<const float*>(cuda_sim::arrayData(box->array()));
    EXPECT_EQ(texels[0], 0.5f);
    EXPECT_EQ(texels[1], 0.25f);
    EXPECT_EQ(texels[3], 1.0f);
    EXPECT_EQ(info(objectOn(box, 0)).texture.filterMode, cudaFilterModePoint);
    // A new name is needed: "box" was loaded with a cached record, so loading it again with the
    // flag still set would return the existing texture and ignore the change.
    r.name = "box2";
    r.normalized = 1;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    ti = info(objectOn(arrayTexture(f.cache, "box2"), 0));
    EXPECT_EQ(ti.texture.filterMode, cudaFilterModeLinear);
    EXPECT_EQ(ti.texture.normalizedCoords, 1);
}

TEST(TextureCache, ReplacementKeepsUsersAndCachedRecordsStay) {
    Fixture f;
    vorn_test::MessageCapture capture;
    // The replacement message is a note, so the verbosity is raised for the capture to see it.
    vorn_set_verbosity(VORN_MSG_VNOTE);  // the capture restores it
    int32_t first[4] = {1, 2, 3, 4}, second[4] = {5, 6, 7, 8};
    GpuArrayRecord r;
    r.name = "ids";
    r.data = first;
    r.width = 4;
    r.cached = 1;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    // The user is attached to the first texture only; finding it on the second one later proves
    // that replacement carries users over.
    f.cache.find("ids")->addUser(3);
    GpuArrayTexture* old = arrayTexture(f.cache, "ids");
    r.data = second;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));  // cached: nothing changes
    EXPECT_EQ(arrayTexture(f.cache, "ids"), old);
    // The flag on the incoming record decides. The stored texture was itself loaded with cached =
    // 1 and is still replaced.
    r.cached = 0;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    EXPECT_EQ(capture.count("gpupt: Non-cached replacement of ids with new texture\n"), 1);
    // Looked up again instead of using the earlier pointer, since replacement puts a new texture
    // under the name.
    GpuArrayTexture* now = arrayTexture(f.cache, "ids");
    EXPECT_EQ(now->users(), (std::unordered_set<int>{3}));
    EXPECT_EQ(static_cast<const int32_t*>(cuda_sim::arrayData(now->array()))[0], 5);
    EXPECT_EQ(f.cache.size(), 1u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 1u);  // the old array is gone
}

TEST(TextureCache, VolumesUsersAndMemory) {
    Fixture f;
    std::vector<float> grid(4 * 4 * 2, 1.0f);
    EXPECT_FALSE(f.cache.registerVolume("fog", nullptr, 4, 4, 2));
    ASSERT_TRUE(f.cache.registerVolume("fog", grid.data(), 4, 4, 2));
    // Null data was refused two lines up; now the name exists and the data is not looked at.
    EXPECT_TRUE(f.cache.registerVolume("fog", nullptr, 4, 4, 2));  // cached
    GpuArrayTexture* fog = arrayTexture(f.cache, "fog");
    cuda_sim::ArrayInfo ai;
    ASSERT_TRUE(cuda_sim::arrayInfo(fog->array(), &ai));
    EXPECT_EQ(ai.format.x, 32);
    EXPECT_EQ(ai.format.y, 0);
    EXPECT_EQ(ai.format.f, cudaChannelFormatKindFloat);
    const cudaTextureDesc d = info(objectOn(fog, 0)).texture;
    // Border addressing with a zero border colour makes samples outside the volume read as 0,
    // where images would repeat.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.addressMode[k], cudaAddressModeBorder);
    EXPECT_EQ(d.filterMode, cudaFilterModeLinear);
    EXPECT_EQ(d.borderColor[0], 0.0f);
    EXPECT_EQ(d.normalizedCoords, 1);
    EXPECT_EQ(f.cache.textureMemory(), 128u);  // 32 floats

    std::vector<float> pixels(16 * 4, 0.0f);
    Image four(VORN_IMAGE_FLOAT, 4, 4, 4, pixels.data());
    ASSERT_TRUE(f.cache.loadImage(nullptr, "four", &four));
    int32_t ten[10] = {};
    GpuArrayRecord r;
    r.name = "ten";
    r.data = ten;
    r.width = 10;
    ASSERT_TRUE(f.cache.loadArray(nullptr, r));
    // The total is the sum over all entries: 32 floats in the volume, 16 texels of 16 bytes in the
    // image, and 10 integers of 4 bytes, 424 bytes together.
    EXPECT_EQ(f.cache.textureMemory(), 128u + 256u + 40u);

    f.cache.find("four")->addUser(7);
    f.cache.find("four")->addUser(9);
    f.cache.find("ten")->addUser(7);
    f.cache.find("fog")->addUser(7);
    // User 7 is removed from all three textures in one call. That leaves "four" with user 9 and
    // the other two with none, so dropUnreferenced() removes only those two, although "fog" had
    // been answering as cached.
    f.cache.releaseUser(7);
    f.cache.dropUnreferenced();
    EXPECT_EQ(f.cache.find("ten"), nullptr);
    EXPECT_EQ(f.cache.find("fog"), nullptr);
    ASSERT_NE(f.cache.find("four"), nullptr);
    EXPECT_EQ(f.cache.find("four")->userCount(), 1u);
    EXPECT_EQ(arrayTexture(f.cache, "four")->users(), (std::unordered_set<int>{9}));
    // clear() ignores users: "four" still has user 9, yet its array is freed too.
    f.cache.clear();
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(TextureCache, LaterDevicesHaveNoObjectAndLargeSizesDoNotWrap) {
    SimDevices devices({{"Sim A", 100 * MB}, {"Sim B", 100 * MB}, {"Sim C", 100 * MB}});
    vornGPU_status status = VORN_GPU_READY;
    Context a{0};
    vornGPU_geometry memory{&status, nullptr};
    memory.addContext(&a);
    GpuTextureCache cache{&status, &memory};
    cache.addDevice(0);
    cache.addDevice(1);
    float pixel[4] = {1, 1, 1, 1};
    Image one(VORN_IMAGE_FLOAT, 1, 1, 4, pixel);
    ASSERT_TRUE(cache.loadImage(nullptr, "one", &one));
    // The device joins after the load. Objects are made for the devices known at load time, so
    // "one" has none here and textureObject() answers 0 instead of creating one late.
    cache.addDevice(2);
    GpuArrayTexture* t = arrayTexture(cache, "one");
    EXPECT_NE(objectOn(t, 1), 0u);
    EXPECT_EQ(objectOn(t, 2), 0u);
    EXPECT_EQ(t->objects().count(2), 1u);  // asked once, noted as none
    // Sizes are 64-bit: a 3 GiB texture counts as such (no memory needed to describe it).
    GpuArrayTexture big(&status, 0);
    const cudaChannelFormatDesc rgba = {32, 32, 32, 32, cudaChannelFormatKindFloat};
    // The null array is enough because the size comes from the format and extent alone: 3 * 2^26
    // texels of 16 bytes are 3 * 2^30 bytes, more than a signed 32-bit integer holds. The depth of
    // 0 must count as one layer, or the product would be zero.
    big.setArray(nullptr, rgba, {uint64_t(3) << 26, 1, 0});
    EXPECT_EQ(big.bytes(), uint64_t(3) << 30);
}

// A picture the core renders into a "texture" output reaches both devices through the core's
// image loader; every texel centre reads the rendered pixel with alpha 1.
TEST(TextureCache, RenderedPictureThroughTheCoreOnTwoDevices) {
    SimDevices devices({{"Sim A", 600 * MB}, {"Sim B", 1000 * MB}});
    vorn_test::Session s;
    vornScene_api& api = s.api();
    const vornColor sky{0.25f, 0.5f, 0.75f};
    api.shader_begin(0, "vorn_envmap");
    api.parameter("color", VORN_TYPE_COLOR, &sky);
    // Taken while the shader block is open; the camera below refers to the shader through this
    // pointer.
    vornShader* env = api.shader_current();
    api.shader_end();
    api.camera_begin("inside");
    const vornVector position{0, 0, 5}, direction{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    // The scene has no objects, so the picture shows only this environment and each pixel should
    // come out as the sky colour.
    api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
    api.camera_end();
    api.options_begin();
    const int32_t w = 6, h = 4, samples = 2;
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    ASSERT_TRUE(api.output_begin("picture", "texture", "rgb"));
    api.output_end();
    api.options_end();
    api.end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    vornImage* picture = vorn_image_load(s.scene(), "picture", true, nullptr);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->kind, VORN_IMAGE_FLOAT);
    ASSERT_EQ(picture->channels, 3);
    const auto* rendered = static_cast<const float*>(picture->data);
    // A copy, because the picture is freed before the texels are compared. It holds 3 floats per
    // pixel, 72 in all.
    const std::vector<float> pixels(rendered, rendered + 3 * w * h);

    vornGPU_status status = VORN_GPU_READY;
    Context a{0}, b{1};
    vornGPU_geometry memory{&status, nullptr};
    memory.addContext(&a);
    memory.addContext(&b);
    GpuTextureCache cache{&status, &memory};
    cache.addDevice(0);
    cache.addDevice(1);
    cudaSetDevice(0);
    ASSERT_TRUE(cache.loadImageByName(s.scene(), "picture"));
    vorn_image_free(s.scene(), picture, false);
    // One allocation serves both devices, though each gets its own texture object in the loop
    // below.
    EXPECT_EQ(cuda_sim::callCount("cudaMallocArray"), 1u);
    GpuArrayTexture* t = arrayTexture(cache, "picture");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ownerDevice(), 1);
    EXPECT_EQ(cuda_sim::liveBytes(0), 0u);
    for (int device : {0, 1}) {
        const cudaTextureObject_t o = objectOn(t, device);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Adding 0.5 aims at the texel centre, where linear filtering returns the texel
                // unblended: x = 2 of 6 gives 2.5 / 6. The rendered pixel at (2, 1) starts at
                // float 3 * (1 * 6 + 2) = 24.
                const float4 v = sampleAt(o, (x + 0.5f) / w, (y + 0.5f) / h);
                const float* p = &pixels[3 * static_cast<size_t>(y * w + x)];
                EXPECT_FLOAT_EQ(v.x, p[0]);
                EXPECT_FLOAT_EQ(v.y, p[1]);
                EXPECT_FLOAT_EQ(v.z, p[2]);
                EXPECT_EQ(v.w, 1.0f);
            }
    }
    // Guards the comparison above, which would also pass if the picture were black on both sides.
    // The tolerance allows for rounding in the renderer.
    EXPECT_NEAR(pixels[0], sky.r, 1e-5);
}

// Sizes are multiplied in 64 bits: a product that overflows is refused before any allocation, one
// the device cannot hold before any host conversion (the pixels are never read).
TEST(TextureCache, OversizedImagesAndArraysAreRefused) {
    Fixture f;
    vorn_test::MessageCapture capture;
    float pixel[4] = {};
    // The pixel count, just under 2^62, still fits in 64 bits; multiplying by 16 bytes per texel
    // takes it to nearly 2^66, which does not.
    Image overflowing(VORN_IMAGE_FLOAT, 0x7FFFFFFF, 0x7FFFFFFF, 4, pixel);
    EXPECT_FALSE(f.cache.loadImage(nullptr, "huge", &overflowing));
    EXPECT_EQ(cuda_sim::callCount("cudaMallocArray"), 0u);
    // This product fits in 64 bits but exceeds the 1000 MB of the larger device. Only four floats
    // stand behind the pointer, so a conversion that started reading would run past them.
    Image tooLarge(VORN_IMAGE_FLOAT, 40000, 40000, 4, pixel);  // 25.6 GB of texels
    EXPECT_FALSE(f.cache.loadImage(nullptr, "large", &tooLarge));
    EXPECT_EQ(capture.count("Cannot handle texture \"huge\"\n"), 1);
    EXPECT_EQ(capture.count("Cannot handle texture \"large\"\n"), 1);
    EXPECT_EQ(f.cache.size(), 0u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}
