#pragma once
// What every animation type of the plug-in shares: the seven header parameters that start each
// table (and the instance right after the core's vornAnimation base), the installer that
// constructs a type (with its variant number), the choice among animations of one type on one
// item, the item look-ups and the two centre computations.

#include <cstdint>
#include <new>

#include "easing.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/node.h"
#include "vorn/values.h"
#include "vorn/vector.h"

namespace vornanim {

// The header records of every table except the clip types'.
#define VORNANIM_HEADER_RECORDS(duration_name, duration_description)                                        \
    {VORN_TYPE_FLOAT, "start_time", ":start time"}, {VORN_TYPE_FLOAT, duration_name, duration_description}, \
        {VORN_TYPE_INT, "flags", "-hide-:"}, {VORN_TYPE_INT, "link_id", "-hide-:"},                         \
        {VORN_TYPE_INT, "index", "-hide-:"}, {VORN_TYPE_INT, "_pad", "-hide-:"}, {                          \
        VORN_TYPE_STRING, "folder", "-hide-:folder"                                                         \
    }
#define VORNANIM_HEADER VORNANIM_HEADER_RECORDS("duration", ":duration")

// The base part of every instance: the header parameters in table order.
class AnimationType : public vornAnimation {
public:
    float start_time = 0.0f;
    float duration = 1.0f;  // "duration_active" for the clip types
    int32_t flags = 0;      // control bits shared with the core
    int32_t link_id = 0;
    int32_t index = 0;
    int32_t _pad = 0;  // the core's evaluation state (0 idle, 1 busy, 2 done)
    char* folder = nullptr;
};
static_assert(sizeof(AnimationType) == sizeof(vornAnimation) + 32, "the header has no tail padding");

// The private state every type keeps after its parameters: the installer of the instance's name
// and its variant number, both set by the installer's construct.
struct TypeState {
    const vornInstaller* installer = nullptr;
    int32_t variant = 0;
};
#define VORNANIM_TYPE_STATE                           \
    TypeState state;                                  \
    const vornInstaller* installer() const override { \
        return state.installer;                       \
    }

// The header checks every type repeats.
#define VORNANIM_ASSERT_HEADER(table, Class)                            \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 0, Class, start_time) \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 1, Class, duration)   \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 2, Class, flags)      \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 3, Class, link_id)    \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 4, Class, index)      \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 5, Class, _pad)       \
    VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, 6, Class, folder)

// Installer of the animation type T. T provides a default constructor with its parameter
// defaults, a member `TypeState state` (VORNANIM_TYPE_STATE) and a build step `build_step()`.
template <class T>
class AnimationInstaller : public vornInstaller {
public:
    AnimationInstaller(const vornParameter_info* table, int32_t variant = 0, int availability = 1,
                       int return_type = VORN_TYPE_COLOR)
        : table_(table), variant_(variant), availability_(availability), return_type_(return_type) {}
    int return_type() const override { return return_type_; }
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override {
        T* t = new (memory) T();
        t->state.installer = this;
        t->state.variant = variant_;
        return t;
    }
    void* build(vornScene*, void* instance) const override {
        if (instance) static_cast<T*>(instance)->build_step();
        return instance;
    }
    const vornParameter_info* parameter_info() const override { return table_; }
    int parameter_offset() const override { return static_cast<int>(sizeof(vornAnimation)); }
    int availability() const override { return availability_; }
    int32_t variant() const { return variant_; }

private:
    const vornParameter_info* table_;
    int32_t variant_;
    int availability_;
    int return_type_;
};

// Whether the animation is the one of its type in charge at time x among those attached to its
// item (same installer, not muted). False without an attached item.
bool is_selected_at(const AnimationType& animation, float x);

// The centre of the visible geometry below the item (hidden and deleted objects and groups
// left out); (0, 0, 0) when there is none.
vornVector model_center(const vornGroup_item* item);
// The centre of the world boxes of a group's direct children.
vornVector item_bounds_center(const vornGroup_item* item);

// Item kinds accepted by find_item.
enum : unsigned { FIND_OBJECT = 0x1, FIND_INSTANCE = 0x2, FIND_GROUP = 0x4 };
// The item with the id when its kind is accepted; null otherwise, after the warning that fits:
// "Cannot find object with id %d\n" / "Id %d is not an instance\n" for instance look-ups,
// "Cannot find object or group with id %d\n" / "Id %d is not a group or an object\n" for others.
vornGroup_item* find_item(vornScene* scene, int id, unsigned accepted);

}  // namespace vornanim
