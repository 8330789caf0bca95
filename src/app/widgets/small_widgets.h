#pragma once
// Small widgets and helpers shared by the tool boxes.

#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QString>

class QScreen;

// A new sunken line: horizontal (at most 5 pixels high) or vertical (at most 5 pixels wide).
QFrame* make_separator_line(bool horizontal);

// The program's integer spin box.
class SpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit SpinBox(QWidget* parent = nullptr);
};

// A push button the style sheet draws as a tab.
class TabStyleButton : public QPushButton {
    Q_OBJECT

public:
    explicit TabStyleButton(const QString& text, QWidget* parent = nullptr);
};

// The symbol of length unit 0 m, 1 cm, 2 mm, 3 in, 4 ft; "u" for any other.
QString unit_symbol(int index);

// Raises the widget, shrinks it to the available area of its screen (or of `screen`) and
// centres it there.
void center_on_screen(QWidget* widget, QScreen* screen = nullptr);

namespace utils::qt {

// Reports when a watched widget is shown or hidden; install it as the widget's event filter.
class VisibilityObserver : public QObject {
    Q_OBJECT

public:
    explicit VisibilityObserver(QObject* parent = nullptr);

signals:
    void visibilityChanged(QObject* obj, bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace utils::qt
