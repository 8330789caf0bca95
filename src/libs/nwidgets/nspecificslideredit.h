#pragma once

#include <QList>
#include <QObject>
#include <QWidget>

#include "nwidgets_export.h"

class QLabel;
class NDoubleSliderEdit;
class NIntegerEdit;
class NIntegerSlider;
class NIntegerSliderEdit;

// A labelled integer editor limited to a list of allowed values: the slider steps through
// the list, a typed number snaps to the nearest allowed value.
class NWIDGETS_EXPORT NSpecificIntegerSliderEdit : public QWidget {
    Q_OBJECT

public:
    NSpecificIntegerSliderEdit(const QString& label, QList<int> values, int index, int* value,
                               int pageStep = 1);
    ~NSpecificIntegerSliderEdit() override;

    void setSuffix(const QString& suffix);
    void setVisible(bool visible) override;

    NIntegerSlider* slider() const { return m_slider; }
    NIntegerEdit* field() const { return m_field; }
    int index() const { return m_index; }

signals:
    void valueUpdated();
    void sliderReleased();
    void editUpdated();
    void returnPressed();
    void visibleStateChanged();

public slots:
    void updateValue();

protected:
    void makeLayout();

private:
    void clampToClosestValue();

    NIntegerSlider* m_slider = nullptr;
    NIntegerEdit* m_field = nullptr;
    QLabel* m_label = nullptr;
    QList<int> m_values;
    int m_index;
    int* m_value;
};

// Tells a receiver of a slider editor's value signal whether this value came from letting go
// of the slider, so that, say, one undo step is recorded per drag.
class NWIDGETS_EXPORT NSliderReleaseMemento : public QObject {
    Q_OBJECT

public:
    NSliderReleaseMemento();

    void addSlider(NDoubleSliderEdit* slider);
    void addSlider(NIntegerSliderEdit* slider);
    // True once per release, to the first caller; resets the state.
    bool retrieveReleaseState();

private:
    bool m_released = false;
};
