#include "nfileedits.h"

#include <NCoreUtils.h>
#include <NMimeTypes.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "nstyleicon.h"
#include "ntoolbutton.h"

QValidator::State FileValidator::validate(QString& input, int&) const {
    static const QString forbidden = QStringLiteral("/\\?*\"|:<>");
    for (QChar c : input)
        if (forbidden.contains(c)) return Invalid;
    return Acceptable;
}

NFileEdit::NFileEdit() {
    setup(QString());
}

NFileEdit::NFileEdit(const QString& text) {
    setup(text);
}

void NFileEdit::setup(const QString& text) {
    setValidator(new FileValidator(this));
    setText(text);
}

// ---------------------------------------------------------------------------------------------

NFileNameDisplay::NFileNameDisplay(const QString& label, Buttons buttons) {
    makeLayout(buttons, label);
}

NFileNameDisplay::NFileNameDisplay(Buttons buttons) {
    makeLayout(buttons, QString());
}

void NFileNameDisplay::makeLayout(Buttons buttons, const QString& label) {
    m_rowLayout = new QHBoxLayout(this);
    setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    if (!label.isEmpty()) m_rowLayout->addWidget(new QLabel(label, this));
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setReadOnly(true);
    m_lineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lineEdit, &QWidget::customContextMenuRequested, this, &NFileNameDisplay::contextMenu);
    m_rowLayout->addWidget(m_lineEdit, 1);

    auto make = [&](Button flag, const char* text, const char* icon, void (NFileNameDisplay::*signal)(),
                    QAction*& slot) {
        if (!buttons.testFlag(flag)) return;
        slot = new QAction(tr(text), this);
        if (icon) slot->setIcon(NStyleIcon(QString::fromLatin1(icon)));
        connect(slot, &QAction::triggered, this, signal);
        if (icon) {
            auto* button = new NToolButton(NToolButton::Flat, this);
            button->setDefaultAction(slot);
            m_rowLayout->addWidget(button);
        }
    };
    make(Open, QT_TR_NOOP("Open"), ":ui/icons/folder", &NFileNameDisplay::openClicked, m_openAction);
    make(Refresh, QT_TR_NOOP("Reload"), ":ui/icons/refresh", &NFileNameDisplay::refreshClicked,
         m_refreshAction);
    make(Remove, QT_TR_NOOP("Remove"), ":ui/icons/delete", &NFileNameDisplay::removeClicked, m_removeAction);
    make(Replace, QT_TR_NOOP("Replace and retain size"), nullptr, &NFileNameDisplay::replaceClicked,
         m_replaceAction);
}

void NFileNameDisplay::setFilename(const QString& path) {
    m_path = path;
    const QFileInfo info(path);
    m_lineEdit->setText(info.fileName());
    m_absolutePath = info.exists() ? info.absoluteFilePath() : QString();
    m_lineEdit->setToolTip(m_absolutePath);
}

void NFileNameDisplay::clearFilename() {
    m_path.clear();
    m_absolutePath.clear();
    m_lineEdit->clear();
    m_lineEdit->setToolTip(QString());
}

QString NFileNameDisplay::filename() const {
    return m_lineEdit->text();
}

void NFileNameDisplay::setDropPattern(const QString& pattern) {
    setAcceptDrops(true);
    m_dropPattern = pattern;
}

void NFileNameDisplay::setEnabled(bool enabled, bool removeEnabled) {
    m_lineEdit->setEnabled(enabled);
    if (m_openAction) m_openAction->setEnabled(enabled);
    if (m_refreshAction) m_refreshAction->setEnabled(enabled);
    if (m_removeAction) m_removeAction->setEnabled(removeEnabled);
}

void NFileNameDisplay::setOpenToolTip(const QString& text) {
    if (m_openAction) m_openAction->setToolTip(text);
}

void NFileNameDisplay::setRefreshToolTip(const QString& text) {
    if (m_refreshAction) m_refreshAction->setToolTip(text);
}

void NFileNameDisplay::setRemoveToolTip(const QString& text) {
    if (m_removeAction) m_removeAction->setToolTip(text);
}

void NFileNameDisplay::addWidget(QWidget* widget) {
    m_rowLayout->addWidget(widget, 0);
}

QMenu* NFileNameDisplay::makeContextMenu() {
    auto* menu = new QMenu;
    if (!m_absolutePath.isEmpty()) {
        const QString path = m_absolutePath;
        connect(menu->addAction(tr("Copy Path")), &QAction::triggered, menu,
                [path] { QApplication::clipboard()->setText(path); });
        connect(menu->addAction(tr("Show in Folder")), &QAction::triggered, menu,
                [path] { vorn::showInFolder(path); });
    }
    menu->addSeparator();
    for (QAction* action : {m_refreshAction, m_openAction, m_removeAction, m_replaceAction})
        if (action) menu->addAction(action);
    return menu;
}

void NFileNameDisplay::contextMenu(const QPoint& point) {
    QMenu* menu = makeContextMenu();
    menu->exec(m_lineEdit->mapToGlobal(point));
    delete menu;
}

QString NFileNameDisplay::filenameFromMime(const QMimeData* data) const {
    if (!data) return QString();
    for (const QString& name : {NMimeTypes::decodeTexture(data), NMimeTypes::decodeEnvironment(data),
                                NMimeTypes::decodeBackplate(data)})
        if (!name.isEmpty()) return name;
    const QList<QUrl> urls = data->urls();
    if (urls.size() == 1 && urls.first().isLocalFile()) return urls.first().toLocalFile();
    return QString();
}

void NFileNameDisplay::dragEnterEvent(QDragEnterEvent* event) {
    const QString name = filenameFromMime(event->mimeData());
    if (name.isEmpty()) {
        event->ignore();
        return;
    }
    if (m_dropPattern.isEmpty() || QDir::match(m_dropPattern, QFileInfo(name).fileName()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NFileNameDisplay::dragMoveEvent(QDragMoveEvent* event) {
    if (m_lineEdit->geometry().contains(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NFileNameDisplay::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void NFileNameDisplay::dropEvent(QDropEvent* event) {
    const QString name = filenameFromMime(event->mimeData());
    if (name.isEmpty()) {
        event->ignore();
        return;
    }
    emit filenameDropped(name);
    event->acceptProposedAction();
}
