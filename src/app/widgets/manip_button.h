#pragma once
// The small square icon button over the drawing canvases and the results image view. It paints
// its own icon and frame, keeps a down and a hover state, and reports clicks; what a click does is
// up to its owner.

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QWidget>

class manip_button : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor sepLineColor READ sepLineColor WRITE setSepLineColor)

public:
    enum type_e { pan = 1, zoom_in = 2, zoom_out = 3, fit = 4, shaded = 5, wired = 6, measure = 7 };
    Q_ENUM(type_e)

    enum state_bits { down_bit = 1, hover_bit = 2 };

    manip_button(type_e type, QWidget* parent);

    type_e type() const { return m_type; }
    int state() const { return m_state; }
    // On: when not down yet, sets the down bit, repaints and (with notify) emits on_selected.
    // Off: clears the down bit and repaints; never emits.
    void set_pressed(bool on, bool notify);

    QColor sepLineColor() const { return m_sep_line_color; }
    void setSepLineColor(const QColor& c) { m_sep_line_color = c; }

signals:
    void on_selected(manip_button::type_e type);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    type_e m_type;
    int m_state = 0;
    QIcon m_icon;
    QSize m_icon_size{16, 16};
    QColor m_sep_line_color{QStringLiteral("#666666")};
};
