#include "location_weather_toolbox.h"

#include <QObject>
#include <cmath>

#include "location_struct.h"

QString location_weather_toolbox::city_name_at(double latitude, double longitude) {
    for (const location_struct& city : city_list) {
        if (std::fabs(double(city.latitude) - latitude) < 0.001 &&
            std::fabs(double(city.longitude) - longitude) < 0.001)
            return city.name;
    }
    return QObject::tr("Custom");
}

QString location_weather_toolbox::month_name(int month) {
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("QObject", "January"),   QT_TRANSLATE_NOOP("QObject", "February"),
        QT_TRANSLATE_NOOP("QObject", "March"),     QT_TRANSLATE_NOOP("QObject", "April"),
        QT_TRANSLATE_NOOP("QObject", "May"),       QT_TRANSLATE_NOOP("QObject", "June"),
        QT_TRANSLATE_NOOP("QObject", "July"),      QT_TRANSLATE_NOOP("QObject", "August"),
        QT_TRANSLATE_NOOP("QObject", "September"), QT_TRANSLATE_NOOP("QObject", "October"),
        QT_TRANSLATE_NOOP("QObject", "November"),  QT_TRANSLATE_NOOP("QObject", "December"),
    };
    if (month < 1 || month > 12) return QObject::tr("Unknown");
    return QObject::tr(names[month - 1]);
}
