/*
 * Turns a constant table of cities into the shared city_list and answers lookups by position and
 * by month number. The table holds untranslated names; init_city_table translates them into the
 * list, so it has to run after the translations are loaded and before a city can be recognised.
 * city_name_at searches that list, while month_name needs no preparation and translates at each
 * call. Nothing here locks city_list.
 */
#include "location_struct.h"

#include <QCoreApplication>
#include <QObject>
#include <cmath>

QList<location_struct> city_list;

namespace {

// A row holds only plain constants, so the table needs no Qt string and no translator at program
// start. Latitude comes before longitude, and west is positive: Berlin has -13.25, Boston 71.5.
struct city_row {
    const char* name;
    float latitude;
    float longitude;
    int flag;
};

// Projects placed at a built-in city store these values and are recognised again by them.
const city_row city_table[] = {
    {QT_TRANSLATE_NOOP("QObject", "Adelaide"), -34.55f, -138.36f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Amsterdam"), 52.22f, -4.53f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Ankara"), 39.55f, -32.55f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Athens"), 37.58f, -23.43f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Atlanta"), 33.45f, 84.23f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Barcelona"), 41.23f, -2.9f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Beijing"), 39.55f, -116.25f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Belfast"), 54.37f, 5.56f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Belgrade"), 44.52f, -20.32f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Berlin"), 52.3f, -13.25f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Bern"), 46.55f, -7.28f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Boston"), 42.21f, 71.5f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Bratislava"), 48.86f, -17.7f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Brussels"), 50.52f, -4.22f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Bucharest"), 44.25f, -26.7f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Budapest"), 47.3f, -19.5f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Buenos Aires"), -34.35f, 58.22f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Cairo"), 30.2f, -31.21f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Cape Town"), -33.55f, -18.22f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Chicago"), 41.5f, 87.37f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Copenhagen"), 55.4f, -12.34f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Dallas"), 32.46f, 96.46f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Detroit"), 42.2f, 83.3f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Dublin"), 53.2f, 6.15f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Edinburgh"), 55.55f, 3.1f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Frankfurt"), 50.7f, -8.41f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Halifax"), 44.65f, 63.6f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Hamburg"), 53.33f, -10.2f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Helsinki"), 60.1f, -25.0f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Hong Kong"), 22.2f, -114.11f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Istanbul"), 41.1f, -28.57f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Lima"), -12.0464f, 77.0428f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Lisbon"), 38.44f, 9.9f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Ljubljana"), 46.0f, -15.0f, 0},
    {QT_TRANSLATE_NOOP("QObject", "London"), 51.32f, 0.5f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Los Angeles"), 34.3f, 118.15f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Madrid"), 40.26f, 3.42f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Marseilles"), 43.2f, -5.2f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Melbourne"), -37.47f, -144.58f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Mexico City"), 19.26f, 99.7f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Miami"), 25.46f, 80.12f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Milan"), 45.27f, -9.1f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Minsk"), 53.53f, -27.34f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Montreal"), 45.3f, 73.35f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Moscow"), 55.45f, -37.36f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Munich"), 48.8f, -11.35f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Naples"), 40.5f, -14.15f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Delhi"), 28.35f, -77.12f, 0},
    {QT_TRANSLATE_NOOP("QObject", "York"), 40.47f, 73.58f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Osaka"), 34.32f, -135.3f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Oslo"), 59.57f, -10.42f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Paris"), 48.48f, -2.2f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Perth"), -31.57f, -115.52f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Prague"), 50.5f, -14.26f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Reykjavik"), 64.4f, 21.58f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Riga"), 56.53f, -24.05f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Rio de Janeiro"), -22.57f, 43.12f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Rome"), 41.54f, -12.27f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Sao Paulo"), -23.31f, 46.31f, 0},
    {QT_TRANSLATE_NOOP("QObject", "San Francisco"), 37.47f, 122.26f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Santiago"), -33.28f, 70.45f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Seattle"), 47.37f, 122.2f, 0},
    {QT_TRANSLATE_NOOP("QObject", "St. Petersburg"), 59.56f, -30.18f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Seoul"), 37.35f, -127.03f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Shanghai"), 31.1f, -121.28f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Singapore"), 1.14f, -103.55f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Sofia"), 42.4f, -23.2f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Stockholm"), 59.17f, -18.3f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Sydney"), -34.0f, -151.0f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Tallinn"), 59.26f, -24.43f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Tokyo"), 35.4f, -139.45f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Toronto"), 43.4f, 79.24f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Vancouver"), 49.16f, 123.07f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Vienna"), 48.14f, -16.2f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Vilnius"), 54.4f, -25.19f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Warsaw"), 52.14f, -21.0f, 1},
    {QT_TRANSLATE_NOOP("QObject", "Washington"), 38.53f, 77.02f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Wellington"), -41.17f, -174.47f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Winnipeg"), 49.54f, 97.7f, 0},
    {QT_TRANSLATE_NOOP("QObject", "Custom"), 0.0f, 0.0f, 0},
};

}  // namespace

