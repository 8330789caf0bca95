#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTreeWidgetItem>

#include "nwidgets_export.h"

class QTreeWidget;

// One row of the application's shortcut editor: a category row, or a shortcut row under its
// category. Column 0 shows the cleaned name and holds the id (Qt::UserRole) and, for shortcut
// rows, the kind (Qt::UserRole + 2: 3 keyboard, 0 to 2 a mouse action's category); columns 1
// and 3 show the current and the default shortcut readably and hold their key texts
// (Qt::UserRole + 1).
class NWIDGETS_EXPORT NShortcutTreeItem : public QTreeWidgetItem {
public:
    NShortcutTreeItem(QTreeWidget* tree, const QString& id, const QString& name);
    NShortcutTreeItem(NShortcutTreeItem* parent, const QString& id, const QString& name);
    NShortcutTreeItem(const NShortcutTreeItem& other) = default;
    NShortcutTreeItem& operator=(const NShortcutTreeItem& other) = default;
    ~NShortcutTreeItem() override;

    QString id() const;
    void setItemText(int column, const QString& text);
    void setShortcut(const QString& keyText);
    void setDefaultShortCut(const QString& keyText);
    QString shortcutInternalText() const;
    QString shortcutPublicText() const;
    QString defaultShortcutInternalText() const;
    bool isShortcutItem() const;
    bool isMouseShortcut(int* category) const;
    bool isTopLevel() const { return m_topLevel; }

    // The readable form of a stored key text (portable key sequence or mouse gesture text).
    static QString publicText(const QString& keyText);
    // "Shift+Ctrl+A, Alt+B" for the portable text "Ctrl+Shift+A, Alt+B".
    static QString convertPortableToLongName(QString portableText);
    static QString tr(const char* text) { return QCoreApplication::translate("NShortcutHandler", text); }

private:
    bool m_topLevel = false;
};

// Fills the editor's tree from the shortcut registry and writes edited rows back.
class NWIDGETS_EXPORT NShortcutGuiHelper {
public:
    // Category rows in the library's order, shortcut rows under them in id order.
    static void buildTree(QTreeWidget* tree);
    // Writes every shortcut row's key into the registry, re-applies and stores the table; with a
    // null tree only re-applies it.
    static void applyChanges(QTreeWidget* tree);
};
