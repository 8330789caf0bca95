#pragma once
// Named colour scales over the normalized range 0..1 with which results are coloured.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QGradient;

class FalseColorMap {
public:
    struct Entry {
        float threshold = 0.0f;
        float r = 0.0f, g = 0.0f, b = 0.0f;
    };

    // Black at 0 to white at 1, named "Default".
    FalseColorMap();
    FalseColorMap(QString name, std::vector<Entry> entries, int numLabels);

    const QString& name() const { return name_; }
    const std::vector<Entry>& entries() const { return entries_; }
    int numLabels() const { return numLabels_; }

    std::array<float, 3> colorAt(float x) const;
    void applyToGradient(QGradient& gradient, bool reversed) const;

    // Blue, green, yellow, red: what is left when the shipped maps cannot be read.
    static FalseColorMap fallback();

private:
    QString name_;
    std::vector<Entry> entries_;
    int numLabels_ = -1;
};
Q_DECLARE_METATYPE(FalseColorMap)

// The maps shipped in the resource ":/FalseColorMaps.json", read once on first use; safe to call
// from any thread, also the first time.
const std::vector<FalseColorMap>& predefinedFalseColorMaps();
const FalseColorMap* findFalseColorMap(const QString& name);
// The map of that name, else the first predefined map (the fallback when there is none).
FalseColorMap falseColorMapOrFirst(const QString& name);
QStringList predefinedFalseColorMapNames();

FalseColorMap parseFalseColorMap(const QJsonObject& object, bool& failed);
FalseColorMap::Entry parseFalseColorMapEntry(const QJsonObject& object, bool& failed);

// Reads a list of maps from a JSON file; never empty (the fallback map stands in).
std::vector<FalseColorMap> readFalseColorMaps(const QString& path);

// Hands the project model the names of the predefined maps; called once at start-up, before any
// project is read.
void installPredefinedFalseColorMapNames();
