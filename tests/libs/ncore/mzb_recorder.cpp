#include "mzb_recorder.h"

#include <cstdio>
#include <cstring>

namespace mzb_test {

uint32_t valueSize(uint32_t type) {
    switch (type & ~0x8000u) {
        case 3:
        case 6:
        case 7:
        case 23:
        case 25:
            return 4;
        case 14:
        case 16:
        case 4:
            return 8;
        case 15:
        case 18:
        case 2:
            return 16;
        case 1:
            return 12;
        case 5:
            return 24;
        case 9:
            return 128;
    }
    switch (type) {
        case 32769:
            return 12;
        case 32770:
            return 16;
        case 32771:
        case 32774:
        case 32775:
            return 4;
        case 32772:
            return 8;
        case 32773:
            return 24;
        case 32777:
            return 128;
    }
    return 0;
}

std::string Recorder::hex(const void* data, uint64_t n) {
    std::string s;
    const auto* b = static_cast<const uint8_t*>(data);
    char two[3];
    for (uint64_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", b[i]);
        s += two;
    }
    return s;
}

bool Recorder::parameter(const char* name, uint32_t type, const void* value) {
    if (type == 10) {
        add("parameter", name, type, static_cast<const char*>(value));
    } else if (type == 32778) {
        const auto* list = static_cast<const vornMZB_text_list*>(value);
        std::string all = std::to_string(list->count);
        for (uint64_t i = 0; i < list->count; ++i) all += std::string(" [") + list->texts[i] + "]";
        add("parameter", name, type, all);
    } else if (type & 0x8000u) {
        const auto* array = static_cast<const vornMZB_array*>(value);
        add("parameter", name, type,
            std::to_string(array->count) + " " + hex(array->elements, array->count * valueSize(type)));
    } else {
        add("parameter", name, type, hex(value, valueSize(type)));
    }
    return true;
}

}  // namespace mzb_test
