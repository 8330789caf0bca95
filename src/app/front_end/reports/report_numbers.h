#pragma once
// Numbers of the HTML reports: formatted by Qt's number formatter, with infinities written as
// JavaScript reads them ("Infinity", "-Infinity"); a NaN stays as the formatter writes it.

#include <QByteArray>
#include <QString>

// The number text: QByteArray::number with the format and precision, "inf" made "Infinity".
QByteArray report_number_bytes(double value, char format, int precision);

// Fills the key's placeholders with the value in fixed notation with two decimals.
QByteArray& json_number_bytes(QByteArray& templ, const QString& key, float value);
QByteArray& json_number_float(QByteArray& templ, const QString& key, float value, char format, int precision);
QByteArray& json_number_double(QByteArray& templ, const QString& key, double value, char format,
                               int precision);

// The sensor-point report's default number text: six significant digits in general notation.
QString sensor_report_number_text(float value);
