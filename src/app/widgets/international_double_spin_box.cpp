/*
 * Turns typed text into a double with either decimal separator and decides which texts may be
 * entered. Both validate and valueFromText strip the prefix and suffix through number_part, so
 * they judge the same characters. The text is converted for the range check only after it has
 * matched the pattern.
 */
#include "international_double_spin_box.h"

#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// At least one digit has to come first, then at most one separator and further digits: "12,"
// matches, while ".5" and "-1" do not. The validator matches the whole text, not a part of it.
const QRegularExpression& number_pattern() {
    static const QRegularExpression pattern(QStringLiteral("\\d{1,}(?:[,.]?)\\d*"));
    return pattern;
}

}  // namespace

InternationalDoubleSpinBox::InternationalDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QString InternationalDoubleSpinBox::number_part(const QString& text) const {
    QString number = text;
    if (!prefix().isEmpty() && number.startsWith(prefix())) number.remove(0, prefix().size());
    if (!suffix().isEmpty() && number.endsWith(suffix())) number.chop(suffix().size());
    return number.trimmed();
}

QValidator::State InternationalDoubleSpinBox::validate(QString& input, int& /*pos*/) const {
    QString number = number_part(input);
    // Intermediate lets the user empty the field before typing a new number.
    if (number.isEmpty()) return QValidator::Intermediate;
    int number_pos = 0;
    const QRegularExpressionValidator validator(number_pattern());
    const QValidator::State state = validator.validate(number, number_pos);
    if (state != QValidator::Acceptable) return state;
    // A well-formed number outside the range is not yet a value the box can take.
    const double value = valueFromText(input);
    // Intermediate keeps typing possible: with a minimum of 10, the "1" on the way to "15" must
    // not be refused.
    return value < minimum() || value > maximum() ? QValidator::Intermediate : QValidator::Acceptable;
}

double InternationalDoubleSpinBox::valueFromText(const QString& text) const {
    QString number = number_part(text);
    // The C locale has the point as its decimal separator, so "2,5" becomes "2.5" before the
    // conversion.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return QLocale::c().toDouble(number);
}

DoubleSpinBox::DoubleSpinBox(QWidget* parent) : InternationalDoubleSpinBox(parent) {
    setFixedWidth(120);
    // With tracking off, valueChanged is not emitted for each key typed.
    setKeyboardTracking(false);
}

void DoubleSpinBox::keyReleaseEvent(QKeyEvent* /*event*/) {
    // The length stands for one digit, the separator and the decimals: with 2 decimals, "1.25" has
    // 4 characters and is committed on the key release.
    if (text().size() == decimals() + 2 && hasAcceptableInput()) interpretText();
}
