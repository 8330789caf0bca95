#include "info_widget.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "location_struct.h"
#include "report_fragments.h"
#include "sky_types.h"
#include "zone_info.h"

namespace render_output {

InfoWidget::InfoWidget(QWidget* parent) : QWidget(parent), text_(new QTextEdit(this)) {
    text_->setFrameShape(QFrame::Box);
    text_->setReadOnly(true);
    text_->setAcceptRichText(true);
    text_->setText(tr("Information"));
    text_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
}

QSize InfoWidget::sizeHint() const {
    return {300, 130};
}

QString InfoWidget::rowValue(int key) const {
    const auto it = rows_.find(key);
    return it == rows_.end() ? QString() : it->second.second;
}

void InfoWidget::setRow(int key, const QString& caption, const QString& value) {
    rows_[key] = {caption, value};
    rebuild();
}

void InfoWidget::rebuild() {
    QStringList rows;
    for (const auto& [key, row] : rows_)
        // Values come partly from weather files: shown as text, never read as markup.
        rows << QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(row.first, row.second.toHtmlEscaped());
    text_->setText(QStringLiteral("<table>%1</table>").arg(rows.join(QLatin1Char(' '))));
}

void InfoWidget::setWeather(const QString& first, const QString& second) {
    weatherSite_ = first;
    setRow(0, tr("Weather"), QStringLiteral("%1, %2").arg(first, second));
}

void InfoWidget::setWeatherSite(float latitude, float longitude) {
    weatherSitePlaced_ = true;
    weatherLatitude_ = latitude;
    weatherLongitude_ = longitude;
}

void InfoWidget::nameWeatherSite(const QString& city, float latitude, float longitude) {
    weatherSite_ = city;
    setWeatherSite(latitude, longitude);
}

void InfoWidget::setLocation(float latitude, float longitude) {
    QString city = location_struct::city_name_at(latitude, longitude);
    // A site taken from a weather file is that file's place, not a custom one; a place of the
    // user's far from where the file was recorded keeps its own name.
    const bool atWeatherSite = !weatherSitePlaced_ || (std::fabs(latitude - weatherLatitude_) < 0.1f &&
                                                       std::fabs(longitude - weatherLongitude_) < 0.1f);
    if (city == location_struct::city_name_at(1000.0, 1000.0) && !weatherSite_.isEmpty() && atWeatherSite)
        city = weatherSite_;
    const QString value = QStringLiteral("%1, %2 %3 %4, %5 %6 %7")
                              .arg(city, tr("lat"), locale().toString(std::fabs(latitude), 'f', 1),
                                   latitude < 0.0f ? QStringLiteral("S") : QStringLiteral("N"), tr("long"),
                                   locale().toString(std::fabs(longitude), 'f', 1),
                                   longitude < 0.0f ? QStringLiteral("E") : QStringLiteral("W"));
    setRow(1, tr("Location"), value);
}

void InfoWidget::setTime(int month, int hour, int minute) {
    const QString value = QStringLiteral("%1 %2 %3:%4")
                              .arg(location_struct::month_name(month), tr("at"))
                              .arg(hour, 2, 10, QLatin1Char('0'))
                              .arg(minute, 2, 10, QLatin1Char('0'));
    setRow(2, tr("Time"), value);
}

void InfoWidget::setOrientation(int degrees) {
    setRow(3, tr("Orientation"), QStringLiteral("%1 CW").arg(locale().toString(degrees)));
}

void InfoWidget::setSkyCondition(unsigned skyType, bool numbered) {
    QString value;
    if (const sky_types::group_descriptor* group = sky_types::group_of(int(skyType))) {
        if (numbered)
            value = tr(group->numbered_name) + QStringLiteral(" (%1)").arg(skyType);
        else
            value = tr(group->plain_name);
    }
    setRow(4, tr("Sky condition"), value);
}

void InfoWidget::setExternalIlluminance(float illuminance) {
    setRow(5, tr("Ext. illuminance"), QStringLiteral("%1 lux").arg(locale().toString(illuminance, 'f', 1)));
}

QPoint floatingBoxPosition(const QPoint& cursor, const QSize& box, const QRect& area) {
    constexpr int offset = 20;
    // One axis: after the cursor, else before it, else as far in as the area allows.
    const auto place = [](int at, int size, int low, int high) {
        if (at + offset + size <= high) return at + offset;
        if (at - offset - size >= low) return at - offset - size;
        return std::max(low, high - size);
    };
    return {place(cursor.x(), box.width(), area.left(), area.right() + 1),
            place(cursor.y(), box.height(), area.top(), area.bottom() + 1)};
}

FloatingInfoWidget::FloatingInfoWidget(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), text_(new QTextEdit(this)) {
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
}

QSize FloatingInfoWidget::sizeHint() const {
    return {230, 220};
}

QString FloatingInfoWidget::statisticsTable(const value_statistics& statistics) const {
    if (statistics.is_empty()) return {};
    const QLocale loc = locale();
    const auto number = [&](float v) { return loc.toString(double(v), 'f', 2); };
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Mean"), number(100.0f * statistics.mean())},
        {QStringLiteral("Median"), number(100.0f * statistics.median())},
        {QStringLiteral("Minimum"), number(100.0f * statistics.minimum())},
        {QStringLiteral("Maximum"), number(100.0f * statistics.maximum())},
        {QStringLiteral("Uniformity 1"), number(statistics.uniformity1()) + QStringLiteral(" (min/mean)")},
        {QStringLiteral("Uniformity 2"), number(statistics.uniformity2()) + QStringLiteral(" (min/max)")},
        {QStringLiteral(" 5<sup>th</sup> PCTL"), number(100.0f * statistics.percentile(0))},
        {QStringLiteral("95<sup>th</sup> PCTL"), number(100.0f * statistics.percentile(18))},
    };
    QString table = QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>");
    for (const auto& [caption, value] : rows)
        table += QStringLiteral("<tr><td class='hdr'>%1</td><td>%2</td></tr>").arg(caption, value);
    return table + QStringLiteral("</table>");
}

void FloatingInfoWidget::showMeasurement(const value_statistics& statistics) {
    const QString title = QStringLiteral("<b>%1</b>").arg(dovuvuda_metric::metricSymbol(statistics.metric()));
    text_->setHtml(info_page_frame.arg(title, statisticsTable(statistics)));
}

void FloatingInfoWidget::showZone(const ZoneInfo& zone) {
    const QString title =
        QStringLiteral("<b>%1 (%2)</b>")
            .arg(zone.name.toHtmlEscaped(), dovuvuda_metric::metricSymbol(zone.statistics.metric()));
    text_->setHtml(info_page_frame.arg(title, statisticsTable(zone.statistics)));
}

}  // namespace render_output
