#pragma once

#include <QListWidget>
#include <QSlider>
#include <QSpinBox>

// A spin box drawn horizontally by the style sheet (down button left, up button right).
class PHorizontalSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit PHorizontalSpinBox(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};

// A list that asks for the width of its widest entry.
class PListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit PListWidget(QWidget* parent = nullptr);

protected:
    QSize viewportSizeHint() const override;
};

// A slider that keeps its height.
class PSlider : public QSlider {
    Q_OBJECT

public:
    explicit PSlider(QWidget* parent = nullptr);
    PSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
};
