#pragma once

#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

#include "nwidgets_export.h"

// The pattern of a geographic position such as "55.6761° N, 12.5683° E" in the system
// locale's decimal point and minus sign, and the reading of such a text.
class NWIDGETS_EXPORT NCoordinateValidator : public QValidator {
    Q_OBJECT

public:
    explicit NCoordinateValidator(QWidget* parent = nullptr);

    // Acceptable or Invalid, never Intermediate.
    State validate(QString& text, int& pos) const override;
    bool extractCoordinates(const QString& text, float& latitude, float& longitude) const;

private:
    QRegularExpression m_pattern;
};

// A one-line field for a latitude and a longitude. A text that is not a position turns the
// field red while typing and is replaced by the last valid position when editing ends.
class NWIDGETS_EXPORT NCoordinateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit NCoordinateEdit(QWidget* parent = nullptr);
    ~NCoordinateEdit() override;

    // The degree sign, and the system locale's minus sign escaped for a regular expression.
    static const QString deg;
    static const QString negative;

    void coordinates(float& latitude, float& longitude) const;
    void setCoordinates(float latitude, float longitude);

signals:
    void valueUpdated();

protected slots:
    void valueFromText();
    void onTextEdit(QString s);
    void textFromValues();

private:
    float m_latitude = 0.0f;
    float m_longitude = 0.0f;
    NCoordinateValidator m_validator;
};
