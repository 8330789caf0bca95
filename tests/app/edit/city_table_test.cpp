/*
 * Checks the global city list against known positions, the lookup from coordinates to a city name,
 * the month names, and the meta type that carries a location in a QVariant. The first two tests
 * share the list, which the fixture rebuilds once before they run. The other tests use no fixture
 * and need no list.
 */
#include <gtest/gtest.h>

#include <QVariant>

#include "location_struct.h"
#include "location_weather_toolbox.h"

namespace {

class CityTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Emptied first, so the count of 80 holds even if something else in the test program has
        // filled the list.
        city_list.clear();
        location_struct::init_city_table();
    }
};

TEST_F(CityTable, HoldsEightyEntriesInTableOrder) {
    ASSERT_EQ(city_list.size(), 80);
    EXPECT_EQ(city_list.first().name, "Adelaide");
    EXPECT_EQ(city_list.last().name, "Custom");
    EXPECT_EQ(city_list[47].name, "Delhi");
    EXPECT_EQ(city_list[48].name, "York");
    EXPECT_EQ(city_list[58].name, "Sao Paulo");
    EXPECT_EQ(city_list[62].name, "St. Petersburg");

    const location_struct& lima = city_list[31];
    EXPECT_EQ(lima.name, "Lima");
    EXPECT_FLOAT_EQ(lima.latitude, -12.0464f);
    // West is positive here: Lima, west of Greenwich, has 77.0428, while Oslo below has -10.42.
    EXPECT_FLOAT_EQ(lima.longitude, 77.0428f);
    EXPECT_EQ(lima.flag, 1);
}

TEST_F(CityTable, CityNameAtCoordinates) {
    struct Case {
        double latitude;
        double longitude;
        const char* expected;
    };
    // The tolerance is narrow: latitude 48.4805 is 0.0005 off and still Paris, while 48.482 (0.002
    // off) and longitude -2.2011 (0.0011 off) fall to "Custom".
    const Case cases[] = {
        {48.48, -2.2, "Paris"},          {48.4805, -2.2, "Paris"},    {48.482, -2.2, "Custom"},
        {48.48, -2.2011, "Custom"},      {0.0, 0.0, "Custom"},        {-34.55, -138.36, "Adelaide"},
        {-41.17, -174.47, "Wellington"}, {52.22, -4.53, "Amsterdam"}, {10.0, 10.0, "Custom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(location_weather_toolbox::city_name_at(c.latitude, c.longitude), c.expected)
            << c.latitude << ", " << c.longitude;
}

TEST(MonthName, NamesAndUnknown) {
    EXPECT_EQ(location_weather_toolbox::month_name(1), "January");
    EXPECT_EQ(location_weather_toolbox::month_name(6), "June");
    EXPECT_EQ(location_weather_toolbox::month_name(12), "December");
    for (int bad : {0, 13, -1}) EXPECT_EQ(location_weather_toolbox::month_name(bad), "Unknown");
}

TEST(LocationStruct, TravelsAsVariant) {
    const int id = location_struct::meta_type_id();
    EXPECT_EQ(id, location_struct::meta_type_id());
    // Finding the type by name works only once it is registered, so meta_type_id() is called
    // first.
    EXPECT_EQ(QMetaType::fromName("location_struct").id(), id);
    const QVariant v = QVariant::fromValue(location_struct{"Oslo", 59.57f, -10.42f, 1});
    EXPECT_EQ(v.value<location_struct>().name, "Oslo");
}

}  // namespace
