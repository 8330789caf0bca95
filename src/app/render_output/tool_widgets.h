#pragma once
// Small panels of the results window: exposure, grid measurement, value range, month, the
// camera/zones mode bar and the central widget.

#include <QWidget>

#include "tool.h"

class QCheckBox;
class QLabel;
class InternationalDoubleSpinBox;
class PSlider;
class PHorizontalSpinBox;
class PTabBar;

namespace render_output {

// Bold title, separator line and the given controls of a panel.
QLabel* makeToolTitle(const QString& text, QWidget* owner);

class ExposureWidget : public Tool {
    Q_OBJECT
public:
    explicit ExposureWidget(QWidget* parent = nullptr);
    float exposure() const { return exposure_; }
    void setExposure(float x, bool notify);
    bool syncFrom(const Tool* other, bool notify) override;

    InternationalDoubleSpinBox* spinBox() const { return spin_; }
    PSlider* slider() const { return slider_; }

signals:
    void exposureChanged(float exposure);

private:
    void onSpinChanged(double v);
    void onSliderChanged(int k);

    float exposure_ = 0.02f;
    InternationalDoubleSpinBox* spin_ = nullptr;
    PSlider* slider_ = nullptr;
};

class MeasureWidget : public Tool {
    Q_OBJECT
public:
    explicit MeasureWidget(QWidget* parent = nullptr);
    bool syncFrom(const Tool* other, bool notify) override;
    QCheckBox* checkBox() const { return check_; }
    // Names what a point reads: the side of its square on a plan picture, else one pixel.
    QLabel* footprintLabel() const { return footprint_; }
    // What points read over ("0.2 m", "2°"); empty: their own pixel.
    void showFootprint(const QString& footprint);

signals:
    void measurePointGridVisibilityChanged(bool visible);

private:
    QCheckBox* check_ = nullptr;
    QLabel* footprint_ = nullptr;
};

// The range that colour-mapping tool sets read.
class ColorMappingRangeProvider {
public:
    virtual ~ColorMappingRangeProvider() = default;
    virtual double minimum() const = 0;
    virtual double maximum() const = 0;
};

class MinMaxWidget : public Tool, public ColorMappingRangeProvider {
    Q_OBJECT
public:
    explicit MinMaxWidget(const QString& title, QWidget* parent = nullptr);
    double minimum() const override;
    double maximum() const override;
    void setMaximum(double v, bool notify);
    void setMinimum(double v, bool notify);
    // Whether the range shown is one the user typed (here or in the tool it was copied from),
    // rather than one a tool set put in; the setters leave it as it is, a typed value sets it.
    bool chosenByUser() const { return chosenByUser_; }
    void setChosenByUser(bool chosen) { chosenByUser_ = chosen; }
    bool syncFrom(const Tool* other, bool notify) override;

    QLabel* titleLabel() const { return title_; }
    InternationalDoubleSpinBox* minimumBox() const { return min_; }
    InternationalDoubleSpinBox* maximumBox() const { return max_; }
    QLabel* maximumLabel() const { return maxLabel_; }
    QLabel* minimumLabel() const { return minLabel_; }

signals:
    void rangeChanged(double min, double max);

private:
    void onMaximumChanged(double v);
    void onMinimumChanged(double v);
    // Puts v into one box, pushing the other along so that minimum <= maximum; no box signals.
    void applyMaximum(double v);
    void applyMinimum(double v);

    QLabel* title_ = nullptr;
    InternationalDoubleSpinBox* min_ = nullptr;
    InternationalDoubleSpinBox* max_ = nullptr;
    QLabel* maxLabel_ = nullptr;
    QLabel* minLabel_ = nullptr;
    bool chosenByUser_ = false;
};

class MonthSelectionWidget : public Tool {
    Q_OBJECT
public:
    explicit MonthSelectionWidget(QWidget* parent = nullptr);
    int month() const { return month_; }
    bool setMonth(int m, bool notify);
    bool syncFrom(const Tool* other, bool notify) override;
    PHorizontalSpinBox* spinBox() const { return spin_; }

signals:
    void monthSelected(int month);

private:
    int month_ = 1;
    PHorizontalSpinBox* spin_ = nullptr;
};

class ModeBar : public QWidget {
    Q_OBJECT
public:
    enum Mode { Camera = 0, Zones = 1, None = 2 };
    Q_ENUM(Mode)

    explicit ModeBar(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    Mode modeAt(int index) const;
    Mode currentMode() const;
    int tabForMode(Mode mode) const;
    void setModeEnabled(Mode mode, bool enabled);
    void resetModeText(Mode mode);
    void setModeProgress(Mode mode, double fraction);
    void announceMode(Mode mode, bool notify);

    PTabBar* tabBar() const { return tabs_; }
    static QString modeName(Mode mode);

signals:
    void modeChanged(render_output::ModeBar::Mode mode);

private:
    PTabBar* tabs_ = nullptr;
};

class MainWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
};

// The row of tool boxes and the information panel under the picture; 130 pixels high.
class BottomRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit BottomRowWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

}  // namespace render_output
