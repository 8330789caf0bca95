#pragma once
// The conditions of a rendering shown in the results window's information panel.

#include <QString>
#include <array>

#include "location_settings.h"

namespace render_output {

struct RenderInfo {
    RenderInfo() = default;
    RenderInfo(int resultType, const std::array<float, 3>& skyIlluminance, float externalIlluminance,
               const location_settings& location)
        : resultType(resultType),
          skyIlluminance(skyIlluminance),
          externalIlluminance(externalIlluminance),
          longitude(location.longitude),
          latitude(location.latitude),
          northAngle(int(location.north_angle)),
          month(location.month),
          hour(location.hour),
          minute(location.minute),
          skyType(location.sky_type) {}

    // Fills the panel's location, orientation, time, sky and external-illuminance rows. A template
    // over the panel, so that this record stays free of the widgets (any panel with the five
    // setters of the information widget will do).
    template <class Panel>
    void showIn(Panel& panel) const {
        // The project's weather file names a site the city list does not know.
        if (!weatherCity.isEmpty()) panel.nameWeatherSite(weatherCity, weatherLatitude, weatherLongitude);
        panel.setLocation(latitude, longitude);
        panel.setOrientation(northAngle);
        panel.setTime(month, hour, minute);
        // A daylight factor names only the kind of sky, without its type number.
        panel.setSkyCondition(unsigned(skyType), resultType != 2);
        panel.setExternalIlluminance(externalIlluminance);
    }

    int resultType = 0;  // 0 luminance, 1 illuminance, 2 daylight factor
    std::array<float, 3> skyIlluminance{};
    float externalIlluminance = 0.0f;  // lux
    float longitude = 0.0f;            // degrees, west positive
    float latitude = 0.0f;             // degrees, north positive
    int northAngle = 0;                // degrees
    int month = 0;
    int hour = 0;
    int minute = 0;
    int skyType = 0;
    // The weather file's city and where it was recorded (degrees, north and west positive); no
    // city when the project has no weather file.
    QString weatherCity;
    float weatherLatitude = 0.0f;
    float weatherLongitude = 0.0f;
};

}  // namespace render_output
