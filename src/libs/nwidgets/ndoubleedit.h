#pragma once

#include <Quantity.h>

#include <QColor>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPointer>
#include <QSlider>

#include "nwidgets_export.h"

class NUnitManager;

// A button-less spin box bound to a float of its owner: it shows as many decimals as matter,
// strips trailing zeros and can show the value in the display unit of a unit manager.
// The wheel changes it only while Ctrl is held.
class NWIDGETS_EXPORT NDoubleEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    NDoubleEdit(QWidget* parent, double minimum, double maximum, float* value);
    NDoubleEdit();

    // Shared by every editor: the system locale taken when the library was loaded.
    static QLocale locale;

    float getValue() const { return *m_value; }
    void setRange(double minimum, double maximum);
    void setDecimals(int n);
    int displayDecimals() const { return m_displayDecimals; }
    int ownerDecimals() const { return m_decimals; }
    void setDecimalsIsAbsolute(bool absolute) { m_decimalsIsAbsolute = absolute; }
    void setStripTailingZeros(bool strip) { m_stripTailingZeros = strip; }
    bool stripTailingZeros() const { return m_stripTailingZeros; }
    Quantity quantity() const { return m_quantity; }
    void setQuantity(Quantity quantity);
    void setUnit(const NUnitManager* manager);
    void setDegreeSuffix();

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;

signals:
    void valueUpdated();
    void signalFocusOut();

public slots:
    // Shows the bound value again without announcing it.
    void updateValue();
    void resetValue();

protected slots:
    void valueChangedSlot(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void displayUnitChanged();

private:
    QString stripEndingZeros(const QString& text) const;

    Quantity m_quantity = Quantity::Numeric;
    QPointer<const NUnitManager> m_unitManager;
    bool m_decimalsIsAbsolute = true;
    bool m_stripTailingZeros = true;
    float m_initialValue = 0.0f;
    mutable int m_displayDecimals = 3;
    mutable int m_decimals = 3;
    float* m_value = nullptr;
    float m_ownValue = 0.0f;
};

// A free-standing double spin box that strips trailing zeros and can be barred from zero.
class NWIDGETS_EXPORT NDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit NDoubleSpinBox(QWidget* parent = nullptr);

    static QLocale locale;

    void setCanBeZero(bool canBeZero) { m_canBeZero = canBeZero; }
    bool canBeZero() const { return m_canBeZero; }
    void setDegreeSuffix();

    void stepBy(int steps) override;
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_canBeZero = true;
};

// A horizontal slider mapping 1001 positions onto a float range, bound to a float of its
// owner, with a two-coloured groove set by the style sheet.
class NWIDGETS_EXPORT NDoubleSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(QColor grooveColorBackground MEMBER m_grooveColorBackground)
    Q_PROPERTY(QColor grooveColorFill MEMBER m_grooveColorFill)
    Q_PROPERTY(QColor grooveColorBackgroundDisabled MEMBER m_grooveColorBackgroundDisabled)
    Q_PROPERTY(QColor grooveColorFillDisabled MEMBER m_grooveColorFillDisabled)

public:
    NDoubleSlider(QWidget* parent, double minVal, double maxVal, float* value);

    double minVal() const { return m_minVal; }
    double maxVal() const { return m_maxVal; }
    void setRange(double minVal, double maxVal);
    void setFloatValue(float value);
    bool fillFromCentre() const { return m_fillFromCentre; }
    float initialValue() const { return m_initialValue; }

signals:
    void valueUpdated();
    void scrolledToMinOrMax();
    void signalFocusOut();

public slots:
    void updateValue();
    void resetValue();

protected slots:
    void myValueChanged(int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    float* m_value;
    float m_initialValue;
    double m_minVal;
    double m_maxVal;
    QColor m_grooveColorBackground;
    QColor m_grooveColorFill;
    QColor m_grooveColorBackgroundDisabled;
    QColor m_grooveColorFillDisabled;
    bool m_fillFromCentre = false;
    QMetaObject::Connection m_connection;
};

namespace nwidgets {
// Paints the two-coloured groove line of the library's sliders.
void paintSliderGroove(QWidget* widget, QPainter& painter, int x0, int handle, const QColor& background,
                       const QColor& fill, bool fromCentre);
}  // namespace nwidgets
