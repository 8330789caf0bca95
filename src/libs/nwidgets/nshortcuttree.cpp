#include "nshortcuttree.h"

#include <QHash>
#include <QKeySequence>
#include <QSet>
#include <QTreeWidget>

#include "nmouseshortcut.h"
#include "nshortcuthandler.h"

namespace {

constexpr int IdRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;

QString cleaned(QString name) {
    static const QString placeholder = QStringLiteral("!#AND_REPLACEMENT#!");
    name.remove(QStringLiteral("..."));
    name.replace(QStringLiteral("&&"), placeholder);
    name.remove(QLatin1Char('&'));
    name.replace(placeholder, QStringLiteral("&"));
    return name;
}

}  // namespace

NShortcutTreeItem::NShortcutTreeItem(QTreeWidget* tree, const QString& id, const QString& name)
    : QTreeWidgetItem(tree, 0), m_topLevel(true) {
    setData(0, IdRole, id);
    setText(0, cleaned(name));
}

NShortcutTreeItem::NShortcutTreeItem(NShortcutTreeItem* parent, const QString& id, const QString& name)
    : QTreeWidgetItem(parent, 0), m_topLevel(false) {
    setData(0, IdRole, id);
    setText(0, cleaned(name));
}

NShortcutTreeItem::~NShortcutTreeItem() = default;

QString NShortcutTreeItem::id() const {
    return data(0, IdRole).toString();
}

void NShortcutTreeItem::setItemText(int column, const QString& text) {
    setText(column, cleaned(text));
}

void NShortcutTreeItem::setShortcut(const QString& keyText) {
    setText(1, publicText(keyText));
    setData(1, KeyRole, keyText);
}

void NShortcutTreeItem::setDefaultShortCut(const QString& keyText) {
    setText(3, publicText(keyText));
    setData(3, KeyRole, keyText);
}

QString NShortcutTreeItem::shortcutInternalText() const {
    return data(1, KeyRole).toString();
}

QString NShortcutTreeItem::shortcutPublicText() const {
    return publicText(shortcutInternalText());
}

QString NShortcutTreeItem::defaultShortcutInternalText() const {
    return data(3, KeyRole).toString();
}

bool NShortcutTreeItem::isShortcutItem() const {
    return childCount() == 0 && !m_topLevel;
}

bool NShortcutTreeItem::isMouseShortcut(int* category) const {
    if (!isShortcutItem()) return false;
    const int kind = data(0, KindRole).toInt();
    if (kind == 3) return false;
    if (category) *category = (kind == 1 || kind == 2) ? kind : 0;
    return true;
}

QString NShortcutTreeItem::publicText(const QString& keyText) {
    if (keyText.contains(QStringLiteral("!#")))
        return NMouseShortcut::buildFromExportedString(keyText).publicShortcutText();
    const QKeySequence sequence(keyText, QKeySequence::PortableText);
    if (sequence.toString(QKeySequence::PortableText).compare(keyText, Qt::CaseInsensitive) == 0)
        return sequence.toString(QKeySequence::NativeText);
    QString ctrl =
        QKeySequence(QStringLiteral("Ctrl+K"), QKeySequence::PortableText).toString(QKeySequence::NativeText);
    ctrl.remove(QLatin1Char('K'), Qt::CaseInsensitive).remove(QLatin1Char('+'));
    QString text = keyText;
    text.replace(QStringLiteral("Ctrl+"), ctrl).replace(QStringLiteral("Ctrl"), ctrl);
    return text;
}

QString NShortcutTreeItem::convertPortableToLongName(QString portableText) {
    const QKeySequence sequence(portableText, QKeySequence::PortableText);
    QString text;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        if (combination.toCombined() == 0) break;
        if (i > 0) text += QStringLiteral(", ");
        const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
        if (mods & Qt::MetaModifier) text += tr("Meta+");
        if (mods & Qt::AltModifier) text += tr("Alt+");
        if (mods & Qt::ShiftModifier) text += tr("Shift+");
        if (mods & Qt::ControlModifier) text += tr("Ctrl+");
        const int rest = combination.toCombined() &
                         ~int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        text += QKeySequence(rest).toString(QKeySequence::PortableText);
    }
    return text;
}

void NShortcutGuiHelper::buildTree(QTreeWidget* tree) {
    if (!tree) return;
    tree->clear();
    QHash<QString, NShortcutTreeItem*> rows;
    for (const auto& [id, name] : NShortcutHandler::globalShortcutSettings().categories) {
        if (rows.contains(id)) continue;
        NShortcutTreeItem* parent = nullptr;
        if (const qsizetype cut = id.lastIndexOf(QLatin1Char('#')); cut >= 0)
            parent = rows.value(id.left(cut));
        rows.insert(id,
                    parent ? new NShortcutTreeItem(parent, id, name) : new NShortcutTreeItem(tree, id, name));
    }
    NShortcutHandler* registry = NShortcutHandler::instance();
    for (const QString& id : registry->tableIds()) {
        const qsizetype dot = id.indexOf(QLatin1Char('.'));
        if (dot < 0) continue;
        NShortcutTreeItem* category = rows.value(id.left(dot));
        if (!category) continue;
        auto* row = new NShortcutTreeItem(category, id, QString());
        row->setItemText(0, registry->shortcutName(id));
        row->setShortcut(registry->getShortcutInfo(id));
        row->setDefaultShortCut(registry->defaultShortcutText(id));
        row->setData(0, KindRole, registry->shortcutKind(id));
    }
}

void NShortcutGuiHelper::applyChanges(QTreeWidget* tree) {
    NShortcutHandler* registry = NShortcutHandler::instance();
    if (!tree) {
        registry->applyCurrentSettingsToShortcuts();
        return;
    }
    const QList<QTreeWidgetItem*> items =
        tree->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive, 0);
    for (QTreeWidgetItem* item : items) {
        auto* row = dynamic_cast<NShortcutTreeItem*>(item);
        if (!row || !row->isShortcutItem()) continue;
        // A sub-category without entries has no children either; it is no shortcut.
        if (NShortcutHandler::globalShortcutSettings().categoryIds.contains(row->id())) continue;
        registry->setCurrentKeyText(row->id(), row->shortcutInternalText(), row->text(0));
    }
    registry->applyCurrentSettingsToShortcuts();
    registry->storeSettings();
}
