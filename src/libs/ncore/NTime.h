#pragma once

#include <QMetaType>
#include <QString>

#include "NCoreGlobal.h"

// A time span in seconds.
class NTime {
public:
    NTime() = default;
    explicit NTime(double seconds) : seconds_(seconds) {}
    NTime(const NTime&) = default;
    NTime(NTime&&) = default;
    NTime& operator=(const NTime&) = default;
    NTime& operator=(NTime&&) = default;

    double seconds() const { return seconds_; }
    void setSeconds(double seconds) { seconds_ = seconds; }

    auto operator<=>(const NTime&) const = default;

private:
    double seconds_ = 0.0;
};

Q_DECLARE_METATYPE(NTime)

namespace vorn {

// Formats a time span as "1h 2m 3s": units that are zero are left out, except
// seconds when they are always shown or when the whole span is below a minute.
class NCORE_EXPORT NTimeToString {
public:
    NTimeToString();

    // Only the two largest units from the first one that is not zero ("1h 2m").
    void setShowOnlyLeading(bool on);
    // Seconds are shown even when they are zero.
    void setShowSecondsAlways(bool on);

    QString toString(const NTime& time) const;

private:
    bool showOnlyLeading_ = false;
    bool showSecondsAlways_ = false;
};

}  // namespace vorn
