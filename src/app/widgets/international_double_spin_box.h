#pragma once

#include <QDoubleSpinBox>

// A double spin box that takes a comma or a point as the decimal separator, whatever the locale.
class InternationalDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit InternationalDoubleSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;

private:
    QString number_part(const QString& text) const;
};

// The program's double spin box: fixed width, and a value typed to its full length of
// decimals is committed at once instead of waiting for Enter.
class DoubleSpinBox : public InternationalDoubleSpinBox {
    Q_OBJECT

public:
    explicit DoubleSpinBox(QWidget* parent = nullptr);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};
