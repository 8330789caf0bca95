/*
 * Builds an HTML report of a project's name, file, model kind, dimensions and site, and shows it
 * in a modal dialog. The constructor checks the stored coordinates and passes them to the static
 * report function only when they are usable, so the text is made once and does not follow later
 * changes to the project.
 */
#include "project_properties_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cmath>

#include "location_weather_toolbox.h"
#include "main_tool_bar.h"
#include "scene.h"

namespace {

QString row(const QString& name, const QString& value) {
    // Both texts are escaped, so a project name such as A<B shows literally. The two-argument form
    // of arg fills both places in one pass, which keeps a %2 inside a name from being replaced.
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
        .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
}

QString metres(double value) {
    return QStringLiteral("%1 m").arg(value, 0, 'f', 2);
}

}  // namespace

QString project_properties_dialog::report(const scene& project, std::optional<site> location) {
    QString html = QStringLiteral("<h3>%1</h3><table cellspacing=\"4\">")
                       .arg(QObject::tr("Project properties").toHtmlEscaped());
    html += row(QObject::tr("Project"), project.project_name());
    html += row(QObject::tr("File"), QDir::toNativeSeparators(project.project_path));
    const bool imported = project.imported_flag != 0;
    html += row(QObject::tr("Model"), imported ? QObject::tr("Imported model") : QObject::tr("Drawn house"));
    html += row(QObject::tr("Edit mode"),
                MainToolBar::text_of(static_cast<MainToolBar::Tab>(project.edit_mode_number)));
    // Wall dimensions come from the drawn building, so an imported model gets no rows for them.
    if (!imported) {
        html += row(QObject::tr("Wall height"), metres(project.building.wall_height));
        html += row(QObject::tr("Wall thickness"), metres(project.building.wall_thickness));
    }
    html += row(QObject::tr("Grid spacing"), metres(project.plan.grid_step));
    if (location) {
        html += row(QObject::tr("Site"),
                    location_weather_toolbox::city_name_at(location->latitude, location->longitude));
        html += row(QObject::tr("Latitude"), QString::number(location->latitude, 'f', 4));
        html += row(QObject::tr("Longitude"), QString::number(location->longitude, 'f', 4));
    } else {
        html += row(QObject::tr("Site"), QObject::tr("Not set"));
    }
    html += QStringLiteral("</table>");
    return html;
}

project_properties_dialog::project_properties_dialog(scene* project, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Project properties"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    // With a null project the dialog still opens, with an empty browser.
    if (project) {
        std::optional<site> location;
        const float lat = project->location.latitude, lon = project->location.longitude;
        // The site counts as set only for finite values within 90 degrees of latitude and 180 of
        // longitude, limits included. A site at 0, 0 therefore passes, while NaN leads to "Not
        // set".
        if (std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f)
            location = site{lat, lon};
        m_browser->setHtml(report(*project, location));
    }
    layout->addWidget(m_browser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 360);
}
