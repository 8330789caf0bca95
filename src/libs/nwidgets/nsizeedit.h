#pragma once

#include <Quantity.h>

#include <QWidget>

#include "nwidgets_export.h"

class NDoubleSliderEdit;
class NToolBar;
class NToolButton;
class NUnitManager;

// Edits a width and a height whose ratio (height / width, the aspect) can be locked, or in a
// size-only mode one size that sets both through the aspect. Reports every user change once.
class NWIDGETS_EXPORT NSizeEdit : public QWidget {
    Q_OBJECT

public:
    explicit NSizeEdit(QWidget* parent = nullptr);

    float width() const { return m_width; }
    float height() const { return m_height; }
    double aspect() const { return m_aspect; }
    void setSize(float width, float height);
    bool isAspectLocked() const { return m_aspectLocked; }
    void setAspectLocked(bool lock);
    void setAspect(double aspect);
    void setDefaultAspect(double aspect);
    void resetAspect();
    void setShowSizeOnly(bool sizeOnly);
    void setQuantity(Quantity quantity);
    void setUnit(const NUnitManager* unit);
    void setSizeText(const QString& widthText, const QString& heightText);
    void setSizeOnlyText(const QString& text);

    NToolButton* lockButton() const { return m_lockButton; }
    NToolButton* resetButton() const { return m_resetButton; }
    NDoubleSliderEdit* widthField() const { return m_widthField; }
    NDoubleSliderEdit* heightField() const { return m_heightField; }
    NDoubleSliderEdit* sizeField() const { return m_sizeField; }

signals:
    void sizeChanged(float width, float height);
    void aspectLockChanged(bool lock);

private:
    void computeAspect();
    void sliderEditChanged(NDoubleSliderEdit* field);
    void syncSliderRange();
    void updateResetAspect();
    void joinRanges();

    NToolButton* m_lockButton;
    NToolButton* m_resetButton;
    NDoubleSliderEdit* m_widthField = nullptr;
    NDoubleSliderEdit* m_heightField = nullptr;
    NDoubleSliderEdit* m_sizeField = nullptr;
    NToolBar* m_toolBar;
    float m_width = 1.0f;
    float m_height = 1.0f;
    float m_size = 1.0f;
    double m_aspect = 1.0;
    double m_defaultAspect = 1.0;
    bool m_sizeOnly = false;
    bool m_aspectLocked = true;
};
