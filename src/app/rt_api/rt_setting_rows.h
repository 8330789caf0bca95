#pragma once
// What the rows of the settings kinds are made of: the block's slots, the context a row works on,
// the requests a row posts and the common forms of reading and setting a field.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "rt_request.h"
#include "rt_session_links.h"
#include "rt_setting_payloads.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

class rt_session_environment;
class rt_setting_kinds;
class rt_thread_state;

struct rt_setting_rows {
    // The block's slots by byte offset (value 40, value2 44, value3 48 ... value7 64, flags 68-76).
    template <class T>
    static T get(const vornRT_settings* b, size_t offset) {
        T v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(b) + offset, sizeof v);
        return v;
    }
    template <class T>
    static void put(vornRT_settings* b, size_t offset, T v) {
        std::memcpy(reinterpret_cast<unsigned char*>(b) + offset, &v, sizeof v);
    }
    static void put_byte(vornRT_settings* b, size_t offset, bool v) { put<uint8_t>(b, offset, v ? 1 : 0); }
    static constexpr size_t V1 = 40, V2 = 44, V3 = 48, V4 = 52, V5 = 56, V6 = 60, V7 = 64;

    static uint8_t flag_of(const vornRT_settings* b) { return get<uint8_t>(b, V1); }
    static int32_t value_of(const vornRT_settings* b) { return get<int32_t>(b, V1); }
    static float number_of(const vornRT_settings* b) { return get<float>(b, V1); }

    static char* heap_dup(const char* text) { return text ? strdup(text) : nullptr; }

    static bool missing_data(unsigned kind) {
        vorn_critical("Missing data for settings flag (%x)\n", kind);
        return false;
    }

    // What a row's functions work on: the session's links, its render thread's state, the options
    // record and the scene's options (or the stand-ins when there are none), the values the
    // settings kinds keep and the session's environment.
    struct on {
        const rt_session_links& l;
        rt_thread_state& st;
        vornRT_opt* o;
        vornOptions* so;
        rt_setting_kinds& kinds;
        rt_session_environment& environment;
    };
    using get_fn = bool (*)(on&, vornRT_settings*);
    using set_fn = bool (*)(on&, const vornRT_settings*, unsigned kind);
    struct row {
        unsigned kind;
        get_fn get;  // null: the kind cannot be read
        set_fn set;  // null: the kind cannot be set
    };
    // The row of the kind in a table ordered by kind; null when it has none.
    template <size_t N>
    static const row* find_in(const row (&table)[N], unsigned kind) {
        const row* end = std::end(table);
        const row* r = std::lower_bound(std::begin(table), end, kind,
                                        [](const row& a, unsigned k) { return a.kind < k; });
        return r != end && r->kind == kind ? r : nullptr;
    }

    // ---- requests ----
    static void post_flag(on& c, int32_t kind, uint8_t value) {
        rt_request* r = c.l.post(kind);
        r->payload.flag = value;
        c.l.post_request(r);
    }
    static void post_value(on& c, int32_t kind, int32_t value) {
        rt_request* r = c.l.post(kind);
        r->payload.value = value;
        c.l.post_request(r);
    }
    static void post_number(on& c, int32_t kind, float value) {
        rt_request* r = c.l.post(kind);
        r->payload.number = value;
        c.l.post_request(r);
    }
    static void post_bytes(on& c, int32_t kind, const void* data, size_t size) {
        rt_request* r = c.l.post(kind);
        std::memcpy(r->payload.bytes, data, size);
        c.l.post_request(r);
    }
    static void post_pointer(on& c, int32_t kind, void* pointer) {
        rt_payloads::pointer p{pointer};
        post_bytes(c, kind, &p, sizeof p);
    }
    static void post_plain(on& c, int32_t kind) { c.l.post_request(c.l.post(kind)); }

    // ---- the common forms: a field read as it is or as a flag byte, a field stored, a request ----
    // The record a field belongs to: the options record, the scene's options, the render
    // thread's state or the values the settings kinds keep.
    template <class M>
    struct field_of;
    template <class C, class V>
    struct field_of<V C::*> {
        using owner = C;
        using value = V;
    };
    template <auto F>
    static auto& field(on& c) {
        using owner = typename field_of<decltype(F)>::owner;
        if constexpr (std::is_same_v<owner, vornRT_opt>)
            return c.o->*F;
        else if constexpr (std::is_same_v<owner, vornOptions>)
            return c.so->*F;
        else if constexpr (std::is_base_of_v<owner, rt_thread_state>)  // the state or one of its parts
            return c.st.*F;
        else
            return c.kinds.*F;
    }
    template <auto F>
    static bool get_field(on& c, vornRT_settings* b) {
        put(b, V1, field<F>(c));
        return true;
    }
    template <auto F>
    static bool get_flag(on& c, vornRT_settings* b) {
        put_byte(b, V1, field<F>(c) != 0);
        return true;
    }
    static bool get_nothing(on&, vornRT_settings*) { return true; }

    // The field takes the block's first value in its own type, or its flag byte.
    template <auto F>
    static bool set_field(on& c, const vornRT_settings* b, unsigned) {
        field<F>(c) = get<typename field_of<decltype(F)>::value>(b, V1);
        return true;
    }
    template <auto F>
    static bool set_flag(on& c, const vornRT_settings* b, unsigned) {
        field<F>(c) = flag_of(b);
        return true;
    }
    // The field takes the flag, and the request applies it.
    template <auto F, int32_t R>
    static bool set_flag_post(on& c, const vornRT_settings* b, unsigned) {
        field<F>(c) = flag_of(b);
        post_plain(c, R);
        return true;
    }
    template <int32_t R>
    static bool post_flag_of(on& c, const vornRT_settings* b, unsigned) {
        post_flag(c, R, flag_of(b));
        return true;
    }
    template <int32_t R>
    static bool post_value_of(on& c, const vornRT_settings* b, unsigned) {
        post_value(c, R, value_of(b));
        return true;
    }
    template <int32_t R>
    static bool post_number_of(on& c, const vornRT_settings* b, unsigned) {
        post_number(c, R, number_of(b));
        return true;
    }
    template <int32_t R>
    static bool post_only(on& c, const vornRT_settings*, unsigned) {
        post_plain(c, R);
        return true;
    }
    static bool set_nothing(on&, const vornRT_settings*, unsigned) { return true; }
};
