/*
 * Drives the location and weather mode through its tool box and checks what reaches the document.
 * Choosing a city, typing coordinates, pressing on the plan and importing a weather file all write
 * to the same site record, and the tests compare that record with what the controls show. The
 * modified counter, reset before a step of interest, tells whether the step was reported as an
 * edit. The document keeps west longitudes positive and east ones negative, which several expected
 * values depend on.
 */
#include "location_weather_edit.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "location_weather_toolbox.h"
#include "mode_test_support.h"
#include "small_widgets.h"

namespace {

class LocationMode : public mode_fixture<location_weather_edit> {
protected:
    // Activates the mode and remembers it; the other helpers go through mode, so this has to run
    // first. Calling it again stands for the user coming back to the mode.
    location_weather_toolbox* open() {
        mode = activate(3);
        return mode->controller();
    }
    location_weather_toolbox* tools() { return mode->controller(); }
    // Counts the matches instead of looking for one, so that a repeated import leaving a duplicate
    // entry is noticed.
    int entries(const QString& text) const {
        int n = 0;
        for (int i = 0; i < mode->controller()->location_list()->count(); ++i)
            if (mode->controller()->location_list()->itemText(i) == text) ++n;
        return n;
    }
    bool coordinates_enabled() {
        return tools()->longitude_edit()->isEnabled() && tools()->latitude_edit()->isEnabled() &&
               tools()->longitude_postfix()->isEnabled() && tools()->latitude_postfix()->isEnabled();
    }
    // Not the negation of coordinates_enabled(): that would also hold if just one of the four
    // controls were disabled.
    bool coordinates_disabled() {
        return !tools()->longitude_edit()->isEnabled() && !tools()->latitude_edit()->isEnabled() &&
               !tools()->longitude_postfix()->isEnabled() && !tools()->latitude_postfix()->isEnabled();
    }
    void type_into(QLineEdit* edit, const QString& text) {
        // setText() does not emit editingFinished, so the signal is sent by hand, as if the user
        // had pressed Enter.
        edit->setText(text);
        emit edit->editingFinished();
    }
    void import(const QString& path) {
        // The path is queued before the click because the file prompt is answered during it. With
        // nothing queued the prompt counts as cancelled.
        prompts->files.push_back(path);
        tools()->import_button()->click();
    }
    // Mannheim's file with another time zone in its header.
    QString file_with_time_zone(const QString& zone) {
        QFile in(data_file("weather/mannheim.epw"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The neighbouring longitude and elevation are part of the search text, so that no other
        // 1.0 in the file is touched.
        bytes.replace("8.55000,1.0,96.0", "8.55000," + zone.toLatin1() + ",96.0");
        const QString path = temp.filePath("zone" + zone + ".epw");
        // Closed by its destructor on return, so the bytes are on disk before the caller imports
        // the path.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    location_weather_edit* mode = nullptr;
};

TEST_F(LocationMode, ActivationSetsStepAndHelpAndClearsSectionLines) {
    // With the outline and the roof done, opening the mode counts as having set the location. The
    // lock flag is there to show that the other steps survive.
    doc->set_step_flags(design_step::outline_closed | design_step::roof_made | design_step::model_locked);
    open();
    EXPECT_TRUE(doc->step_flags() & design_step::location_set);
    EXPECT_TRUE(doc->step_flags() & design_step::model_locked);
    EXPECT_EQ(doc->section_lines_shown, 0);
    EXPECT_TRUE(help.text().contains("Select the location and orientation"));
    EXPECT_EQ(container.title(), "Location and Weather");
    EXPECT_EQ(modified, 0);  // opening the tool box edits nothing
}

TEST_F(LocationMode, NoLocationStepBeforeTheRoof) {
    doc->set_step_flags(design_step::outline_closed);
    open();
    EXPECT_FALSE(doc->step_flags() & design_step::location_set);
}

TEST_F(LocationMode, OpensWithTheCityTheSiteLiesAt) {
    const location_struct& city = city_list.front();
    // Slightly off the city's latitude, as the match allows a small tolerance; an exact comparison
    // would fall back to Custom.
    doc->location.latitude = city.latitude + 0.0005f;
    doc->location.longitude = city.longitude;
    open();
    EXPECT_EQ(tools()->location_list()->currentText(), city.name);
    EXPECT_TRUE(coordinates_disabled());
}

TEST_F(LocationMode, OpensAtTheOriginOrElsewhereAsCustom) {
    // The origin stands for a site not yet chosen, the other pair for a place that matches no
    // listed city.
    for (const auto& [lat, lon] : {std::pair{0.0f, 0.0f}, std::pair{-33.3f, -101.25f}}) {
        doc->location.latitude = lat;
        doc->location.longitude = lon;
        open();
        EXPECT_EQ(tools()->location_list()->currentText(), "Custom");
        EXPECT_TRUE(coordinates_enabled());
        EXPECT_FLOAT_EQ(doc->location.latitude, lat);  // unchanged
        EXPECT_FLOAT_EQ(doc->location.longitude, lon);
        EXPECT_EQ(tools()->latitude_postfix()->currentText(), lat < 0 ? "S" : "N");
        // Negative longitude is east here: -101.25 shows as 101.250 with the postfix E.
        EXPECT_EQ(tools()->longitude_postfix()->currentText(), lon < 0 ? "E" : "W");
        EXPECT_EQ(tools()->longitude_edit()->text(), tools()->locale().toString(std::fabs(lon), 'f', 3));
    }
}

TEST_F(LocationMode, ChoosingCityCopiesItAndCustomGoesToOrigin) {
    open();
    const int pick = 3;
    // The list and city_list share their order, so one index serves both.
    const location_struct city = city_list.at(pick);
    tools()->location_list()->setCurrentIndex(pick);
    EXPECT_FLOAT_EQ(doc->location.latitude, city.latitude);
    EXPECT_FLOAT_EQ(doc->location.longitude, city.longitude);
    EXPECT_EQ(doc->location.site_flag, city.flag);
    EXPECT_TRUE(coordinates_disabled());
    EXPECT_GT(modified, 0);

    tools()->location_list()->setCurrentIndex(tools()->location_list()->findText("Custom"));
    EXPECT_EQ(doc->location.site_flag, 1);
    EXPECT_FLOAT_EQ(doc->location.latitude, 0.0f);
    EXPECT_FLOAT_EQ(doc->location.longitude, 0.0f);
    EXPECT_TRUE(coordinates_enabled());
}

TEST_F(LocationMode, TypedCoordinatesAreClampedAndFollowThePostfix) {
    open();
    tools()->location_list()->setCurrentIndex(tools()->location_list()->findText("Custom"));
    const QLocale loc = tools()->locale();
    modified = 0;
    // Longitude stops at 180, and the box is rewritten with the clamped value in the locale's
    // format.
    type_into(tools()->longitude_edit(), "200");
    EXPECT_FLOAT_EQ(doc->location.longitude, 180.0f);
    EXPECT_EQ(tools()->longitude_edit()->text(), loc.toString(180.0, 'f', 3));
    EXPECT_GT(modified, 0);

    // The postfix decides the stored sign, not the typed one: with N chosen, -10 is stored as 10
    // while the box keeps showing -10.
    type_into(tools()->latitude_edit(), "-10");
    EXPECT_FLOAT_EQ(doc->location.latitude, 10.0f);
    EXPECT_EQ(tools()->latitude_edit()->text(), loc.toString(-10.0, 'f', 3));

    type_into(tools()->latitude_edit(), "north");  // no number counts as 0
    EXPECT_FLOAT_EQ(doc->location.latitude, 0.0f);

    tools()->longitude_postfix()->setCurrentText("E");
    // Size and sign are handled apart: -500 is limited to 180, and E then makes it -180.
    type_into(tools()->longitude_edit(), "-500");
    EXPECT_FLOAT_EQ(doc->location.longitude, -180.0f);
}

TEST_F(LocationMode, PostfixSwitchNegatesOnlyTheStoredValue) {
    open();
    tools()->location_list()->setCurrentIndex(tools()->location_list()->findText("Custom"));
    type_into(tools()->latitude_edit(), "45.5");
    const QString shown = tools()->latitude_edit()->text();
    modified = 0;
    tools()->latitude_postfix()->setCurrentText("S");
    EXPECT_FLOAT_EQ(doc->location.latitude, -45.5f);
    EXPECT_EQ(tools()->latitude_edit()->text(), shown);
    tools()->latitude_postfix()->setCurrentText("N");
    EXPECT_FLOAT_EQ(doc->location.latitude, 45.5f);
    tools()->longitude_postfix()->setCurrentText("E");
    // The longitude is still 0 after choosing Custom, so its sign cannot show; at least it must
    // not turn positive.
    EXPECT_LE(doc->location.longitude, 0.0f);
    // One report for each of the three postfix changes since the reset.
    EXPECT_GE(modified, 3);
}

TEST_F(LocationMode, PlanPressTurnsNorthTowardsThePointer) {
    doc->x_offset = 4.0f;
    doc->y_offset = -2.0f;
    open();
    // North turns about a point 10 right of and 8 above the plan's offsets. The offsets are not
    // zero, so leaving them out would give wrong angles.
    const float cx = 4.0f + 10.0f, cy = -2.0f + 8.0f;
    struct press_case {
        float dx, dy, north;
    };
    // The angle runs clockwise from straight up and the distance does not matter: 3 to the right
    // gives 90, 5 to the left gives 270.
    for (const press_case c : {press_case{3.0f, 0.0f, 90.0f}, press_case{0.0f, 2.0f, 0.0f},
                               press_case{-5.0f, 0.0f, 270.0f}, press_case{0.0f, -1.0f, 180.0f}}) {
        modified = 0;
        press(cx + c.dx, cy + c.dy);
        release(cx + c.dx, cy + c.dy);
        EXPECT_FLOAT_EQ(doc->location.north_angle, c.north);
        EXPECT_EQ(tools()->orientation_box()->value(), int(c.north));
        EXPECT_GT(modified, 0);
    }
    // Held moves turn it further; moves without the button do nothing.
    drag(cx + 1.0f, cy + 1.0f);
    EXPECT_FLOAT_EQ(doc->location.north_angle, 45.0f);
    // This position would give 270 if a move without the button counted.
    hover(cx - 1.0f, cy);
    EXPECT_FLOAT_EQ(doc->location.north_angle, 45.0f);
}

TEST_F(LocationMode, OrientationBoxWraps) {
    open();
    // The box takes values one step past either end, so stepping down from 0 arrives at 359 and
    // stepping up from 359 at 0.
    for (const auto& [typed, stored] : {std::pair{-1, 359}, std::pair{360, 0}, std::pair{120, 120}}) {
        tools()->orientation_box()->setValue(typed);
        EXPECT_EQ(tools()->orientation_box()->value(), stored);
        EXPECT_FLOAT_EQ(doc->location.north_angle, float(stored));
    }
}

TEST_F(LocationMode, ImportedWeatherLocksTheSiteAndClearGoesBackToCustom) {
    open();
    const QString path = data_file("weather/mannheim.epw");
    modified = 0;
    import(path);
    EXPECT_EQ(prompts->file_captions.value(0), "Import weather data");
    EXPECT_EQ(entries("EPW"), 1);
    EXPECT_EQ(tools()->location_list()->currentText(), "EPW");
    EXPECT_FALSE(tools()->location_list()->isEnabled());
    EXPECT_TRUE(coordinates_disabled());
    EXPECT_NEAR(doc->location.latitude, 49.52f, 1e-4);
    // The file gives 8.55 degrees east, which is stored as negative.
    EXPECT_NEAR(doc->location.longitude, -8.55f, 1e-4);
    EXPECT_EQ(doc->location.site_flag, 0);
    EXPECT_EQ(tools()->location_label()->text(), "Location: Mannheim, BW, DEU");
    EXPECT_EQ(tools()->time_zone_label()->text(), "Time Zone: UTC +1");
    EXPECT_FALSE(tools()->clear_button()->isHidden());
    EXPECT_GT(modified, 0);

    import(path);
    // A second import reuses the EPW entry.
    EXPECT_EQ(entries("EPW"), 1);

    // A new activation finds the weather again.
    open();
    EXPECT_EQ(entries("EPW"), 1);
    EXPECT_EQ(tools()->location_list()->currentText(), "EPW");

    modified = 0;
    // Clearing undoes the lock as well as the data: the list and the coordinates can be edited
    // again, and the site returns to the origin.
    tools()->clear_button()->click();
    EXPECT_FALSE(doc->weather_record.has_weather_file());
    EXPECT_EQ(entries("EPW"), 0);
    EXPECT_EQ(tools()->location_list()->currentText(), "Custom");
    EXPECT_TRUE(tools()->location_list()->isEnabled());
    EXPECT_TRUE(coordinates_enabled());
    EXPECT_FLOAT_EQ(doc->location.latitude, 0.0f);
    EXPECT_FLOAT_EQ(doc->location.longitude, 0.0f);
    EXPECT_TRUE(tools()->clear_button()->isHidden());
    EXPECT_TRUE(tools()->location_label()->isHidden());
    EXPECT_GT(modified, 0);
}

TEST_F(LocationMode, CancelledOrBadImportKeepsTheSite) {
    open();
    const float lat = doc->location.latitude, lon = doc->location.longitude;
    tools()->import_button()->click();  // cancelled
    const QString bad = temp.filePath("bad.epw");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a weather file\n");
    // Closed first, so that the import finds the text on disk and rejects it for its content.
    f.close();
    import(bad);
    EXPECT_FALSE(doc->weather_record.has_weather_file());
    EXPECT_EQ(entries("EPW"), 0);
    EXPECT_FLOAT_EQ(doc->location.latitude, lat);
    EXPECT_FLOAT_EQ(doc->location.longitude, lon);
}

TEST_F(LocationMode, TimeZoneSignAndNumber) {
    open();
    // A plus is shown for zones above zero, so 0.0 reads -0. Whole hours lose their decimals,
    // while 5.5 keeps its half hour.
    for (const auto& [zone, shown] :
         {std::pair{QString("0.0"), QString("UTC -0")}, std::pair{QString("5.5"), QString("UTC +5.5")},
          std::pair{QString("-5.0"), QString("UTC -5")}}) {
        import(file_with_time_zone(zone));
        EXPECT_EQ(tools()->time_zone_label()->text(), "Time Zone: " + shown) << zone.toStdString();
    }
}

}  // namespace
