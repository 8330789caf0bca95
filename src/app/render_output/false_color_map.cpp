/*
 * Reads named colour maps from a JSON resource, keeps them for the life of the process and
 * computes colours from them. Parsing runs from document to map to entry, and each level reports
 * failure upwards through a bool. A malformed map is skipped, while an unusable document gives the
 * built-in map, so the predefined list is never empty. Lookups by name, the name list and the
 * settings hook all draw on that one list.
 */
#include "false_color_map.h"

#include <QDebug>
#include <QFile>
#include <QGradient>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>

#include "false_color_settings.h"

// A black-to-white ramp; parseFalseColorMap also returns it as a placeholder when it fails.
FalseColorMap::FalseColorMap()
    : name_(QStringLiteral("Default")), entries_{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}} {}

FalseColorMap::FalseColorMap(QString name, std::vector<Entry> entries, int numLabels)
    : name_(std::move(name)), entries_(std::move(entries)), numLabels_(numLabels) {}

// Runs from blue through green and yellow to red. The -1 is the same label count that
// parseFalseColorMap stores when the file gives none.
FalseColorMap FalseColorMap::fallback() {
    return FalseColorMap(QStringLiteral("Default"),
                         {{0.0f, 0.0f, 0.0f, 1.0f},
                          {0.4f, 0.0f, 1.0f, 0.0f},
                          {0.55f, 1.0f, 1.0f, 0.0f},
                          {1.0f, 1.0f, 0.0f, 0.0f}},
                         -1);
}

