/*
 * Edits the site held in scene::location and shows the state of the weather record. Latitude is
 * stored positive to the north and longitude positive to the west, with the postfix lists carrying
 * the sign. Picking a city goes through set_location(), which updates controls and scene together,
 * while typed coordinates, postfixes and orientation are written to the scene by their own slots.
 * A weather file takes the site over: refresh_weather() selects an "EPW" entry in the city list
 * and locks the location controls until the file is cleared. build() has to run before the other
 * methods touch the controls.
 */
#include "location_weather_toolbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "geometry_utils.h"
#include "locale_numbers.h"
#include "location_struct.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "user_prompts.h"

namespace {

// The entry an imported weather file adds to the city list.
const QString weather_entry_name = QStringLiteral("EPW");

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// Has no parent yet; the row in build_layout() takes it over when it is added there.
QVBoxLayout* group_layout() {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QString custom_name() {
    return QObject::tr("Custom");
}

}  // namespace

location_weather_toolbox::location_weather_toolbox(location_weather_toolbox_mode* mode, scene* owner,
                                                   toolbox_widget* container)
    : QWidget(nullptr), m_mode(mode), m_scene(owner), m_container(container) {}

location_weather_toolbox::~location_weather_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

QString location_weather_toolbox::city_name_at(double latitude, double longitude) {
    return location_struct::city_name_at(latitude, longitude);
}

QString location_weather_toolbox::month_name(int month) {
    return location_struct::month_name(month);
}

// Fills the controls from the scene, then connects them. With the signals connected earlier,
// load_values() would change the site it is reading: adding "W" as the first postfix makes it
// current, and its slot would turn an eastern longitude into a western one.
void location_weather_toolbox::build() {
    if (m_container) m_container->set_title(tr("Location and Weather"));
    build_layout();
    // Each entry carries its whole record, so on_location_changed() needs no index into city_list
    // and treats the added weather entry like any city.
    for (const location_struct& city : city_list) m_locations->addItem(city.name, QVariant::fromValue(city));
    load_values();
    refresh_weather();

    // Connected last: setting the controls up is no edit of the user's.
    connect(m_locations, &QComboBox::currentIndexChanged, this,
            &location_weather_toolbox::on_location_changed);
    connect(m_longitude_postfix, &QComboBox::currentIndexChanged, this,
            &location_weather_toolbox::on_longitude_postfix_changed);
    connect(m_latitude_postfix, &QComboBox::currentIndexChanged, this,
            &location_weather_toolbox::on_latitude_postfix_changed);
    connect(m_orientation, &QSpinBox::valueChanged, this, &location_weather_toolbox::on_orientation_changed);
    connect(m_longitude, &QLineEdit::editingFinished, this,
            &location_weather_toolbox::update_longitude_latitude);
    connect(m_latitude, &QLineEdit::editingFinished, this,
            &location_weather_toolbox::update_longitude_latitude);
    connect(m_import, &QPushButton::clicked, this, &location_weather_toolbox::import_weather);
    connect(m_clear, &QPushButton::clicked, this, &location_weather_toolbox::clear_weather);
}

void location_weather_toolbox::build_layout() {
    m_locations = new QComboBox();
    m_locations->setFixedWidth(150);
    m_longitude = new QLineEdit();
    m_latitude = new QLineEdit();
    m_longitude_postfix = new QComboBox();
    m_latitude_postfix = new QComboBox();
    for (QLineEdit* edit : {m_longitude, m_latitude}) {
        edit->setFixedWidth(65);
        // The wide range lets a number such as 200 pass as acceptable input, so that
        // editingFinished is sent and update_longitude_latitude() can clamp it. The validator
        // belongs to its line edit.
        edit->setValidator(new QDoubleValidator(-1e10, 1e10, 3, edit));
    }
    for (QComboBox* list : {m_longitude_postfix, m_latitude_postfix}) list->setFixedWidth(50);

    auto* location = group_layout();
    location->addWidget(caption(tr("Location")));
    location->addWidget(m_locations);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("Longitude")), 0, 0, Qt::AlignLeft);
    grid->addWidget(m_longitude, 0, 1, Qt::AlignRight);
    grid->addWidget(m_longitude_postfix, 0, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(tr("Latitude")), 1, 0, Qt::AlignLeft);
    grid->addWidget(m_latitude, 1, 1, Qt::AlignRight);
    grid->addWidget(m_latitude_postfix, 1, 2, Qt::AlignRight);
    location->addLayout(grid);
    location->addStretch();

    m_orientation = new SpinBox();
    // One step beyond each end of the circle, so that stepping past 0 or 359 reaches
    // on_orientation_changed(), which wraps it.
    m_orientation->setRange(-1, 360);
    m_orientation->setFixedWidth(60);
    // Not connected yet, so a stored angle of 37.4 shows as 37 and stays 37.4 in the scene until
    // the box changes.
    m_orientation->setValue(round_to_int(m_scene->location.north_angle));
    auto* orientation = group_layout();
    orientation->addWidget(caption(tr("Orientation")));
    auto* degrees = new QHBoxLayout();
    degrees->addWidget(new QLabel(tr("Degrees:")));
    degrees->addWidget(m_orientation);
    orientation->addLayout(degrees);
    orientation->addStretch();

    m_import = new QPushButton(tr("Import EPW"));
    m_clear = new QPushButton(tr("Clear"));
    m_location_label = new QLabel();
    m_time_zone_label = new QLabel();
    auto* weather = group_layout();
    weather->addWidget(caption(tr("Weather")));
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_import);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    weather->addLayout(buttons);
    weather->addWidget(m_location_label);
    weather->addWidget(m_time_zone_label);
    weather->addStretch();

    auto* groups = new QWidget();
    auto* row = new QHBoxLayout(groups);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(location);
    row->addWidget(make_separator_line(false));
    row->addLayout(orientation);
    row->addWidget(make_separator_line(false));
    row->addLayout(weather);
    groups->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->addWidget(groups);
    layout->addStretch();
    if (m_container) m_container->set_content(m_content);
}

