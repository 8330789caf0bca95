#pragma once
// The program's drawing canvas: a graphics view whose viewport is an OpenGL widget and whose scene
// draws in its background pass with fixed-function OpenGL. Owners draw through the signals:
// on_paint with raw GL (context current), then on_ending_paint with a QPainter on top. The view
// turns its input into signals and carries a caption (top right) and a row of overlay buttons
// (top left). Where no OpenGL widget can be shown (no context, or the offscreen platform) the
// viewport stays a plain widget: the view still works, only on_paint is not emitted.

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QString>

#include "manip_button.h"

class QGraphicsTextItem;
class QEnterEvent;
class gl_view;

class gl_scene : public QGraphicsScene {
    Q_OBJECT

public:
    explicit gl_scene(gl_view* view);

public slots:
    // Hands a changed scene rectangle to the view as a size in device pixels.
    void sceneRectChangedRepack(const QRectF& rect);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    gl_view* m_view;
};

class gl_view : public QGraphicsView {
    Q_OBJECT
    friend class gl_scene;

public:
    // kind 0: a 2D canvas (pan, zoom in, zoom out, fit, measure); kind 1: the 3D preview (zoom in,
    // zoom out, fit, shaded, wired).
    gl_view(int kind, QWidget* parent);
    ~gl_view() override;

    int kind() const { return m_kind; }
    void set_caption(const QString& text);
    QString caption() const;
    // State bits of the first button of the type; 0 when there is none.
    int button_state(int type) const;
    void set_button_pressed(int type, bool on, bool notify);
    void set_button_visible(int type, bool visible);
    const QList<manip_button*>& buttons() const { return m_buttons; }
    // True when this view draws with OpenGL.
    bool uses_gl() const { return m_uses_gl; }
    QSize sizeHint() const override;

    // OpenGL widgets can be shown: a context can be made and the platform is not offscreen.
    static bool gl_widgets_available();
    // The multisample count of new views; -1 asks the GL implementation for its maximum (the
    // default). Tests that read pixels inside the paint ask for 0.
    static void set_sample_count_override(int samples);

signals:
    void on_paint(QPainter* painter);
    void on_ending_paint(QPainter* painter);
    void on_resize(int width, int height);
    void on_button_selected(manip_button::type_e type);
    void on_key_press(QKeyEvent* event);
    void on_wheel_event(QWheelEvent* event);
    void on_mouse_left_down(QMouseEvent* event);
    void on_mouse_left_up(QMouseEvent* event);
    void on_mouse_right_down(QMouseEvent* event);
    void on_mouse_right_up(QMouseEvent* event);
    void on_mouse_double_click(QMouseEvent* event);
    void on_mouse_move(QMouseEvent* event);
    void on_mouse_enter(QEnterEvent* event);
    void on_mouse_leave(QEvent* event);

public slots:
    void update();
    void on_selected(manip_button::type_e type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void add_button(manip_button::type_e type);

    int m_kind;
    gl_scene* m_scene;
    qint16 m_next_button_x = 0;
    QList<manip_button*> m_buttons;
    QGraphicsTextItem* m_caption = nullptr;
    bool m_uses_gl = false;
};