// Interpolates linearly between the two stops around x. The search expects thresholds in ascending
// order, and nothing here sorts them. With the fallback map, x = 0.475 lies between 0.4 and 0.55,
// so f = 0.075 / 0.15 = 0.5 and the colour is (0.5, 1, 0).
std::array<float, 3> FalseColorMap::colorAt(float x) const {
    const std::size_t n = entries_.size();
    // Zero and one entry are handled first because the code below needs a pair of stops, and n - 1
    // would wrap around for an empty map.
    if (n == 0) return {0.0f, 0.0f, 0.0f};
    if (n == 1) return {entries_[0].r, entries_[0].g, entries_[0].b};
    std::size_t i = 0;
    while (i < n - 1 && x >= entries_[i + 1].threshold) ++i;
    // At or past the last stop there is no upper neighbour, so the last pair is used and x is
    // limited to its end. In the fallback map, 1.3 becomes 1.0 on the pair 0.55 to 1.0, which
    // gives f = 1 and pure red.
    if (i == n - 1) {
        i = n - 2;
        if (x > entries_[n - 1].threshold) x = entries_[n - 1].threshold;
    }
    const Entry& a = entries_[i];
    const Entry& b = entries_[i + 1];
    const float span = b.threshold - a.threshold;
    // Two stops on one threshold: the value has reached the upper one.
    float f = span > 0.0f ? (x - a.threshold) / span : 1.0f;
    // Below the first threshold f is negative; the clamp holds the first stop's colour there.
    f = std::clamp(f, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

void FalseColorMap::applyToGradient(QGradient& gradient, bool reversed) const {
    for (const Entry& e : entries_) {
        // Reversing mirrors the position, so a stop at 0.4 lands at 0.6. QGradient accepts only
        // positions from 0 to 1, so thresholds outside that range add no stop.
        const double pos = reversed ? 1.0 - e.threshold : e.threshold;
        gradient.setColorAt(pos, QColor(int(e.r * 255.0f), int(e.g * 255.0f), int(e.b * 255.0f), 255));
    }
}

// Sets failed on an error but never clears it, so the caller must start with false and ignore the
// returned entry once it is true.
FalseColorMap::Entry parseFalseColorMapEntry(const QJsonObject& object, bool& failed) {
    if (object.isEmpty() || !object.contains(QLatin1String("threshold")) ||
        !object.contains(QLatin1String("color"))) {
        qDebug() << "FalseColorMaps.json entry is missing theshold or color key";
        failed = true;
        return {};
    }
    const QJsonValue threshold = object.value(QLatin1String("threshold"));
    const QJsonValue color = object.value(QLatin1String("color"));
    if (!threshold.isDouble() || !color.isArray()) {
        qDebug() << "FalseColorMaps.json entry contains wrong types";
        failed = true;
        return {};
    }
    const QJsonArray rgb = color.toArray();
    // Refuses fewer than three values as well as more, so the fixed-size array below is always
    // filled completely.
    if (rgb.size() != 3) {
        qDebug() << "FalseColorMaps.json entry color has more than 3 values";
        failed = true;
        return {};
    }
    float c[3];
    for (int k = 0; k < 3; ++k) {
        if (!rgb.at(k).isDouble()) {
            qDebug() << "FalseColorMaps.json entry color has a value which is not a number";
            failed = true;
            return {};
        }
        // The file gives channels from 0 to 255, stored here as 0 to 1: 51 becomes 0.2, and 300 is
        // limited to 1. The threshold is taken as it stands.
        c[k] = std::clamp(float(rgb.at(k).toDouble() / 255.0), 0.0f, 1.0f);
    }
    return {float(threshold.toDouble()), c[0], c[1], c[2]};
}

FalseColorMap parseFalseColorMap(const QJsonObject& object, bool& failed) {
    // Logs, marks the failure for the caller and supplies a map to return, so each check below can
    // leave in one statement.
    auto fail = [&](const char* message) {
        qDebug() << message;
        failed = true;
        return FalseColorMap();
    };
    if (object.isEmpty()) return fail("FalseColorMaps.json map is empty");
    const QJsonValue name = object.value(QLatin1String("name"));
    if (!name.isString()) return fail("FalseColorMaps.json map is missing name");
    const QJsonValue map = object.value(QLatin1String("map"));
    if (!map.isArray()) return fail("FalseColorMaps.json map is missing map");
    const QJsonArray items = map.toArray();
    if (items.isEmpty()) return fail("FalseColorMaps.json map has no entries");
    std::vector<FalseColorMap::Entry> entries;
    entries.reserve(std::size_t(items.size()));
    for (const QJsonValue& item : items) {
        if (!item.isObject()) return fail("FalseColorMaps.json contains a entry that is no object");
        bool entryFailed = false;
        const FalseColorMap::Entry e = parseFalseColorMapEntry(item.toObject(), entryFailed);
        // One bad entry rejects the whole map; dropping just that stop would silently blend its
        // neighbours into different colours.
        if (entryFailed) return fail("FalseColorMaps.json failed parsing map entry");
        entries.push_back(e);
    }
    const QJsonValue labels = object.value(QLatin1String("numLabels"));
    // The label count is optional: a missing or non-numeric value gives -1 instead of a failure,
    // and a fraction is cut off, 5.9 to 5.
    const int numLabels = labels.isDouble() ? int(labels.toDouble()) : -1;
    return FalseColorMap(name.toString(), std::move(entries), numLabels);
}

std::vector<FalseColorMap> readFalseColorMaps(const QString& path) {
    std::vector<FalseColorMap> maps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Could not open FalseColorMaps.json";
        maps.push_back(FalseColorMap::fallback());
        return maps;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Error parsing FalseColorMaps.json";
        maps.push_back(FalseColorMap::fallback());
        return maps;
    }
    if (!doc.isArray()) {
        qDebug() << "FalseColorMaps.json has no array at top level";
        maps.push_back(FalseColorMap::fallback());
        return maps;
    }
    for (const QJsonValue& element : doc.array()) {
        // Unlike a map with bad fields, an element that is no object ends the reading. Maps read
        // before it stay, with the fallback added after them.
        if (!element.isObject()) {
            qDebug() << "FalseColorMaps.json contains a map that is no object";
            maps.push_back(FalseColorMap::fallback());
            return maps;
        }
        bool failed = false;
        FalseColorMap map = parseFalseColorMap(element.toObject(), failed);
        if (failed) {
            qDebug().noquote() << "FalseColorMaps.json skips map which could not be parsed"
                               << QString::fromUtf8(
                                      QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
            continue;
        }
        maps.push_back(std::move(map));
    }
    // Reached with an empty list when the array has no elements or each of its maps was skipped.
    if (maps.empty()) {
        qDebug() << "Could not read predefined color maps from FalseColorMaps.json";
        maps.push_back(FalseColorMap::fallback());
    }
    return maps;
}

const std::vector<FalseColorMap>& predefinedFalseColorMaps() {
    // The initialisation of a function-local static runs exactly once, also when pool threads
    // ask for a map first.
    static const std::vector<FalseColorMap> maps =
        readFalseColorMaps(QStringLiteral(":/FalseColorMaps.json"));
    return maps;
}

// The match is exact and case-sensitive, and the first of several maps with the same name wins.
// The pointer stays valid until the process ends because the static list is never changed.
const FalseColorMap* findFalseColorMap(const QString& name) {
    for (const FalseColorMap& map : predefinedFalseColorMaps())
        if (map.name() == name) return &map;
    return nullptr;
}

FalseColorMap falseColorMapOrFirst(const QString& name) {
    if (const FalseColorMap* map = findFalseColorMap(name)) return *map;
    const auto& maps = predefinedFalseColorMaps();
    return maps.empty() ? FalseColorMap::fallback() : maps.front();
}

// Keeps the order of predefinedFalseColorMaps(), so an index into one list fits the other.
QStringList predefinedFalseColorMapNames() {
    QStringList names;
    for (const FalseColorMap& map : predefinedFalseColorMaps()) names.push_back(map.name());
    return names;
}

void installPredefinedFalseColorMapNames() {
    // Passes the function itself, not a finished list, so the names are gathered only when it is
    // called.
    false_color_settings::set_predefined_map_names(&predefinedFalseColorMapNames);
}
