/*
 * Keeps a button's down and hover bits in m_state and paints the icon that matches them. The
 * constructor loads the icon files for the type; the mouse handlers and set_pressed change the
 * bits and request a repaint, and paintEvent turns the bits into a QIcon mode and state. An owner
 * that only wants to synchronise the look calls set_pressed with notify off, while a mouse release
 * emits on_selected whichever way it toggles the button.
 */
#include "manip_button.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QPaintEvent>
#include <QPainter>

namespace {

struct button_look {
    const char* stem;
    const char* tooltip;
};

// The rows follow the numbers of type_e, which start at 1, so pan (1) reads looks[0]. A new type
// needs its row at the same place and a higher upper bound here. Any other number gives null,
// which leaves the button without icon and tooltip.
const button_look* look_of(manip_button::type_e type) {
    // QT_TRANSLATE_NOOP only marks the texts for translation; the constructor's tr() looks them
    // up, so the context given here has to be the class name.
    static const button_look looks[] = {
        {"pan", QT_TRANSLATE_NOOP("manip_button", "Pan")},
        {"zoom_in", QT_TRANSLATE_NOOP("manip_button", "Zoom in")},
        {"zoom_out", QT_TRANSLATE_NOOP("manip_button", "Zoom out")},
        {"fit", QT_TRANSLATE_NOOP("manip_button", "Fit")},
        {"shaded", QT_TRANSLATE_NOOP("manip_button", "Shaded mode")},
        {"wired", QT_TRANSLATE_NOOP("manip_button", "Wired mode")},
        {"ruler", QT_TRANSLATE_NOOP("manip_button", "Measure")},
    };
    const int i = static_cast<int>(type);
    return i >= 1 && i <= 7 ? &looks[i - 1] : nullptr;
}

}  // namespace

manip_button::manip_button(type_e type, QWidget* parent) : QWidget(parent), m_type(type) {
    // Registration by name lets the type be passed through queued connections.
    qRegisterMetaType<manip_button::type_e>("manip_button::type_e");
    setObjectName(QStringLiteral("ManipButton"));
    setAttribute(Qt::WA_MouseTracking);
    if (const button_look* look = look_of(type)) {
        const QString stem = QStringLiteral(":/%1").arg(QLatin1String(look->stem));
        // These three mode and state pairs are the ones paintEvent asks for; change them together.
        m_icon.addFile(stem + QStringLiteral("_n.png"), m_icon_size, QIcon::Normal, QIcon::Off);
        m_icon.addFile(stem + QStringLiteral("_hover.png"), m_icon_size, QIcon::Normal, QIcon::On);
        m_icon.addFile(stem + QStringLiteral("_down.png"), m_icon_size, QIcon::Active, QIcon::On);
        setToolTip(tr(look->tooltip));
    }
    // The 4 extra pixels are a line and a margin of one pixel each on both sides, so a 16 pixel
    // icon gives a 20 pixel button.
    setFixedSize(m_icon_size + QSize(4, 4));
}

void manip_button::set_pressed(bool on, bool notify) {
    if (on) {
        // A button that is already down returns here, so a repeated call does not emit on_selected
        // again.
        if (m_state & down_bit) return;
        m_state |= down_bit;
        update();
        if (notify) emit on_selected(m_type);
        return;
    }
    m_state &= ~down_bit;
    update();
}

void manip_button::enterEvent(QEnterEvent* event) {
    // A button that is down does not take the hover bit. If it is released after the mouse came in
    // that way, it shows the normal icon until the mouse enters again.
    if (!(m_state & (down_bit | hover_bit))) {
        m_state |= hover_bit;
        update();
    }
    QWidget::enterEvent(event);
}

void manip_button::leaveEvent(QEvent* event) {
    m_state &= ~hover_bit;
    // The down look is the same with and without hover, so a repaint would change nothing.
    if (!(m_state & down_bit)) update();
    QWidget::leaveEvent(event);
}

void manip_button::mouseReleaseEvent(QMouseEvent* event) {
    // Every release counts as a click, wherever it happens.
    m_state ^= down_bit;
    update();
    emit on_selected(m_type);
    QWidget::mouseReleaseEvent(event);
}

void manip_button::paintEvent(QPaintEvent* event) {
    const bool down = m_state & down_bit;
    // Down wins over hover: down asks for Active/On, hover alone for Normal/On, neither for
    // Normal/Off.
    const QPixmap pixmap = m_icon.pixmap(m_icon_size, down ? QIcon::Active : QIcon::Normal,
                                         (m_state & (down_bit | hover_bit)) ? QIcon::On : QIcon::Off);
    // The buttons sit over GL viewports whose depth test must not hide them.
    const bool gl = QOpenGLContext::currentContext() != nullptr;
    // glIsEnabled needs a current context, so the context test has to come first.
    const bool depth_test = gl && glIsEnabled(GL_DEPTH_TEST);
    if (depth_test) glDisable(GL_DEPTH_TEST);

    QPainter painter(this);
    QRect r = event->rect();
    painter.fillRect(r, m_sep_line_color);
    r.adjust(1, 1, -1, -1);
    painter.fillRect(r, palette().brush(QPalette::Current, QPalette::Window));
    r.adjust(1, 1, -1, -1);
    if (!pixmap.isNull() && pixmap.height() > 0) {
        // The width follows from the height to keep the picture's proportions: a 24 x 48 pixmap
        // drawn 16 high is 8 wide, centred between the sides.
        const double w = static_cast<double>(pixmap.width()) / pixmap.height() * r.height();
        painter.drawPixmap(static_cast<int>(r.left() + (r.width() - w) * 0.5), r.top(), static_cast<int>(w),
                           r.height(), pixmap);
    }
    // The painter has to finish its drawing while the depth test is still off, hence the explicit
    // end before it is restored.
    painter.end();

    if (depth_test) glEnable(GL_DEPTH_TEST);
}