// Appends without clearing first, so a second call would list each city twice. The names keep the
// language of this moment; a translator installed later does not change them.
void location_struct::init_city_table() {
    // QT_TRANSLATE_NOOP in the table only marks a name for the translation tools; the lookup
    // happens here, through tr in the same "QObject" context. The two contexts must agree, or the
    // names stay in English.
    for (const city_row& row : city_table)
        city_list.append(location_struct{QObject::tr(row.name), row.latitude, row.longitude, row.flag});
}

// The static local registers the type on the first call only; later calls return the same id.
int location_struct::meta_type_id() {
    static const int id = qRegisterMetaType<location_struct>("location_struct");
    return id;
}

// The search runs in table order and the first match wins, so a city placed within the tolerance
// of an earlier one would never be named.
QString location_struct::city_name_at(double latitude, double longitude) {
    for (const location_struct& city : city_list) {
        // A tolerance is needed because the table holds floats: 48.48f widened to double is not
        // exactly 48.48. Both coordinates must match: latitude 48.4805 with longitude -2.2 still
        // gives Paris, while 48.482 with the same longitude is too far off. A coordinate that is
        // not a number matches no row, since each comparison with it is false.
        if (std::fabs(double(city.latitude) - latitude) < 0.001 &&
            std::fabs(double(city.longitude) - longitude) < 0.001)
            return city.name;
    }
    // Also the answer while city_list is still empty. This text is translated now, whereas the
    // list's own "Custom" row, which matches a site at 0, 0, carries the translation from when the
    // list was filled.
    return QObject::tr("Custom");
}

// The English name is the lookup key in whichever context is given. Where that context has no
// translation for it, Qt returns the English text itself, so the result is still a usable name.
QString location_struct::month_name(int month, const char* context) {
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("QObject", "January"),   QT_TRANSLATE_NOOP("QObject", "February"),
        QT_TRANSLATE_NOOP("QObject", "March"),     QT_TRANSLATE_NOOP("QObject", "April"),
        QT_TRANSLATE_NOOP("QObject", "May"),       QT_TRANSLATE_NOOP("QObject", "June"),
        QT_TRANSLATE_NOOP("QObject", "July"),      QT_TRANSLATE_NOOP("QObject", "August"),
        QT_TRANSLATE_NOOP("QObject", "September"), QT_TRANSLATE_NOOP("QObject", "October"),
        QT_TRANSLATE_NOOP("QObject", "November"),  QT_TRANSLATE_NOOP("QObject", "December"),
    };
    static const char* const unknown = QT_TRANSLATE_NOOP("QObject", "Unknown");
    // The range check guards the array access below: month 3 reads names[2], "March", while 0 and
    // 13 would fall outside the twelve names and give "Unknown" instead.
    if (month < 1 || month > 12) return QCoreApplication::translate(context, unknown);
    return QCoreApplication::translate(context, names[month - 1]);
}
