#include "gl_view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QSurfaceFormat>
#include <utility>

#include "base_edit.h"
#include "debug_trace.h"
#include "gl_support.h"

#ifndef GL_MAX_SAMPLES
#define GL_MAX_SAMPLES 0x8D57
#endif

namespace {

int sample_override = -1;

// The largest sample count of the GL implementation, asked once per process; -1 until a context
// could be made.
int max_samples() {
    static int cached = -1;
    if (cached >= 0) return cached;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return -1;
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    context.doneCurrent();
    cached = samples;
    return cached;
}

// Reading the error also clears it, so the owner's drawing starts clean.
void report_gl_error(bool before) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return;
    const char* text = reinterpret_cast<const char*>(gluErrorString(code));
    if (before)
        debug_trace("pre GL error (%x) %s.\n", static_cast<unsigned>(code), text ? text : "");
    else
        debug_trace("post GL error (%x) %s.\n", static_cast<unsigned>(code), text ? text : "");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

gl_scene::gl_scene(gl_view* view) : QGraphicsScene(view), m_view(view) {
    connect(this, SIGNAL(sceneRectChanged(QRectF)), this, SLOT(sceneRectChangedRepack(QRectF)));
}

void gl_scene::sceneRectChangedRepack(const QRectF& rect) {
    const double r = m_view->devicePixelRatioF();
    emit m_view->on_resize(static_cast<int>(rect.width() * r), static_cast<int>(rect.height() * r));
}

void gl_scene::drawBackground(QPainter* painter, const QRectF& rect) {
    (void)rect;
    const bool gl = QOpenGLContext::currentContext() && painter->paintEngine() &&
                    (painter->paintEngine()->type() == QPaintEngine::OpenGL2 ||
                     painter->paintEngine()->type() == QPaintEngine::OpenGL);
    if (gl) {
        painter->beginNativePainting();
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        report_gl_error(true);
        emit m_view->on_paint(painter);
        report_gl_error(false);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        painter->endNativePainting();
    }
    emit m_view->on_ending_paint(painter);
}

// ---------------------------------------------------------------------------------------------

bool gl_view::gl_widgets_available() {
    // Showing a GL widget on the offscreen platform crashes Qt, even where it can make contexts.
    return QGuiApplication::platformName() != QLatin1String("offscreen") && opengl_available();
}

void gl_view::set_sample_count_override(int samples) {
    sample_override = samples;
}

namespace {

// The edit modes hold their canvas only as a gl_view pointer: what they do with it (repaint it,
// ask where the pointer is over it) goes through base_edit's view access, handed down once.
void install_edit_view_access() {
    base_edit::view_access access;
    access.repaint = [](gl_view* view) { view->update(); };
    access.pointer = [](gl_view* view, int& px, int& py) {
        const QPoint p = view->mapFromGlobal(QCursor::pos());
        if (!view->rect().contains(p)) return false;
        px = p.x();
        py = p.y();
        return true;
    };
    base_edit::set_view_access(std::move(access));
}

}  // namespace

gl_view::gl_view(int kind, QWidget* parent) : QGraphicsView(parent), m_kind(kind) {
    static const bool edit_access_installed = (install_edit_view_access(), true);
    (void)edit_access_installed;
    m_scene = new gl_scene(this);

    if (gl_widgets_available()) {
        auto* viewport = new QOpenGLWidget();
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setDepthBufferSize(24);
        format.setSamples(sample_override >= 0 ? sample_override : max_samples());
        viewport->setFormat(format);
        setViewport(viewport);
        m_uses_gl = true;
    }
    setFrameShape(QFrame::NoFrame);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);

    m_caption = new QGraphicsTextItem();
    m_scene->addItem(m_caption);

    add_button(manip_button::zoom_in);
    add_button(manip_button::zoom_out);
    add_button(manip_button::fit);
    if (kind == 1) {
        add_button(manip_button::shaded);
        add_button(manip_button::wired);
    } else {
        add_button(manip_button::pan);
        add_button(manip_button::measure);
    }
    // Placement order differs from creation order: a 2D canvas shows pan first.
    QList<manip_button*> placed;
    if (kind == 1) {
        placed = m_buttons;
    } else {
        placed = {m_buttons[3], m_buttons[0], m_buttons[1], m_buttons[2], m_buttons[4]};
    }
    for (manip_button* b : placed) {
        b->move(m_next_button_x, 0);
        m_next_button_x = static_cast<qint16>(m_next_button_x + b->width());
    }
    setScene(m_scene);
}

gl_view::~gl_view() {
    setScene(nullptr);
    delete m_scene;
}

void gl_view::add_button(manip_button::type_e type) {
    auto* button = new manip_button(type, this);
    connect(button, &manip_button::on_selected, this, &gl_view::on_selected);
    m_buttons.append(button);
}

QSize gl_view::sizeHint() const {
    return {400, 200};
}

void gl_view::set_caption(const QString& text) {
    m_caption->setPlainText(text);
    update();
}

QString gl_view::caption() const {
    return m_caption->toPlainText();
}

int gl_view::button_state(int type) const {
    for (manip_button* b : m_buttons)
        if (b->type() == type) return b->state();
    return 0;
}

void gl_view::set_button_pressed(int type, bool on, bool notify) {
    for (manip_button* b : m_buttons)
        if (b->type() == type) b->set_pressed(on, notify);
}

void gl_view::set_button_visible(int type, bool visible) {
    for (manip_button* b : m_buttons)
        if (b->type() == type) b->setVisible(visible);
}

void gl_view::update() {
    m_scene->update(QRectF());
    viewport()->update();
    QWidget::update();
}

void gl_view::on_selected(manip_button::type_e type) {
    emit on_button_selected(type);
}

void gl_view::paintEvent(QPaintEvent* event) {
    const QFontMetrics metrics(m_caption->font());
    const double x = m_scene->width() - (metrics.horizontalAdvance(m_caption->toPlainText()) + 10);
    m_caption->setPos(x, m_caption->pos().y());
    QGraphicsView::paintEvent(event);
}

void gl_view::resizeEvent(QResizeEvent* event) {
    m_scene->setSceneRect(QRectF(QRect(QPoint(0, 0), event->size())));
    QGraphicsView::resizeEvent(event);
}

void gl_view::mousePressEvent(QMouseEvent* event) {
    QGraphicsView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        if (!m_buttons.isEmpty()) {
            const manip_button* first = m_buttons.first();
            const QRect strip(0, 0, first->width() * static_cast<int>(m_buttons.size()), first->height());
            if (strip.contains(event->position().toPoint())) return;
        }
        emit on_mouse_left_down(event);
    } else if (event->button() == Qt::RightButton) {
        emit on_mouse_right_down(event);
    }
}

void gl_view::mouseReleaseEvent(QMouseEvent* event) {
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit on_mouse_left_up(event);
    else if (event->button() == Qt::RightButton)
        emit on_mouse_right_up(event);
}

void gl_view::mouseDoubleClickEvent(QMouseEvent* event) {
    QGraphicsView::mouseDoubleClickEvent(event);
    emit on_mouse_double_click(event);
}

void gl_view::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
    emit on_mouse_move(event);
}

void gl_view::keyPressEvent(QKeyEvent* event) {
    QGraphicsView::keyPressEvent(event);
    emit on_key_press(event);
}

void gl_view::wheelEvent(QWheelEvent* event) {
    QGraphicsView::wheelEvent(event);
    emit on_wheel_event(event);
}

void gl_view::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit on_mouse_enter(event);
}

void gl_view::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit on_mouse_leave(event);
}
