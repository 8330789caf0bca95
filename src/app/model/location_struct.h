#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// A built-in city: the site a project can be placed at.
struct location_struct {
    QString name;            // translated when the table is filled
    float latitude = 0.0f;   // degrees, north positive
    float longitude = 0.0f;  // degrees, west positive
    int flag = 0;            // catalogue generation taken over when the city is chosen

    // Appends the built-in cities, their names translated now; called once after the
    // translations are loaded.
    static void init_city_table();
    // The meta-type id under which a location travels as combo-box item data.
    static int meta_type_id();
    // The first built-in city within 0.001 degrees in both coordinates, else "Custom".
    static QString city_name_at(double latitude, double longitude);
    // The translated name of month 1 to 12, "Unknown" for any other number.
    // The month's name translated in `context` (the render mode keeps translations of its own).
    static QString month_name(int month, const char* context = "QObject");
};

Q_DECLARE_METATYPE(location_struct)

// The built-in cities in table order, "Custom" last; empty until init_city_table runs.
extern QList<location_struct> city_list;
