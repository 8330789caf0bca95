#pragma once

#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include "nwidgets_export.h"

class NSplitterHandle;
class QDial;
class QDoubleSpinBox;

// An angle editor: a dial and a degree field. The angle may run past one turn and may be
// allowed or forbidden to go negative.
class NWIDGETS_EXPORT NDialWidget : public QWidget {
    Q_OBJECT

public:
    NDialWidget(const QSize& dialSize = QSize(80, 80), bool vertical = true);
    ~NDialWidget() override;

    double getValue() const { return m_value; }
    void setValue(double value);
    void setContinuing(bool on);
    void setBackward(bool on);

    QDial* dial() const { return m_dial; }
    QDoubleSpinBox* spinBox() const { return m_spinBox; }

signals:
    void valueChanged(double value);
    void sliderReleased();

private slots:
    void onValueChanged(int position);
    void onEditingFinished();

private:
    double m_value = 0.0;
    bool m_continuing = true;
    bool m_backward = false;
    QDial* m_dial = nullptr;
    QDoubleSpinBox* m_spinBox = nullptr;
};

// A container for one widget with a handle behind it; dragging the handle scales the
// container's size hint along one direction.
class NWIDGETS_EXPORT NDirectedResizeWidget : public QWidget {
public:
    // The parent is not used: the widget gets one when it is placed.
    explicit NDirectedResizeWidget(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setWidget(QWidget* widget);
    int directedSize() const;
    void setDirectedSize(int size);
    QSize sizeHint() const override;
    NSplitterHandle* handle() const { return m_handle; }

private:
    int unscaledSize() const;
    void startDrag();
    void doDrag(int pixels);
    void endDrag();

    int m_orientation;
    NSplitterHandle* m_handle = nullptr;
    double m_scale = 1.0;
    int m_baseSizeAtStart = 0;
    int m_scaledSizeAtStart = 0;
};

// Refuses the characters a Windows path cannot hold and a colon anywhere but after the drive.
class NWIDGETS_EXPORT DirValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A line edit for a directory path with file-system completion.
class NWIDGETS_EXPORT NDirEdit : public QLineEdit {
public:
    explicit NDirEdit(const QString& text);
    NDirEdit();

private:
    void setup(const QString& text);
    void completerActivated(const QString& text);
};
