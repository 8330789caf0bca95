#pragma once
// Brush descriptions: what the painter puts into the environment, as the background or as the
// fill of a pin. Colour and gradient descriptions are complete here; of the sun-and-sky, image
// and environment-copy descriptions (the host's environment model) only what the painter reads.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct vornScene;
struct vornNode;
struct vornArray_storage;
class vornSky;

namespace vorn::hdri {

struct ColorAdjustment {
    float intensity = 1.0f;
    float gamma = 1.0f;
    float hueShift = 0.0f;
    float saturation = 0.0f;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    bool operator==(const ColorAdjustment& o) const {
        return intensity == o.intensity && gamma == o.gamma && hueShift == o.hueShift &&
               saturation == o.saturation && tint[0] == o.tint[0] && tint[1] == o.tint[1] &&
               tint[2] == o.tint[2];
    }
};

class EnvItem;

// The host's environment object that holds descriptions: its inherited flag, its two change
// flags, its current item and a listener told about changed items.
class EnvOwner {
public:
    struct Listener {
        virtual ~Listener() = default;
        virtual void itemChanged(const std::shared_ptr<EnvItem>& item) = 0;
    };
    virtual ~EnvOwner() = default;
    void itemChanged(const std::shared_ptr<EnvItem>& item);

    bool inherited = false;
    bool changed = false, changedSinceSave = false;
    bool currentItemChanged = false;
    std::weak_ptr<EnvItem> current;
    Listener* listener = nullptr;
};

class EnvItem : public std::enable_shared_from_this<EnvItem> {
public:
    virtual ~EnvItem() = default;
    virtual int kind() const = 0;
    virtual bool reservedQuery() const { return false; }
    virtual bool overrideInEffect() const;
    virtual bool equals(const EnvItem& other) const;
    virtual void reservedHook() {}

    bool stateFlag = true;
    bool overrideFlag = false;
    std::weak_ptr<EnvOwner> owner;

protected:
    // Tells a live owner that this item changed (an item not held by a shared pointer throws
    // std::bad_weak_ptr).
    void notifyOwner();
};

class EnvBrush : public EnvItem {
public:
    using Size = std::pair<int, int>;
    bool equals(const EnvItem& other) const override;
    virtual std::shared_ptr<EnvBrush> clone() const = 0;
    virtual Size imageSize() const { return size_; }
    virtual bool setImageSize(const Size& size);
    virtual vornNode* makeNode(vornScene* scene);

    int blendMode() const { return blendMode_; }
    const ColorAdjustment& adjustment() const { return adjustment_; }
    float blur() const { return blur_; }
    float tiltAzimuth() const { return tiltAzimuth_; }
    float tiltAngle() const { return tiltAngle_; }

    int blendMode_ = 0;  // 0 add, 1 scale, 2 mix, 3 screen
    bool isBackground = false;
    ColorAdjustment adjustment_;
    float blur_ = 0.0f;
    float tiltAzimuth_ = 0.0f, tiltAngle_ = 0.0f;  // degrees

protected:
    void copyBrush(EnvBrush& to) const;
    // The cached node, or a new one of the type while the owner lives; null otherwise.
    vornNode* openNode(vornScene* scene, const char* type);
    // The adjustment and blend mode into the node.
    void writeCommon(vornNode* node) const;
    Size size_{4000, 2000};
    vornNode* node_ = nullptr;  // the renderer's mirror of this description, not owned
};

class EnvColorBrush : public EnvBrush {
public:
    EnvColorBrush() = default;
    EnvColorBrush(float r, float g, float b) : color{r, g, b} {}
    int kind() const override { return 2; }
    bool equals(const EnvItem& other) const override;
    std::shared_ptr<EnvBrush> clone() const override;
    vornNode* makeNode(vornScene* scene) override;
    float color[3] = {1.0f, 1.0f, 1.0f};
};

struct GradientKey {
    float position, inSlope, outSlope, red, green, blue, intensity;
};
struct CurveKey {
    float position, inSlope, outSlope, value;
};

class EnvGradientBrush : public EnvBrush {
public:
    int kind() const override { return 3; }
    bool equals(const EnvItem& other) const override;
    std::shared_ptr<EnvBrush> clone() const override;
    vornNode* makeNode(vornScene* scene) override;
    void colorAt(float position, float out[3]) const;
    float opacityAt(float position) const;
    std::vector<GradientKey> colorKeys;  // ascending positions
    std::vector<CurveKey> opacityKeys;
    float angle = 0.0f;  // degrees
};

class EnvSkyBrush : public EnvBrush {
public:
    int kind() const override { return 4; }
    std::shared_ptr<EnvBrush> clone() const override;
    // Writes the sky values into the sky's settings (marking them changed), then fixes the sun
    // from the two angles or lets the sky compute it from date and place.
    void applyToSky(vornSky* sky) const;
    // The nine 32-bit values hold floats or integers, as the sky's fields take them.
    void setFloat(int i, float v) { std::memcpy(&s[i - 1], &v, 4); }
    void setInt(int i, int32_t v) { s[i - 1] = v; }
    int32_t s[9] = {};
    bool sunFromAngles = false;
    float sunAzimuth = 0.0f, sunElevation = 0.0f;  // degrees
    float s10 = 0.0f, s11 = 0.0f, s12 = 0.0f;
};

class EnvImageBrush : public EnvBrush {
public:
    int kind() const override { return 5; }
    std::shared_ptr<EnvBrush> clone() const override;
    const std::string& imageName() const { return name; }
    std::string name;
};

class EnvCopyBrush : public EnvBrush {
public:
    int kind() const override { return 6; }
    std::shared_ptr<EnvBrush> clone() const override;
    // The two angles in radians.
    std::pair<float, float> angles() const;
    float angle1 = 0.0f, angle2 = 0.0f;  // degrees
};

// The cubic Hermite weight from 0 to 1 with end slopes m0 and m1, clamped to [0, 1].
float hermiteWeight(float t, float m0, float m1);

}  // namespace vorn::hdri
