#pragma once

#include <Quantity.h>

#include <QTimer>
#include <QWidget>

#include "nwidgets_export.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class NDoubleEdit;
class NDoubleSlider;
class NFlipLabel;
class NUnitManager;

// A label, a slider over a soft range and a number field within hard limits, all on one float
// of the owner. With the automatic range on, the slider's range follows the value.
class NWIDGETS_EXPORT NDoubleSliderEdit : public QWidget {
    Q_OBJECT

public:
    NDoubleSliderEdit(const QString& label, double sliderMin, double sliderMax, float* value,
                      float lowerLimit, float upperLimit, QWidget* trailingWidget = nullptr,
                      QWidget* leadingWidget = nullptr, bool horizontal = false);
    NDoubleSliderEdit(QWidget* label, double sliderMin, double sliderMax, float* value, float lowerLimit,
                      float upperLimit, QWidget* trailingWidget = nullptr, QWidget* leadingWidget = nullptr,
                      bool horizontal = false);
    ~NDoubleSliderEdit() override;

    float value() const;
    double sliderMinimum() const;
    double sliderMaximum() const;
    void setRange(double minVal, double maxVal);
    void setRange(const NDoubleSliderEdit& other);
    void syncRange(NDoubleSliderEdit& other);
    void setLimits(float lower, float upper);
    void setAutoScaleRange(bool enabled, bool rounded);
    void setDecimals(int decimals);
    void setDecimalsIsAbsolute(bool absolute);
    void setQuantity(Quantity quantity);
    void setUnit(const NUnitManager* manager);
    void setSuffix(const QString& suffix);
    void setSliderEditEnabled(bool enabled);
    void setText(const QString& text);
    bool isSliderDown() const;
    void setTracking(bool tracking);
    // Whether the slider's range should change for the value x, and to what.
    bool computeAdjustedRange(double x, double& lo, double& hi) const;

    NDoubleSlider* slider() const { return m_slider; }
    NDoubleEdit* edit() const { return m_edit; }

signals:
    void valueUpdated(bool wasEdit);
    void sliderReleased();
    void sliderPressed();
    void beforeAdjustRange();

public slots:
    void updateValue(float val);
    void updateValue();
    void resetValue();
    void adjustSliderRange();
    void adjustSliderRangeDelayed();

private slots:
    void editUpdated();
    void sliderUpdated();

protected:
    void create(double sliderMin, double sliderMax, float* value);
    void makeLayout();

private:
    NDoubleSlider* m_slider = nullptr;
    NDoubleEdit* m_edit = nullptr;
    QWidget* m_label = nullptr;
    QWidget* m_trailingWidget = nullptr;
    QWidget* m_leadingWidget = nullptr;
    bool m_autoScale = false;
    bool m_roundedAutoScale = true;
    bool m_emitting = false;
    float m_lowerLimit;
    float m_upperLimit;
    float m_ownValue = 0.0f;
    QTimer m_rangeTimer;
    bool m_horizontal;
    float* m_value = nullptr;
};

// A plain widget that announces its visibility changes.
class NWIDGETS_EXPORT NContentWidget2 : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    void setVisible(bool visible) override;

signals:
    void visibilityChanged(bool b);
};

// The slider edit in one vertical arrangement, optionally with a fold-out header that shows a
// content area for further widgets of the owner.
class NWIDGETS_EXPORT NDropDownDoubleSliderEdit : public QWidget {
    Q_OBJECT

public:
    NDropDownDoubleSliderEdit(const QString& label, double sliderMin, double sliderMax, float* value,
                              float lowerLimit, float upperLimit, QWidget* extraWidget = nullptr,
                              bool dropDown = false);
    ~NDropDownDoubleSliderEdit() override;

    float value() const;
    double sliderMinimum() const;
    double sliderMaximum() const;
    void setRange(double minVal, double maxVal);
    void setRange(const NDropDownDoubleSliderEdit& other);
    void syncRange(NDropDownDoubleSliderEdit& other);
    void setLimits(float lower, float upper);
    void setAutoScaleRange(bool enabled, bool rounded);
    void setDecimals(int decimals);
    void setDecimalsIsAbsolute(bool absolute);
    void setQuantity(Quantity quantity);
    void setUnit(const NUnitManager* manager);
    void setSuffix(const QString& suffix);
    void setSliderEditEnabled(bool enabled);
    bool isSliderDown() const;
    void setTracking(bool tracking);
    bool computeAdjustedRange(double x, double& lo, double& hi) const;
    // Adds a widget to the content area (drop-down mode only).
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());

    NFlipLabel* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    NDoubleSlider* slider() const { return m_slider; }
    NDoubleEdit* edit() const { return m_edit; }

signals:
    void valueUpdated(bool wasEdit);
    void sliderReleased();
    void sliderPressed();
    void beforeAdjustRange();
    void widgetVisible(bool visible);

public slots:
    void updateValue(float val);
    void updateValue();
    void resetValue();
    void adjustSliderRange(bool force);
    void adjustSliderRange();
    void adjustSliderRangeDelayed();
    void dropDownToggle();

private slots:
    void editUpdated();
    void sliderUpdated();

private:
    void makeLayout();

    NFlipLabel* m_header = nullptr;
    bool m_dropDownOpen = false;
    NContentWidget2* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    NDoubleSlider* m_slider = nullptr;
    NDoubleEdit* m_edit = nullptr;
    QLabel* m_label = nullptr;
    QWidget* m_extraWidget = nullptr;
    bool m_autoScale = false;
    bool m_roundedAutoScale = true;
    bool m_emitting = false;
    float m_lowerLimit;
    float m_upperLimit;
    bool m_dropDown;
    float m_ownValue = 0.0f;
    QTimer m_rangeTimer;
    float* m_value = nullptr;
};
