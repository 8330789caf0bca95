#pragma once

#include <QTimeEdit>

// An "hh:mm" time edit whose minutes step in half hours.
class PTimeEdit : public QTimeEdit {
    Q_OBJECT

public:
    explicit PTimeEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void stepBy(int steps) override;
};
