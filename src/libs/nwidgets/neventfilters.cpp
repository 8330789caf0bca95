#include "neventfilters.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {
bool isClipboardKey(const QKeyEvent* key) {
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
           key->matches(QKeySequence::Paste);
}
}  // namespace

NCopyPasteEventFilter::NCopyPasteEventFilter(QAbstractItemView* view) : QObject(view) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

NCopyPasteEventFilter::NCopyPasteEventFilter(QObject* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

NCopyPasteEventFilter::~NCopyPasteEventFilter() = default;

bool NCopyPasteEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isClipboardKey(key)) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            emit copyPressed();
            return true;
        }
        if (key->matches(QKeySequence::Cut)) {
            emit cutPressed();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            emit pastePressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

KeyToSignalFilter::KeyToSignalFilter(QObject* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

KeyToSignalFilter::~KeyToSignalFilter() = default;

bool KeyToSignalFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit enterPressed();
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit escapePressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
