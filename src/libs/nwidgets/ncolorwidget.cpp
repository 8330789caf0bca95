/*
 * Shows a colour as a filled swatch and lets the user change it by a drop or through a colour
 * dialog. m_color holds the whole colour and m_active the entry on display; the colour setters, a
 * drop and the dialog's changes assign both before updateFillBrush turns m_active and the kept
 * opacity into the frame's brush. Colours set by callers are passed to an open dialog through its
 * NoSignal calls, while setColorFromDialog takes changes the other way and announces them. The
 * dialog is built on demand and given up when the swatch is hidden.
 */
#include "ncolorwidget.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>
#include <NMimeTypes.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <cmath>

#include "ncolordialog.h"
#include "ncolordrag.h"
#include "nstyleicon.h"
#include "release_agent/release_agent.h"

NColorWidget::NColorWidget(const nsg::Color& color, const QSize& size, bool opensDialog, QWidget* parent)
    : NFrame(parent),
      m_color(color),
      m_active(color.getActive()),
      m_opensDialog(opensDialog),
      m_toolTipText(QString::fromStdString(color.getColorName())),
      m_overlayIcon(NStyleIcon(QStringLiteral(":ui/icons/multicolor_overlay_label"))) {
    NGammaPolicy* policy = NGammaPolicy::get();
    // The brush holds a colour that is already corrected, so it must be rebuilt when the gamma
    // setting changes; a mere repaint would keep the old shade.
    connect(policy, &NGammaPolicy::gammaCorrectChanged, this, &NColorWidget::updateFillBrush);
    connect(policy, &NGammaPolicy::gammaChanged, this, &NColorWidget::updateFillBrush);
    QWidget::setToolTip(m_toolTipText);
    updateFillBrush();
    setFixedSize(size);
    setAcceptDrops(true);
}

NColorWidget::~NColorWidget() {
    // A dialog still open, or waiting for its deferred delete, goes with the children after this
    // object has stopped being an NColorWidget: its signals must not reach our members then.
    for (NColorDialog* dialog : findChildren<NColorDialog*>(Qt::FindDirectChildrenOnly))
        disconnect(dialog, nullptr, this, nullptr);
}

void NColorWidget::setColor(const QColor& color, bool withAlpha) {
    // The opacity is stored first because setActiveColor rebuilds the brush from it. Without
    // withAlpha, an opacity kept by an earlier call stays in force.
    if (withAlpha) {
        m_hasAlpha = true;
        m_alpha = float(color.alphaF());
    }
    setActiveColor(colorFromQColor(color, QString()));
}

QColor NColorWidget::getQColor() const {
    QColor c = toQColor(m_active);
    if (m_hasAlpha) c.setAlphaF(m_alpha);
    return c;
}

void NColorWidget::setToolTip(const QString& text) {
    m_toolTipText = text;
    QWidget::setToolTip(text);
}

void NColorWidget::setBorderActive(bool active) {
    setProperty("ActiveBorder", active);
    // Style sheet rules that select on a property are not looked up again when the property
    // changes; removing and reapplying the style forces that.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void NColorWidget::setActiveColor(NColor color) {
    m_pixmapMode = false;
    m_active = color;
    // The colour may be shared with the caller's value: change our own copy only.
    m_color.detach();
    m_color.setColor(color, nsg::Color::UseNewName);
    updateFillBrush();
    if (m_dialog) m_dialog->setActiveColorNoSignal(m_active);
}

void NColorWidget::setColor(nsg::Color c) {
    m_pixmapMode = false;
    // Has to be read before c is moved from below.
    m_active = c.getActive();
    m_color = std::move(c);
    updateFillBrush();
    if (m_dialog) m_dialog->setColorNoSignal(m_color);
}

void NColorWidget::setPixmap(QPixmap px) {
    // Only the fill changes: m_color and m_active keep the last colour, and a later setColor or
    // setActiveColor ends pixmap mode.
    m_pixmapMode = true;
    setFillBrush(QBrush(px));
    update();
}

void NColorWidget::updateFillBrush() {
    const QColor shown = toGammaCorrectedQColor(m_active);
    // An opacity of 0.99 or more counts as opaque and gets a plain brush, while 0.5 gets the
    // pattern. The image takes the swatch's size, which the constructor fixes.
    if (m_hasAlpha && std::fabs(m_alpha) < 0.99f) {
        // Over a black-and-white dot pattern, so that the opacity shows.
        QImage image(size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        // A new QImage has undefined pixels and the pattern paints only its dots, so white must
        // cover the whole image first.
        painter.fillRect(image.rect(), Qt::white);
        painter.fillRect(image.rect(), QBrush(Qt::black, Qt::Dense5Pattern));
        QColor translucent = shown;
        translucent.setAlphaF(m_alpha);
        painter.fillRect(image.rect(), translucent);
        painter.end();
        setFillBrush(QBrush(image));
    } else {
        setFillBrush(QBrush(shown));
    }
    update();
}

void NColorWidget::mousePressEvent(QMouseEvent* event) {
    // Sent whichever button is pressed, and ahead of the dialog, because a modal dialog keeps
    // showColorDialog from returning until it closes.
    emit clicked(m_active);
    if (m_opensDialog && event->button() == Qt::LeftButton) showColorDialog();
    event->accept();
}

void NColorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers an ordinary press before the double click, so clicked has already been emitted,
    // and the dialog possibly opened, by now.
    emit doubleClicked(m_active);
    event->accept();
}

