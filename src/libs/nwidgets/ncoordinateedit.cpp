/*
 * Edits a latitude and longitude as one line of text in the system locale's number format. When
 * editing finishes, the validator's pattern checks the text and its captures supply the two
 * values; the text is then written anew from the stored values, so refused input falls back to the
 * last position. While the user types, a mismatch only tints the field.
 */
#include "ncoordinateedit.h"

#include <QLocale>
#include <algorithm>

const QString NCoordinateEdit::deg = QString(QChar(0x00B0));
// Escaped because it becomes part of a regular expression.
const QString NCoordinateEdit::negative = QRegularExpression::escape(QLocale::system().negativeSign());

namespace {

// Builds one half of the pattern with two captures, the number and the letter. With {1,2} and a
// decimal point it takes 48, 48. and 48.85 N, with or without the degree sign.
QString coordinatePart(const QString& integerDigits, const QString& letters) {
    const QString dp = QRegularExpression::escape(QLocale::system().decimalPoint());
    return QStringLiteral("(") + NCoordinateEdit::negative + QStringLiteral("?\\d") + integerDigits +
           QStringLiteral("(?:") + dp + QStringLiteral("\\d{0,8}|") + dp + QStringLiteral(")?)\\s*") +
           NCoordinateEdit::deg + QStringLiteral("?\\s*") + letters;
}

}  // namespace

NCoordinateValidator::NCoordinateValidator(QWidget* parent) : QValidator(parent) {
    const QString latitude = coordinatePart(QStringLiteral("{1,2}"), QStringLiteral("([Nn]|[Ss])?"));
    const QString longitude = coordinatePart(QStringLiteral("{1,3}"), QStringLiteral("([Ee]|[Ww])?"));
    // Anchored so that the whole text must match, not just a piece of it. Captures 1 and 2 belong
    // to the latitude, 3 and 4 to the longitude.
    m_pattern.setPattern(QRegularExpression::anchoredPattern(QStringLiteral("\\s*") + latitude +
                                                             QStringLiteral("\\s*,\\s*") + longitude +
                                                             QStringLiteral("\\s*")));
}

QValidator::State NCoordinateValidator::validate(QString& text, int&) const {
    // There is no intermediate state, so half-typed text counts as invalid.
    return m_pattern.match(text).hasMatch() ? Acceptable : Invalid;
}

bool NCoordinateValidator::extractCoordinates(const QString& text, float& latitude, float& longitude) const {
    const QRegularExpressionMatch match = m_pattern.match(text);
    const QStringList parts = match.capturedTexts();
    // A position needs both hemisphere letters.
    if (parts.size() < 5) return false;
    const QLocale locale = QLocale::system();
    bool ok = false;
    const float lat = locale.toFloat(parts.at(1), &ok);
    if (!ok) return false;
    const float lon = locale.toFloat(parts.at(3), &ok);
    if (!ok) return false;
    // The outputs are written only after both numbers have parsed, so a failure leaves the
    // caller's values alone. Clamping comes before the letter's sign: 200 W becomes 180, then
    // -180.
    latitude = std::clamp(lat, -90.0f, 90.0f);
    longitude = std::clamp(lon, -180.0f, 180.0f);
    if (parts.at(2).compare(QLatin1String("s"), Qt::CaseInsensitive) == 0) latitude = -latitude;
    if (parts.at(4).compare(QLatin1String("w"), Qt::CaseInsensitive) == 0) longitude = -longitude;
    return true;
}

NCoordinateEdit::NCoordinateEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight);
    // textEdited reports the user's typing only, so the setText in textFromValues does not come
    // back here.
    connect(this, &QLineEdit::textEdited, this, &NCoordinateEdit::onTextEdit);
    connect(this, &QLineEdit::editingFinished, this, &NCoordinateEdit::valueFromText);
}

NCoordinateEdit::~NCoordinateEdit() = default;

void NCoordinateEdit::coordinates(float& latitude, float& longitude) const {
    latitude = m_latitude;
    longitude = m_longitude;
}

void NCoordinateEdit::setCoordinates(float latitude, float longitude) {
    m_latitude = latitude;
    m_longitude = longitude;
    // Slots already get the new values from coordinates(), while text() still shows the old ones.
    emit valueUpdated();
    textFromValues();
}

void NCoordinateEdit::valueFromText() {
    QString current = text();
    int pos = 0;
    if (m_validator.validate(current, pos) == QValidator::Acceptable &&
        m_validator.extractCoordinates(current, m_latitude, m_longitude))
        emit valueUpdated();
    textFromValues();
}

void NCoordinateEdit::onTextEdit(QString s) {
    int pos = 0;
    setStyleSheet(m_validator.validate(s, pos) == QValidator::Invalid
                      ? QStringLiteral("QLineEdit {background: #f99;}")
                      : QString());
}

void NCoordinateEdit::textFromValues() {
    const QLocale locale = QLocale::system();
    // The letter carries the sign, so the numbers are absolute: -33.8688 and 151.209 give 33.8688°
    // S, 151.209° E. Zero counts as N and E.
    setText(QStringLiteral("%1%5 %2, %3%5 %4")
                .arg(locale.toString(std::abs(m_latitude), 'g', 6),
                     m_latitude >= 0 ? QStringLiteral("N") : QStringLiteral("S"),
                     locale.toString(std::abs(m_longitude), 'g', 6),
                     m_longitude >= 0 ? QStringLiteral("E") : QStringLiteral("W"), deg));
    // setText does not trigger onTextEdit, so the tint has to be removed here.
    setStyleSheet(QString());
}
