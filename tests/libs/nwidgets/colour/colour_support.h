#pragma once

#include <NColor.h>
#include <NColorStream.h>
#include <NGammaPolicy.h>

#include <QApplication>
#include <QByteArray>
#include <QDataStream>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QWidget>

// Sets the display gamma while it lives.
class GammaScope {
public:
    GammaScope(bool enabled, float gamma) {
        NGammaPolicy::get()->setGamma(gamma);
        NGammaPolicy::get()->setEnableGammaCorrection(enabled);
    }
    ~GammaScope() {
        NGammaPolicy::get()->setGamma(m_gamma);
        NGammaPolicy::get()->setEnableGammaCorrection(m_enabled);
    }

private:
    float m_gamma = NGammaPolicy::get()->getGamma();
    bool m_enabled = NGammaPolicy::get()->isGammaCorrectionEnabled();
};

inline QByteArray colorRecord(const NColor& color) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << color;
    return bytes;
}

inline NColor named(NColor color, const char* name) {
    color.setName(name);
    return color;
}

// Delivers a drag of `data` to `pos` of the widget and drops it there, as a drag from elsewhere
// would (Qt hands the drop only to the widget that took the drag's entry); returns whether the
// drop was accepted.
inline bool dropOn(QWidget* widget, const QMimeData& data, QPoint pos,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

inline bool dragEnters(QWidget* widget, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    return enter.isAccepted();
}

inline bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