void NColorWidget::paintEvent(QPaintEvent* event) {
    NFrame::paintEvent(event);
    if (!m_color.isMultiColor()) return;
    const QPixmap pixmap = m_overlayIcon.pixmap(size(), QIcon::Normal, QIcon::Off);
    if (pixmap.isNull()) return;
    const QSizeF full = pixmap.deviceIndependentSize();
    // The overlay is drawn at 60 percent, against the right edge and centred vertically. A 20 by
    // 20 pixmap in a 40 by 20 swatch becomes 12 by 12 at x 28, y 4.
    const int w = int(std::lround(full.width() * 0.6));
    const int h = int(std::lround(full.height() * 0.6));
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(width() - w, (height() - h) / 2, w, h), pixmap);
}

void NColorWidget::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (release_agent::isFeatureEnabled("multi_colors", false) && data->hasFormat(NMimeTypes::MULTI_COLOR)) {
        event->acceptProposedAction();
    } else if (data->hasColor() || data->hasFormat(NMimeTypes::COLOR)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void NColorWidget::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    nsg::Color dropped;
    // The first format present wins, so a drag that carries several is read as a Qt colour before
    // the two record formats are tried.
    if (data->hasColor())
        dropped = colorFromQtColorData(*data);
    else if (data->hasFormat(NMimeTypes::COLOR))
        dropped = colorFromColorRecord(data->data(NMimeTypes::COLOR));
    else if (data->hasFormat(NMimeTypes::MULTI_COLOR))
        dropped = colorFromMultiColorRecords(data->data(NMimeTypes::MULTI_COLOR));
    else {
        event->ignore();
        return;
    }
    nsg::Color result = dropped;
    if (event->modifiers() & Qt::ShiftModifier) {
        // With Shift the dropped colour is added to the present one instead of replacing it. The
        // clone keeps the addition away from other holders of the shared colour.
        result = m_color.detachedClone();
        result.appendColor(dropped);
    }
    m_active = result.getActive();
    m_color = result;
    setToolTip(QString::fromStdString(m_active.name()));
    updateFillBrush();
    if (m_dialog) m_dialog->setColorNoSignal(m_color);
    emit colorUpdated(m_color);
    emit editingFinished();
    event->acceptProposedAction();
}

void NColorWidget::hideEvent(QHideEvent* event) {
    if (m_dialog) {
        // The deferred delete lets dialog code that is still running finish, and clearing the
        // pointer at once makes the next showColorDialog build a new dialog.
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    NFrame::hideEvent(event);
}

void NColorWidget::showColorDialog() {
    if (m_dialog) {
        if (!m_dialog->isHidden()) {
            m_dialog->show();
            m_dialog->raise();
            return;
        }
        // A dialog that was closed but not deleted is replaced, so that the new one starts from
        // the current colour, title and options.
        delete m_dialog;
        m_dialog = nullptr;
    }
    auto* dialog = new NColorDialog(this, m_color, m_toolTipText, m_library);
    m_dialog = dialog;
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        // An old dialog may be destroyed after a newer one has taken its place; the comparison
        // keeps its end from clearing the newer pointer.
        if (m_dialog == dialog) m_dialog = nullptr;
    });
    dialog->showKelvinAsDefaultColorInput(m_kelvinInput);
    if (m_saveToLibraryButton) dialog->showSaveToLibraryButton();
    if (release_agent::isFeatureEnabled("multi_colors", false) && m_makeMultiColorButton)
        dialog->showMakeMultiColorButton();
    if (m_hasAlpha) dialog->setTransparency(m_alpha);
    if (!m_title.isEmpty())
        dialog->setWindowTitle(QStringLiteral("%1 - %2").arg(dialog->windowTitle(), m_title));
    // Connected after the options are applied, so that nothing emitted during the setup comes back
    // as a user's edit.
    connect(dialog, &NColorDialog::colorChanged, this, &NColorWidget::setColorFromDialog);
    connect(dialog, &QDialog::accepted, this, &NColorWidget::editingFinished);
    connect(dialog, &NColorDialog::saveColorToLibrary, this, &NColorWidget::saveColorToLibrary);
    connect(dialog, &QDialog::finished, this, [this](int) { setBorderActive(false); });
    // Must precede exec, which blocks; finished takes the border off again on both accept and
    // reject.
    setBorderActive(true);
    if (m_modal) {
        dialog->exec();
        if (m_dialog == dialog) m_dialog = nullptr;
        dialog->deleteLater();
    } else {
        dialog->show();
    }
}

void NColorWidget::cancelColorDialog() {
    // Rejecting hides the dialog and resets the border through finished, but m_dialog stays set
    // until the next opening, a hide of the swatch or the dialog's destruction.
    if (m_dialog) m_dialog->reject();
}

void NColorWidget::setColorFromDialog(nsg::Color c, bool) {
    m_active = c.getActive();
    m_pixmapMode = false;
    m_color = std::move(c);
    // Opacity is fetched from the dialog separately, and only if this swatch keeps one. It must be
    // current before the brush is rebuilt.
    if (m_hasAlpha && m_dialog) m_alpha = float(m_dialog->getQColor().alphaF());
    updateFillBrush();
    setToolTip(QString::fromStdString(m_color.getColorName()));
    emit colorUpdated(m_color);
}
