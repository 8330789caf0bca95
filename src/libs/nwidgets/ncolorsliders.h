#pragma once

#include <NColor.h>

#include <QColor>
#include <QDoubleSpinBox>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <array>

#include "nswitchcontrol.h"
#include "nwidgets_export.h"

// One colour component on a horizontal slider whose groove is a strip of the colours the
// component would give, with a ring for a cursor. Takes a press only with the left button and
// inside the widget; a drag that leaves the widget keeps setting the clamped value.
class NWIDGETS_EXPORT NColorSlider : public NSlider {
    Q_OBJECT
    Q_PROPERTY(QColor cursorColor MEMBER m_cursorColor DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum RGBMode : int {
        Red = 0,
        Green = 1,
        Blue = 2,
        Hue = 3,
        Saturation = 4,
        Value = 5,
        Cyan = 6,
        Magenta = 7,
        Yellow = 8,
        Black = 9,
        Brightness = 10,
        LabL = 11,
        LabA = 12,
        LabB = 13,
        Temperature = 14,
    };

    NColorSlider(RGBMode mode, QWidget* parent = nullptr);

    RGBMode mode() const { return m_mode; }
    void setStrip(const QPixmap& strip) { m_strip = strip; }
    const QPixmap& strip() const { return m_strip; }
    // The value a press or drag at x sets (before the range clamps it).
    int valueAt(int x) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_strip;
    RGBMode m_mode;
    bool m_pressed = false;
    QColor m_cursorColor;
};

// The number field of a colour row: Return and Enter end here and never reach a default button.
class NWIDGETS_EXPORT NColorLineEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A labelled row of one colour component: the colour strip slider and its number field.
class NWIDGETS_EXPORT NColorSliderEdit : public QWidget {
    Q_OBJECT

public:
    NColorSliderEdit(const NColor& color, NColorSlider::RGBMode mode, const QString& label, bool showGamma);

    // Rebuilds the strip and shows the colour's component, always, without a signal.
    void setColor(const NColor& color, bool showGamma);
    void updatePixmap(const NColor& color, bool showGamma);
    // Moves the slider with signals, so the field follows and valueChanged is emitted.
    void setValue(float value);
    // The field's value (it may lie outside the slider's range).
    float value() const;
    NColorSlider::RGBMode getMode() const { return m_mode; }
    NColorSlider* slider() const { return m_slider; }
    NColorLineEdit* field() const { return m_edit; }

signals:
    void valueChanged(int value);

protected slots:
    void editValueChanged(double val);
    void sliderUpdated(int value);

private:
    void setEditValue(float value);

    NColorSlider* m_slider = nullptr;
    NColorLineEdit* m_edit = nullptr;
    NColorSlider::RGBMode m_mode;
};

// One colour space's rows. Receives the dialog's colour through setColor and emits the colour
// built in its own space from the rows' values when the user moves one.
class NWIDGETS_EXPORT NColorInput : public QWidget {
    Q_OBJECT

public:
    NColorInput(const NColor& color, bool showGamma, QWidget* parent, const NColor& prototype);

    void createSliders(const NColorSlider::RGBMode* modes, int count);
    const QList<NColorSliderEdit*>& rows() const { return m_rows; }
    const NColor& emittedColor() const { return m_emitted; }
    const NColor& displayedColor() const { return m_displayed; }
    bool isDirty() const { return m_dirty; }

signals:
    void colorChanged(NColor color);

public slots:
    void setColor(NColor color);
    void updateDisplay();
    void updateGammaDisplay(bool showGamma);

protected slots:
    void valueChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    NColor m_emitted;
    NColor m_displayed;
    QList<NColorSliderEdit*> m_rows;
    bool m_dirty = true;
    bool m_showGamma = false;
    NColor m_prototype;
};

class NWIDGETS_EXPORT NRGBColorInput : public NColorInput {
    Q_OBJECT
public:
    NRGBColorInput(const NColor& color, bool showGamma, QWidget* parent = nullptr);
};

class NWIDGETS_EXPORT NCMYKColorInput : public NColorInput {
    Q_OBJECT
public:
    NCMYKColorInput(const NColor& color, bool showGamma, QWidget* parent = nullptr);
};

class NWIDGETS_EXPORT NHSVColorInput : public NColorInput {
    Q_OBJECT
public:
    NHSVColorInput(const NColor& color, bool showGamma, QWidget* parent = nullptr);
};

class NWIDGETS_EXPORT NGrayColorInput : public NColorInput {
    Q_OBJECT
public:
    NGrayColorInput(const NColor& color, bool showGamma, QWidget* parent = nullptr);
};

class NWIDGETS_EXPORT NCIELABColorInput : public NColorInput {
    Q_OBJECT
public:
    NCIELABColorInput(const NColor& color, bool showGamma, QWidget* parent = nullptr);
};

class NWIDGETS_EXPORT NTemperatureColorInput : public NColorInput {
    Q_OBJECT
public:
    NTemperatureColorInput(const NColor& color, bool showGamma, QWidget* parent = nullptr);
};

// The component a slider of the mode shows for the colour.
NWIDGETS_EXPORT float colorSliderValue(NColorSlider::RGBMode mode, const NColor& color);
// Replaces the colour by an unnamed one whose component of the mode is the value. A temperature
// without a usable chromaticity leaves the colour as it is; the return value says whether the
// colour was set.
NWIDGETS_EXPORT bool setColorSliderValue(NColorSlider::RGBMode mode, NColor& color, float value);
// The one-pixel-high strip of the mode for the colour.
NWIDGETS_EXPORT QPixmap colorSliderGradient(const NColorSlider* slider, NColorSlider::RGBMode mode,
                                            const NColor& color, bool showGamma);
// The chromaticity (x, y, z) of a black body at the temperature in kelvin.
NWIDGETS_EXPORT std::array<float, 3> blackbodyChromaticity(float kelvin);
// The CIE 1931 2-degree observer's x, y and z at 380, 390, ... 770 nm.
NWIDGETS_EXPORT const std::array<std::array<float, 3>, 40>& standardObserver1931();
// Label, slider range and field range, decimals and suffix of a mode.
struct NColorSliderModeInfo {
    const char* label;
    int sliderMinimum;
    int sliderMaximum;
    double editMinimum;
    double editMaximum;
    int decimals;
    int suffix;  // 0 none, 1 degree sign, 2 percent
    int stripPixels;
};
NWIDGETS_EXPORT const NColorSliderModeInfo& colorSliderModeInfo(NColorSlider::RGBMode mode);