QString location_weather_toolbox::formatted(double value) const {
    return locale().toString(value, 'f', 3);
}

void location_weather_toolbox::set_coordinate_controls_enabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(m_longitude), static_cast<QWidget*>(m_latitude),
                       static_cast<QWidget*>(m_longitude_postfix), static_cast<QWidget*>(m_latitude_postfix)})
        w->setEnabled(enabled);
}

void location_weather_toolbox::load_values() {
    const location_settings& site = m_scene->location;
    m_longitude->setText(formatted(std::fabs(site.longitude)));
    m_latitude->setText(formatted(std::fabs(site.latitude)));
    m_longitude_postfix->addItems({tr("W"), tr("E")});
    m_latitude_postfix->addItems({tr("N"), tr("S")});

    const location_struct* found = nullptr;
    for (const location_struct& city : city_list) {
        if (std::fabs(city.latitude - site.latitude) < 0.001f &&
            std::fabs(city.longitude - site.longitude) < 0.001f) {
            found = &city;
            break;
        }
    }
    if (found)
        m_locations->setCurrentIndex(
            m_locations->findText(found->name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A site at 0, 0 counts as custom even if an entry matches it, so its coordinates stay open
    // for typing.
    const bool at_origin = std::fabs(site.latitude) < 0.001f && std::fabs(site.longitude) < 0.001f;
    if (!found || at_origin) {
        set_coordinate_controls_enabled(true);
        m_locations->setCurrentIndex(
            m_locations->findText(custom_name(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    } else {
        set_coordinate_controls_enabled(false);
    }
    m_latitude_postfix->setCurrentText(site.latitude < 0.0f ? tr("S") : tr("N"));
    m_longitude_postfix->setCurrentText(site.longitude < 0.0f ? tr("E") : tr("W"));
}

// Brings the weather labels and the city list in line with the weather record; called on build,
// after an import and after a clear.
void location_weather_toolbox::refresh_weather() {
    const weather& w = m_scene->weather_record;
    if (w.has_weather_file()) {
        const weather_data& d = w.data();
        m_clear->show();
        // The three names go in with a single arg() call, so a percent sign followed by a digit
        // inside a name is not taken for a place marker.
        m_location_label->setText(tr("Location: %1, %2, %3").arg(d.city, d.state_province_region, d.country));
        // Sign and magnitude are put in separately, and the 'g' format drops trailing zeros: 5.5
        // gives "UTC +5.5" and -3 gives "UTC -3".
        m_time_zone_label->setText(QStringLiteral("Time Zone: UTC %1%2")
                                       .arg(d.time_zone > 0.0f ? QStringLiteral("+") : QStringLiteral("-"))
                                       .arg(QString::number(std::fabs(double(d.time_zone)), 'g', 6)));
        m_location_label->show();
        m_time_zone_label->show();
        apply_weather_location();
        return;
    }
    m_clear->hide();
    m_location_label->hide();
    m_time_zone_label->hide();
    const int entry = m_locations->findText(weather_entry_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The entry exists only if a weather file was shown before, so a plain refresh leaves the
    // chosen city alone. The change of entry also runs on_location_changed(), which opens the
    // coordinate fields again.
    if (entry >= 0) {
        m_locations->setEnabled(true);
        // Falls back to the last entry, "Custom", which puts the site at 0, 0 for the user to edit.
        m_locations->removeItem(entry);
        m_locations->setCurrentIndex(m_locations->count() - 1);
    }
}

// Makes the weather file's place the site. EPW files count longitude positive to the east, so the
// sign is flipped: 24.9 in the file is stored as -24.9 and shown as 24.900 E.
void location_weather_toolbox::apply_weather_location() {
    const weather_data& d = m_scene->weather_record.data();
    const location_struct site{weather_entry_name, d.latitude, -d.longitude, 0};
    int entry = m_locations->findText(weather_entry_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry < 0) {
        m_locations->addItem(weather_entry_name, QVariant::fromValue(site));
        entry = m_locations->count() - 1;
    } else {
        // A further import reuses the entry, so the list never holds two of them.
        m_locations->setItemData(entry, QVariant::fromValue(site));
    }
    m_locations->setCurrentIndex(entry);
    m_locations->setEnabled(false);
    set_coordinate_controls_enabled(false);
    // Selecting the entry is not enough: during build() its signal is not connected, and on a
    // further import the entry is already current and sends none.
    set_location(d.latitude, -d.longitude);
}

// Writes one site to the fields, the postfixes and the scene, then repaints. It does not mark the
// scene as modified; that is left to the callers, so showing a stored weather file in build() does
// not count as an edit.
void location_weather_toolbox::set_location(float latitude, float longitude) {
    m_latitude->setText(formatted(std::fabs(latitude)));
    m_longitude->setText(formatted(std::fabs(longitude)));
    {
        // The postfixes follow the site here; their slots would only write it back.
        const QSignalBlocker quiet_latitude(m_latitude_postfix);
        const QSignalBlocker quiet_longitude(m_longitude_postfix);
        m_latitude_postfix->setCurrentText(latitude < 0.0f ? tr("S") : tr("N"));
        m_longitude_postfix->setCurrentText(longitude < 0.0f ? tr("E") : tr("W"));
    }
    m_scene->location.latitude = latitude;
    m_scene->location.longitude = longitude;
    if (m_mode) m_mode->repaint_views();
}

void location_weather_toolbox::on_location_changed(int index) {
    // The list reports -1 when no entry is current, and then there is no record to read.
    if (index < 0) return;
    const location_struct city = m_locations->itemData(index).value<location_struct>();
    if (city.name == custom_name()) {
        m_scene->location.site_flag = 1;
        set_coordinate_controls_enabled(true);
    } else {
        m_scene->location.site_flag = city.flag;
        set_coordinate_controls_enabled(false);
    }
    set_location(city.latitude, city.longitude);
    m_scene->mark_modified();
}

// Serves both lists, as the letter itself tells which coordinate is meant. The sign is set on the
// magnitude instead of being flipped, so applying the same letter twice changes nothing: "E" turns
// 24.9 into -24.9 and leaves -24.9 as it is.
void location_weather_toolbox::apply_postfix(QComboBox* list) {
    location_settings& site = m_scene->location;
    const QString text = list->currentText();
    if (text == tr("S"))
        site.latitude = -std::fabs(site.latitude);
    else if (text == tr("N"))
        site.latitude = std::fabs(site.latitude);
    else if (text == tr("E"))
        site.longitude = -std::fabs(site.longitude);
    else if (text == tr("W"))
        site.longitude = std::fabs(site.longitude);
    m_scene->mark_modified();
    if (m_mode) m_mode->repaint_views();
}

void location_weather_toolbox::on_longitude_postfix_changed() {
    apply_postfix(m_longitude_postfix);
}

void location_weather_toolbox::on_latitude_postfix_changed() {
    apply_postfix(m_latitude_postfix);
}

// Wraps the two extra values of the box, -1 to 359 and 360 to 0. Writing the wrapped value back
// runs the slot a second time, nested, with a value already in range, so it goes no deeper; both
// runs store the same angle.
void location_weather_toolbox::on_orientation_changed(int degrees) {
    if (degrees < 0)
        degrees += 360;
    else if (degrees >= 360)
        degrees -= 360;
    if (m_orientation->value() != degrees) m_orientation->setValue(degrees);  // runs this slot again
    m_scene->location.north_angle = static_cast<float>(degrees);
    m_scene->mark_modified();
    if (m_mode) m_mode->repaint_views();
}

// Serves both line edits and tells them apart by sender(), so a direct call, which has no sender,
// does nothing.
void location_weather_toolbox::update_longitude_latitude() {
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (edit != m_longitude && edit != m_latitude) return;
    bool ok = false;
    float value = parse_locale_float(edit->text(), &ok);
    // Unreadable text counts as 0. The finite test has to come before the clamp, since clamping
    // passes NaN through and would turn an infinity into a limit.
    if (!ok || !std::isfinite(value)) value = 0.0f;
    location_settings& site = m_scene->location;
    if (edit == m_longitude) {
        value = std::clamp(value, -180.0f, 180.0f);
        m_longitude->setText(formatted(value));
        // The postfix alone decides the sign: 200 typed with "E" is clamped to 180 and stored as
        // -180.
        site.longitude = m_longitude_postfix->currentText() == tr("E") ? -std::fabs(value) : std::fabs(value);
    } else {
        value = std::clamp(value, -90.0f, 90.0f);
        m_latitude->setText(formatted(value));
        site.latitude = m_latitude_postfix->currentText() == tr("S") ? -std::fabs(value) : std::fabs(value);
    }
    m_scene->mark_modified();
    if (m_mode) m_mode->repaint_views();
}

// An empty path means the file prompt was cancelled, and nothing changes. After an attempted
// import the controls are refreshed from the record whether or not it succeeded, but only a
// success marks the scene as modified.
void location_weather_toolbox::import_weather() {
    const QString path = user_prompts::current().open_file_name(
        this, tr("Import weather data"), m_scene->dialog_folder(), tr("EnergyPlus (*.epw)"));
    if (path.isEmpty()) return;
    if (m_scene->weather_record.import_epw(path, this)) m_scene->mark_modified();
    refresh_weather();
}

// The record is reset first because refresh_weather() reads it to decide whether to drop the "EPW"
// entry. If there was one, the site falls back to "Custom" and the file's coordinates are not
// kept.
void location_weather_toolbox::clear_weather() {
    m_scene->weather_record.reset();
    m_scene->mark_modified();
    refresh_weather();
}
