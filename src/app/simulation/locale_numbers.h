#pragma once
// Numbers typed by users or read from settings, with either decimal separator.

#include <QString>

// The text with every "." and "," replaced by the decimal point of the default locale.
QString normalize_decimal_separators(const QString& text);

// Parse in the default locale (after normalising the separators), then, failing that, the
// unchanged text in the C locale.
double parse_locale_double(const QString& text, bool* ok);
float parse_locale_float(const QString& text, bool* ok);
// The same without normalising: "1,000" is never read as one.
int parse_locale_int(const QString& text, bool* ok);
