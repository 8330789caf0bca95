#pragma once

#include <NTime.h>

#include <QTimeEdit>
#include <QWidget>

#include "nwidgets_export.h"

class NDoubleSlider;

// A time field for an NTime in seconds ("mm.ss.zzz" by default) that can be set without
// notifying and takes the wheel only while Ctrl alone is held.
class NWIDGETS_EXPORT NTimeEdit : public QTimeEdit {
    Q_OBJECT

public:
    explicit NTimeEdit(const NTime& time = NTime());

    using QTimeEdit::setTime;
    void setTime(const NTime& time, bool notify);
    NTime getTime() const;
    void setRange(const NTime& min, const NTime& max);

    static QTime toQTime(const NTime& time);
    static float toSeconds(const QTime& time);

signals:
    void timeChanged(NTime time);

protected:
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void onTimeChanged(QTime time);

private:
    QMetaObject::Connection m_connection;
};

// A labelled time of day: a time field and a slider over one day on one number of seconds.
class NWIDGETS_EXPORT NTimeSliderEdit : public QWidget {
    Q_OBJECT

public:
    explicit NTimeSliderEdit(const QString& label, QWidget* extra = nullptr);
    explicit NTimeSliderEdit(QWidget* label, QWidget* extra = nullptr);

    NTime time() const;
    void setTime(const NTime& time);
    void setTime(const QTime& time);
    float hours() const;
    void setHour(float hours);
    void setRange(const NTime& min, const NTime& max);
    void setRangeHours(float min, float max);
    void setDisplayFormat(const QString& format);
    void setTracking(bool tracking);
    bool isSliderDown() const;

    NDoubleSlider* slider() const { return m_slider; }
    NTimeEdit* edit() const { return m_edit; }
    float seconds() const { return m_value; }

signals:
    void valueUpdated();
    void sliderReleased();

public slots:
    void updateValue(float val);
    void updateValue();
    void resetValue();

private slots:
    void editUpdated();
    void sliderUpdated();

protected:
    void create(QWidget* label, QWidget* extra);
    void makeLayout();

private:
    void updateEdit();
    void connectEdit();
    void connectSlider();

    NDoubleSlider* m_slider = nullptr;
    NTimeEdit* m_edit = nullptr;
    QWidget* m_label = nullptr;
    QWidget* m_extra = nullptr;
    bool m_updating = false;
    float m_value = 43200.0f;
    QMetaObject::Connection m_editConnection;
    QMetaObject::Connection m_sliderConnection;
};
