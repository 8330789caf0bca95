#include "direct_sun.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

#include "epw_reader.h"
#include "perez_efficacy.h"
#include "sun_position.h"
#include "vorn/matrix.h"
#include "weather_data.h"

namespace cbdm {

namespace {

float seriesValue(const std::vector<float>& series, std::size_t j) {
    return j < series.size() ? series[j] : 0.0f;
}

float coefficientAt(const std::vector<float>& coefficients, std::size_t i) {
    return i < coefficients.size() ? coefficients[i] : 0.0f;
}

// The dew point of every hour, with an hour that has none (the weather file's missing code, read
// as NaN) or one outside the physical range filled from the last valid hour (hours before the
// first valid one take that one; a file without any takes the fixed dew point). The running mean
// would otherwise carry one missing hour into every later one.
std::vector<float> filledDewPoints(const std::vector<float>& dew, std::size_t n) {
    const auto valid = [](float v) { return v >= -70.0f && v <= 70.0f; };
    float last = 11.0f;
    for (std::size_t j = 0; j < n && j < dew.size(); ++j) {
        if (valid(dew[j])) {
            last = dew[j];
            break;
        }
    }
    std::vector<float> filled(n, 0.0f);
    for (std::size_t j = 0; j < n; ++j) {
        const float v = seriesValue(dew, j);
        if (valid(v)) last = v;
        filled[j] = last;
    }
    return filled;
}

// Points a band of the nearest-point search holds.
constexpr std::size_t bandSize = 32;
// Points and directions longer than this are searched point by point (their products could leave
// the range the bound's margin covers).
constexpr double searchedLength = 1e6;

double horizontalLength(const vornVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool finiteVector(const vornVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

NearestPointSearch::NearestPointSearch(const SphericalPointSet& set) : set_(set) {
    const std::vector<vornVector>& points = set.points;
    if (points.empty()) return;
    for (const vornVector& p : points) {
        if (!finiteVector(p) || p.length() > searchedLength) return;
        largest_ = std::max(largest_, p.length());
    }
    std::vector<double> azimuth(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) azimuth[k] = std::atan2(points[k].y, points[k].x);
    order_.resize(points.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::sort(order_.begin(), order_.end(), [&points, &azimuth](std::size_t a, std::size_t b) {
        if (points[a].z != points[b].z) return points[a].z < points[b].z;
        if (azimuth[a] != azimuth[b]) return azimuth[a] < azimuth[b];
        return a < b;
    });
    for (std::size_t first = 0; first < order_.size(); first += bandSize) {
        Band band;
        band.first = first;
        band.end = std::min(order_.size(), first + bandSize);
        band.zLow = points[order_[first]].z;
        band.zHigh = points[order_[band.end - 1]].z;
        double sx = 0.0, sy = 0.0;
        for (std::size_t i = band.first; i < band.end; ++i) {
            const vornVector& p = points[order_[i]];
            const double h = horizontalLength(p);
            band.horizontal = std::max(band.horizontal, h);
            if (h > 0.0) {
                sx += p.x / h;
                sy += p.y / h;
            }
        }
        const double centre = std::sqrt(sx * sx + sy * sy);
        if (centre > 1e-6) {
            band.cx = sx / centre;
            band.cy = sy / centre;
            // The widest angle of a point from the centre, with room for its rounding.
            double width = 0.0;
            for (std::size_t i = band.first; i < band.end; ++i) {
                const vornVector& p = points[order_[i]];
                const double h = horizontalLength(p);
                if (h > 0.0)
                    width = std::max(width,
                                     std::acos(std::clamp((p.x * band.cx + p.y * band.cy) / h, -1.0, 1.0)));
            }
            width += 1e-9;
            if (width < 3.0) {
                band.wide = false;
                band.cosWidth = std::cos(width);
                band.sinWidth = std::sin(width);
            }
        }
        bands_.push_back(band);
    }
    exhaustive_ = false;
}

double NearestPointSearch::bound(const Band& band, const vornVector& s, double sh) const {
    // p.s = p.z s.z + p_xy.s_xy, p.z within the band's range; the second at most |p_xy| |s_xy|
    // times the cosine of the angle from s_xy to the nearest end of the arc (or 1 within it).
    double across = sh;
    if (!band.wide && sh > 0.0) {
        const double along = s.x * band.cx + s.y * band.cy;
        if (along < sh * band.cosWidth)
            across = std::max(
                0.0, along * band.cosWidth + std::fabs(s.x * band.cy - s.y * band.cx) * band.sinWidth);
    }
    return std::max(band.zLow * s.z, band.zHigh * s.z) + band.horizontal * across;
}

std::size_t NearestPointSearch::nearest(const vornVector& s) const {
    if (exhaustive_ || !finiteVector(s) || s.length() > searchedLength) return set_.nearestIndex(s);
    const std::vector<vornVector>& points = set_.points;
    const double sh = horizontalLength(s);
    // Far above the rounding of a dot product and of the bound (a few parts in 1e16 of |p| |s|).
    const double margin = 1e-9 * (1.0 + largest_ * s.length());
    double best = HUGE_VAL;
    std::size_t bestIndex = 0;
    bool found = false;
    auto measure = [&](const Band& band) {
        for (std::size_t i = band.first; i < band.end; ++i) {
            const std::size_t k = order_[i];
            const double d = SphericalPointSet::distance(points[k], s);
            if (!found || d < best || (d == best && k < bestIndex)) {
                best = d;
                bestIndex = k;
                found = true;
            }
        }
    };
    // The most promising band first, then every other that could hold a point as near: the
    // distance is 1 - p.s held within [0, 2], so none of a band's points comes nearer than
    // 1 - its bound (at most 2).
    std::vector<double> bounds(bands_.size());
    std::size_t start = 0;
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        bounds[b] = bound(bands_[b], s, sh) + margin;
        if (bounds[b] > bounds[start]) start = b;
    }
    measure(bands_[start]);
    for (std::size_t b = 0; b < bands_.size(); ++b)
        if (b != start && !(std::min(2.0, 1.0 - bounds[b]) > best)) measure(bands_[b]);
    return bestIndex;
}

namespace {

// Calls hour(j, sun, directNormal, dewPoint) for every hour j of the record with direct sun above
// the horizon: its direction (unit, towards the sun, the model turned by northAngle), its direct
// normal radiation and the dew point the efficacy model takes.
template <typename Hour>
void forEachSunHour(const weather_data& weatherRecord, float latitude, float longitude, float northAngle,
                    bool fixedDewPoint, Hour&& hour) {
    const std::size_t n = weatherRecord.time_stamps.size();
    const std::vector<float> dew = filledDewPoints(weatherRecord.dew_point_temperature, n);
    // True north lies northAngle degrees clockwise from the plan's +y: the sun turns clockwise
    // with it (rotate_deg turns counter-clockwise), as the one-sky renderings turn theirs.
    vornMatrix rotation;
    rotation.make_identity();
    rotation.rotate_deg(0.0, 0.0, -northAngle);
    // The sun of a record stands in the middle of its interval: half an hour in an hourly file.
    const qint64 halfRecord = 1800 / qint64(weather_records_per_hour(weatherRecord));
    double runningDewPoint = seriesValue(dew, 0);
    for (std::size_t j = 0; j < n; ++j) {
        runningDewPoint += (seriesValue(dew, j) - seriesValue(dew, j >= 3 ? j - 3 : 0)) / 3.0;
        const float directNormal = seriesValue(weatherRecord.direct_normal_radiation, j);
        if (!(directNormal >= 1e-6f)) continue;

        const QDateTime when = weatherRecord.time_stamps[j].addSecs(halfRecord).toUTC();
        const render::SunPosition position = render::sun_position(latitude, -longitude, when);
        vornVector sun;
        rotation.transform_dir(render::direction_from_azimuth_altitude(position), sun);
        if (sun.z < 0.0) continue;
        hour(j, sun, directNormal, fixedDewPoint ? 11.0f : static_cast<float>(runningDewPoint));
    }
}

// The four-point blend of a set whose points lie on rings of equal height (the 2,056 ring
// directions, the patch centres): the rings just above and below the sun, on each the two points
// either side of its azimuth, weighted linearly by the angle from the zenith and by the azimuth
// (bilinear over the rings' grid). The inverse distances of the four nearest, used before, often
// took points of one side of the sun, where a ring holds them closer together than the rings lie
// apart: a single hour's reflected sun on the side-lit room read up to 14 % off the sun's own
// direction per row, against 2.5 % now; and the four nearest had to be found by measuring every
// point each hour.
// A set that is not made of rings (points of their own heights other than the poles) is left to
// the inverse distances.
class RingBlend {
public:
    explicit RingBlend(const SphericalPointSet& set) {
        std::vector<std::size_t> order(set.points.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Top down, ties by index (an exact order: a file's set may hold anything); a ring's
        // points by azimuth after.
        const auto azimuth = [&](std::size_t i) { return std::atan2(set.points[i].y, set.points[i].x); };
        for (const vornVector& p : set.points)
            if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) return;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double za = set.points[a].z, zb = set.points[b].z;
            return za > zb || (za == zb && a < b);
        });
        for (std::size_t k = 0; k < order.size();) {
            Ring ring;
            const double z = set.points[order[k]].z;
            ring.polar = std::acos(std::clamp(z, -1.0, 1.0));
            for (; k < order.size() && std::fabs(set.points[order[k]].z - z) <= kSameHeight; ++k)
                ring.points.push_back(order[k]);
            std::sort(ring.points.begin(), ring.points.end(), [&](std::size_t a, std::size_t b) {
                const double pa = azimuth(a), pb = azimuth(b);
                return pa < pb || (pa == pb && a < b);
            });
            for (std::size_t i : ring.points) ring.azimuths.push_back(azimuth(i));
            // A lone point is a ring only at a pole; two points make no circle to interpolate on.
            const bool pole = std::fabs(std::fabs(z) - 1.0) <= kSameHeight;
            if ((ring.points.size() == 1 && !pole) || ring.points.size() == 2) {
                rings_.clear();
                return;
            }
            rings_.push_back(std::move(ring));
        }
    }

    bool usable() const { return !rings_.empty(); }

    // The hour's four points and their weights (shares that sum to one, the heaviest first; a
    // point that stands for several slots takes them all, the spare slots repeat the first at no
    // weight).
    void blend(const vornVector& sun, DirectSunHour& hour) const {
        const double length = std::sqrt(sun.dot(sun));
        const double polar = std::acos(std::clamp(length > 0.0 ? sun.z / length : 1.0, -1.0, 1.0));
        const double phi = std::atan2(sun.y, sun.x);
        std::size_t below = 0;  // the first ring at or below the sun
        while (below < rings_.size() && rings_[below].polar < polar) ++below;
        std::array<std::pair<std::size_t, double>, 4> parts{};
        int count = 0;
        const auto add_ring = [&](const Ring& ring, double share) {
            if (!(share > 0.0)) return;
            if (ring.points.size() == 1) {
                parts[count++] = {ring.points[0], share};
                return;
            }
            // The points either side of the azimuth, round the ring.
            const std::size_t n = ring.points.size();
            const std::size_t after = static_cast<std::size_t>(
                std::upper_bound(ring.azimuths.begin(), ring.azimuths.end(), phi) - ring.azimuths.begin());
            const std::size_t hi = after % n, lo = (after + n - 1) % n;
            double gap = ring.azimuths[hi] - ring.azimuths[lo], from = phi - ring.azimuths[lo];
            if (gap <= 0.0) gap += 2.0 * kPi;
            if (from < 0.0) from += 2.0 * kPi;
            const double t = gap > 0.0 ? std::clamp(from / gap, 0.0, 1.0) : 0.0;
            parts[count++] = {ring.points[lo], share * (1.0 - t)};
            parts[count++] = {ring.points[hi], share * t};
        };
        if (below == 0) {
            add_ring(rings_.front(), 1.0);
        } else if (below == rings_.size()) {
            add_ring(rings_.back(), 1.0);
        } else {
            const Ring& upper = rings_[below - 1];
            const Ring& lower = rings_[below];
            const double span = lower.polar - upper.polar;
            const double t = span > 0.0 ? std::clamp((polar - upper.polar) / span, 0.0, 1.0) : 0.0;
            add_ring(upper, 1.0 - t);
            add_ring(lower, t);
        }
        // One point may stand in two slots (a pole, a sun on a point's azimuth): merged.
        std::array<std::pair<std::size_t, double>, 4> merged{};
        int m = 0;
        for (int i = 0; i < count; ++i) {
            int j = 0;
            while (j < m && merged[j].first != parts[i].first) ++j;
            if (j == m) merged[m++] = {parts[i].first, 0.0};
            merged[j].second += parts[i].second;
        }
        // Heaviest first, ties by index (at most four: by insertion).
        const auto before = [](const auto& a, const auto& b) {
            return a.second > b.second || (a.second == b.second && a.first < b.first);
        };
        for (int i = 1; i < m; ++i)
            for (int j = i; j > 0 && before(merged[j], merged[j - 1]); --j)
                std::swap(merged[j], merged[j - 1]);
        hour.count = 4;
        double sum = 0.0;
        for (int i = 0; i < m; ++i) sum += merged[i].second;
        for (int i = 0; i < 4; ++i) {
            const bool spare = i >= m || !(sum > 0.0);
            hour.index[i] = spare ? merged[0].first : merged[i].first;
            hour.weight[i] = spare ? (i == 0 ? 1.0 : 0.0) : merged[i].second / sum;
        }
        hour.weightSum = 1.0;
    }

private:
    static constexpr double kSameHeight = 1e-6;
    static constexpr double kPi = 3.14159265358979323846;
    struct Ring {
        double polar = 0.0;  // the angle from the zenith
        std::vector<std::size_t> points;
        std::vector<double> azimuths;  // ascending, as points
    };
    std::vector<Ring> rings_;  // from the zenith down
};

float hourIlluminance(const weather_data& weatherRecord, std::size_t j, double zenithZ, float directNormal,
                      float dewPoint, bool useEfficacyModel) {
    if (!useEfficacyModel) return directNormal * 95.0f;
    const float zenith = static_cast<float>(std::acos(std::clamp(zenithZ, -1.0, 1.0)));
    return render::perez_direct_normal_illuminance(
        zenith, seriesValue(weatherRecord.diffuse_horizontal_radiation, j), directNormal, dewPoint);
}

}  // namespace

DirectSunPlan planDirectSun(const weather_data& weatherRecord, float latitude, float longitude,
                            float northAngle, const SphericalPointSet& sunPoints, bool useEfficacyModel,
                            bool interpolate, bool fixedDewPoint) {
    DirectSunPlan plan;
    plan.length = weatherRecord.time_stamps.size();
    if (plan.length == 0 || sunPoints.points.empty()) return plan;
    // The four-point blend needs four points; a smaller set falls back to the nearest one.
    const bool blend = interpolate && sunPoints.points.size() >= 4;
    const NearestPointSearch search(sunPoints);
    const RingBlend rings(blend ? sunPoints : SphericalPointSet{});
    forEachSunHour(weatherRecord, latitude, longitude, northAngle, fixedDewPoint,
                   [&](std::size_t j, const vornVector& sun, float directNormal, float dewPoint) {
                       DirectSunHour hour;
                       hour.hour = j;
                       double zenithZ = sun.z;
                       if (blend && rings.usable()) {
                           rings.blend(sun, hour);
                       } else if (blend) {
                           const auto nearest = sunPoints.fourNearestIndices(sun);
                           // Inverse-distance weights, taken as shares of their sum: a blend of four
                           // equal coefficients is that coefficient (dividing by four more than the
                           // sum read the sun 0.3 to 1.7 % low).
                           hour.count = 4;
                           double weightSum = 0.0;
                           for (int i = 0; i < 4; ++i) {
                               const std::size_t k = nearest[i];
                               const double w =
                                   1.0 / (SphericalPointSet::distance(sunPoints.points[k], sun) + 0.002);
                               hour.index[i] = k;
                               hour.weight[i] = w;
                               weightSum += w;
                           }
                           for (int i = 0; i < 4; ++i) hour.weight[i] /= weightSum;
                           hour.weightSum = 1.0;
                       } else {
                           const std::size_t k = search.nearest(sun);
                           hour.count = 1;
                           hour.index[0] = k;
                           zenithZ = sunPoints.points[k].z;
                       }
                       hour.illuminance = hourIlluminance(weatherRecord, j, zenithZ, directNormal, dewPoint,
                                                          useEfficacyModel);
                       plan.hours.push_back(hour);
                   });
    return plan;
}

DirectSunPlan planDirectSunOwnDirections(const weather_data& weatherRecord, float latitude, float longitude,
                                         float northAngle, bool useEfficacyModel, bool fixedDewPoint,
                                         std::vector<vornVector>& directions) {
    directions.clear();
    DirectSunPlan plan;
    plan.length = weatherRecord.time_stamps.size();
    // Hours whose suns stand at the very same place (a record that repeats a time stamp) share it.
    std::map<std::tuple<double, double, double>, std::size_t> seen;
    forEachSunHour(
        weatherRecord, latitude, longitude, northAngle, fixedDewPoint,
        [&](std::size_t j, const vornVector& sun, float directNormal, float dewPoint) {
            DirectSunHour hour;
            hour.hour = j;
            hour.count = 1;
            const auto [at, added] = seen.emplace(std::tuple{sun.x, sun.y, sun.z}, directions.size());
            if (added) directions.push_back(sun);
            hour.index[0] = at->second;
            hour.illuminance =
                hourIlluminance(weatherRecord, j, sun.z, directNormal, dewPoint, useEfficacyModel);
            plan.hours.push_back(hour);
        });
    return plan;
}

std::vector<bool> usedSunPoints(const DirectSunPlan& plan, std::size_t count) {
    std::vector<bool> used(count, false);
    for (const DirectSunHour& hour : plan.hours)
        for (int i = 0; i < hour.count && i < 4; ++i)
            if (hour.index[i] < count) used[hour.index[i]] = true;
    return used;
}

void accumulateDirectSunIlluminance(std::vector<float>& series, const DirectSunPlan& plan,
                                    const std::vector<float>& coefficients) {
    for (const DirectSunHour& hour : plan.hours) {
        if (hour.hour >= series.size()) break;
        float coefficient = 0.0f;
        if (hour.count == 4) {
            double weighted = 0.0;
            for (int i = 0; i < 4; ++i)
                weighted += coefficientAt(coefficients, hour.index[i]) * hour.weight[i];
            coefficient = static_cast<float>(weighted / hour.weightSum);
        } else {
            coefficient = coefficientAt(coefficients, hour.index[0]);
        }
        series[hour.hour] += hour.illuminance * coefficient;
    }
}

std::vector<float> directSunIlluminance(const DirectSunPlan& plan, const std::vector<float>& coefficients) {
    std::vector<float> series(plan.length, 0.0f);
    accumulateDirectSunIlluminance(series, plan, coefficients);
    return series;
}

void accumulateDirectSunIlluminance(std::vector<float>& series, const weather_data& weatherRecord,
                                    float latitude, float longitude, float northAngle,
                                    const SphericalPointSet& sunPoints,
                                    const std::vector<float>& coefficients, bool useEfficacyModel,
                                    bool interpolate, bool fixedDewPoint) {
    if (series.empty()) return;
    accumulateDirectSunIlluminance(series,
                                   planDirectSun(weatherRecord, latitude, longitude, northAngle, sunPoints,
                                                 useEfficacyModel, interpolate, fixedDewPoint),
                                   coefficients);
}

std::vector<float> directSunIlluminance(const weather_data& weatherRecord, float latitude, float longitude,
                                        float northAngle, const SphericalPointSet& sunPoints,
                                        const std::vector<float>& coefficients, bool useEfficacyModel,
                                        bool interpolate, bool fixedDewPoint) {
    std::vector<float> series(weatherRecord.time_stamps.size(), 0.0f);
    accumulateDirectSunIlluminance(series, weatherRecord, latitude, longitude, northAngle, sunPoints,
                                   coefficients, useEfficacyModel, interpolate, fixedDewPoint);
    return series;
}

}  // namespace cbdm
