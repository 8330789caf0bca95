/*
 * Formats report numbers and puts them into templates through html_template::insertBytes.
 */
#include "report_numbers.h"

#include "html_template.h"

QByteArray report_number_bytes(double value, char format, int precision) {
    // Replacing the part "inf" also turns "-inf" into "-Infinity"; finite numbers do not contain
    // it.
    return QByteArray::number(value, format, precision).replace("inf", "Infinity");
}

// For example, 3.14159 is filled in as 3.14.
QByteArray& json_number_bytes(QByteArray& templ, const QString& key, float value) {
    return json_number_float(templ, key, value, 'f', 2);
}

QByteArray& json_number_float(QByteArray& templ, const QString& key, float value, char format,
                              int precision) {
    return html_template::insertBytes(templ, key, report_number_bytes(value, format, precision));
}

QByteArray& json_number_double(QByteArray& templ, const QString& key, double value, char format,
                               int precision) {
    return html_template::insertBytes(templ, key, report_number_bytes(value, format, precision));
}

// For example, 1234567 becomes 1.23457e+06.
QString sensor_report_number_text(float value) {
    return QString::number(value, 'g', 6);
}
