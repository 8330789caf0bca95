/*
 * Reads a number in the default locale first and in the C locale only if that fails, with one
 * shared template behind the three parsers.
 */
#include "locale_numbers.h"

#include <QLocale>

namespace {

const QLocale& neutral_locale() {
    static const QLocale c = QLocale::c();
    return c;
}

template <class T, class Parse>
T parse_twice(const QString& first_text, const QString& text, bool* ok, Parse parse) {
    // A local flag, since the caller's ok may be null and the first result still decides whether
    // to go on.
    bool first_ok = false;
    const T first = parse(QLocale(), first_text, &first_ok);
    if (first_ok) {
        if (ok) *ok = true;
        return first;
    }
    return parse(neutral_locale(), text, ok);
}

}  // namespace

QString normalize_decimal_separators(const QString& text) {
    const QString point = QLocale().decimalPoint();
    QString out = text;
    // Both replacements are needed where the decimal point is neither character; with "," as the
    // point, "1.5" becomes "1,5" here and the second changes nothing.
    out.replace(QLatin1Char('.'), point);
    out.replace(QLatin1Char(','), point);
    return out;
}

double parse_locale_double(const QString& text, bool* ok) {
    return parse_twice<double>(normalize_decimal_separators(text), text, ok,
                               [](const QLocale& l, const QString& t, bool* k) { return l.toDouble(t, k); });
}

float parse_locale_float(const QString& text, bool* ok) {
    return parse_twice<float>(normalize_decimal_separators(text), text, ok,
                              [](const QLocale& l, const QString& t, bool* k) { return l.toFloat(t, k); });
}

int parse_locale_int(const QString& text, bool* ok) {
    return parse_twice<int>(text, text, ok,
                            [](const QLocale& l, const QString& t, bool* k) { return l.toInt(t, k); });
}
