#pragma once

#include <QColor>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include "nwidgets_export.h"

class NToolButton;

// A button-less spin box bound to an int of its owner; the wheel changes it only with Ctrl.
class NWIDGETS_EXPORT NIntegerEdit : public QSpinBox {
    Q_OBJECT

public:
    NIntegerEdit(QWidget* parent, int minimum, int maximum, int* value);

signals:
    void valueUpdated();
    void signalFocusOut();

public slots:
    void updateValue();
    void resetValue();
    float getValue() const { return float(*m_value); }

protected slots:
    void valueChangedSlot(int i);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int* m_value;
    int m_initialValue;
    QMetaObject::Connection m_connection;
};

// A horizontal slider bound to an int of its owner, with a two-coloured groove from the style
// sheet and a delayed signal when a wheel turn leaves it at its maximum.
class NWIDGETS_EXPORT NIntegerSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(QColor grooveColorBackground MEMBER m_grooveColorBackground)
    Q_PROPERTY(QColor grooveColorFill MEMBER m_grooveColorFill)
    Q_PROPERTY(QColor grooveColorBackgroundDisabled MEMBER m_grooveColorBackgroundDisabled)
    Q_PROPERTY(QColor grooveColorFillDisabled MEMBER m_grooveColorFillDisabled)

public:
    NIntegerSlider(QWidget* parent, int minimum, int maximum, int* value);

    int initialValue() const { return m_initialValue; }
    QSize sizeHint() const override;

signals:
    void valueUpdated();
    void scrolledToMax();
    void signalFocusOut();

public slots:
    void updateValue();
    void resetValue();
    void singleStepDecrease();
    void singleStepIncrease();

protected slots:
    void myValueChanged(int value);
    void slotDelayedSliderScrollToMax();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int* m_value;
    int m_initialValue;
    bool m_endCheckPending = false;
    QColor m_grooveColorBackground;
    QColor m_grooveColorFill;
    QColor m_grooveColorBackgroundDisabled;
    QColor m_grooveColorFillDisabled;
    QMetaObject::Connection m_connection;
};

// A label, a slider and a number field on one int. The field may accept more than the slider
// shows; the slider's maximum grows by a tenth when the user pushes against it.
class NWIDGETS_EXPORT NIntegerSliderEdit : public QWidget {
    Q_OBJECT

public:
    NIntegerSliderEdit(const QString& text, int sliderMinimum, int sliderMaximum, int* value, int editMinimum,
                       int editMaximum);
    NIntegerSliderEdit(QWidget* label, int sliderMinimum, int sliderMaximum, int* value, int editMinimum,
                       int editMaximum);

    static NIntegerSliderEdit* createFixed(const QString& text, int minimum, int maximum, int* value);
    static NIntegerSliderEdit* createFixed(QWidget* label, int minimum, int maximum, int* value);

    QSlider* sliderWdg() const { return m_slider; }
    NIntegerEdit* edit() const { return m_edit; }
    void setSliderTracking(bool tracking) { m_tracking = tracking; }
    void setLabel(const QString& text);
    void setRange(int minimum, int maximum);
    void setSuffix(const QString& suffix);
    void setVisible(bool visible) override;

signals:
    void valueUpdated();
    void sliderReleased();
    void editUpdated();
    void returnPressed();
    void visibleStateChanged();

public slots:
    void updateValue();
    void resetValue();
    void slotUpdateSliderMax();
    void slotMaxUpdateDelayed();

protected:
    NIntegerSliderEdit() = default;
    void create(QWidget* label, int sliderMinimum, int sliderMaximum, int* value, int editMinimum,
                int editMaximum);
    void makeLayout();

private:
    NIntegerSlider* m_slider = nullptr;
    NIntegerEdit* m_edit = nullptr;
    QWidget* m_label = nullptr;
    bool m_tracking = true;
};

// An integer slider between a zoom-out and a zoom-in button that step it.
class NWIDGETS_EXPORT NIntSliderWithIcons : public QWidget {
    Q_OBJECT

public:
    NIntSliderWithIcons(QWidget* parent, int minimum, int maximum, int* value);

    int value() const;
    void setValue(int value);
    int minimum() const;
    int maximum() const;
    void setRange(int minimum, int maximum);
    void setSingleStep(int step);
    void setPageStep(int step);
    void setValuePercentage(float percentage);
    float valuePercentage() const;

    NIntegerSlider* slider() const { return m_slider; }
    NToolButton* zoomInButton() const { return m_zoomInButton; }
    NToolButton* zoomOutButton() const { return m_zoomOutButton; }

signals:
    void valueUpdated();
    void scrolledToMax();
    void signalFocusOut();
    void valueChanged(int value);
    void rangeChanged(int min, int max);

public slots:
    void updateValue();

private:
    NIntegerSlider* m_slider;
    NToolButton* m_zoomInButton;
    NToolButton* m_zoomOutButton;
};
