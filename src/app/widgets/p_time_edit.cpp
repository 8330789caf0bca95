/*
 * Edits a time of day and moves the minutes to the next or previous half hour on each step.
 */
#include "p_time_edit.h"

PTimeEdit::PTimeEdit(QWidget* parent) : QTimeEdit(parent) {
    setWrapping(true);
    setDisplayFormat(QStringLiteral("hh:mm"));
    setAlignment(Qt::AlignRight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize PTimeEdit::sizeHint() const {
    return QSize(50, QDateTimeEdit::sizeHint().height());
}

void PTimeEdit::stepBy(int steps) {
    // Read before the base class steps, since the half-hour target is worked out from the old
    // time.
    const QTime t = time();
    QDateTimeEdit::stepBy(steps);
    // For the hour section the base class's step stands as it is.
    if (currentSection() != QDateTimeEdit::MinuteSection || steps == 0) return;

    const int hour = t.hour();
    const int minute = t.minute();
    // Only the sign of steps counts. Upward, 10:10 gives 10:30, 10:30 gives 11:00 and 23:45 gives
    // 00:00.
    if (steps > 0) {
        if (minute < 30)
            setTime(QTime(hour, 30));
        else
            setTime(QTime((hour + 1) % 24, 0));
    } else {
        // Adding 23 modulo 24 goes back an hour without turning negative: 00:00 gives 23:30.
        // Otherwise 10:45 gives 10:30, and 10:30 gives 10:00.
        if (minute == 0)
            setTime(QTime((hour + 23) % 24, 30));
        else if (minute > 30)
            setTime(QTime(hour, 30));
        else
            setTime(QTime(hour, 0));
    }
}
