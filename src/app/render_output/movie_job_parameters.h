#pragma once
// What a movie rendering needs of the render settings: where the movie goes, its frame rate and
// length, the time range it covers and the exposure of its frames.

#include <QString>
#include <cstdint>

struct movie_job_parameters {
    const QString& movie_file;  // the render settings' own path; read while the manager is made
    std::int32_t frame_rate = 0;
    std::int32_t duration = 0;  // seconds
    std::int32_t range_from_hour = 0;
    std::int32_t range_to_hour = 0;
    std::int32_t range_from_minute = 0;
    std::int32_t range_to_minute = 0;
    float exposure = 0.0f;
};
