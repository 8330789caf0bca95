#pragma once
// Read-only text panels of the results window: the description of the shown result and the
// floating statistics box over the picture.

#include <QString>
#include <QWidget>
#include <map>
#include <utility>

#include "value_statistics.h"

class QTextEdit;
struct ZoneInfo;

namespace render_output {

class InfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit InfoWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void setWeather(const QString& first, const QString& second);
    // Where the weather file was recorded (latitude north-positive, longitude west-positive): a
    // location there is named after the file's site rather than "Custom".
    void setWeatherSite(float latitude, float longitude);
    // The weather file's city and site without a weather row (a still image under a standard
    // sky): the location is named after it where no known city lies.
    void nameWeatherSite(const QString& city, float latitude, float longitude);
    // Latitude north-positive, longitude west-positive.
    void setLocation(float latitude, float longitude);
    void setTime(int month, int hour, int minute);
    void setOrientation(int degrees);
    void setSkyCondition(unsigned skyType, bool numbered);
    void setExternalIlluminance(float illuminance);

    QTextEdit* textView() const { return text_; }
    QString rowValue(int key) const;

private:
    QString weatherSite_;  // the weather file's site, named when no known city lies at the place
    bool weatherSitePlaced_ = false;
    float weatherLatitude_ = 0.0f, weatherLongitude_ = 0.0f;
    void setRow(int key, const QString& caption, const QString& value);
    void rebuild();

    std::map<int, std::pair<QString, QString>> rows_;
    QTextEdit* text_ = nullptr;
};

// Where the floating box goes for a cursor position: below and right of the cursor, or on its
// other side where that would leave the area (the results window), and never outside the area
// when it fits in. All in the same (global) coordinates.
QPoint floatingBoxPosition(const QPoint& cursor, const QSize& box, const QRect& area);

class FloatingInfoWidget : public QWidget {
public:
    explicit FloatingInfoWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void showMeasurement(const value_statistics& statistics);
    void showZone(const ZoneInfo& zone);

    QString statisticsTable(const value_statistics& statistics) const;
    QTextEdit* textView() const { return text_; }

private:
    QTextEdit* text_ = nullptr;
};

}  // namespace render_output
