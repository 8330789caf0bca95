#include "sun_illuminance.h"

#include <atomic>

#include "vorn/sky.h"

namespace render {

namespace {
std::atomic<SunIlluminanceModel> g_model{nullptr};
}

SunIlluminanceModel set_sun_illuminance_model(SunIlluminanceModel model) {
    SunIlluminanceModel previous = g_model.exchange(model);
    return previous ? previous : &vorn_get_sun_illuminance_ies;
}

SunIlluminanceModel sun_illuminance_model() {
    SunIlluminanceModel m = g_model.load();
    return m ? m : &vorn_get_sun_illuminance_ies;
}

}  // namespace render
