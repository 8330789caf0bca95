#pragma once

#include <QFlags>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include "nwidgets_export.h"

class QAction;
class QHBoxLayout;
class QMenu;
class QMimeData;

// Refuses any of / \ ? * " | : < > in a file name; everything else, the empty text included, is
// acceptable.
class NWIDGETS_EXPORT FileValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A line edit for a bare file name (no folders, no wildcards).
class NWIDGETS_EXPORT NFileEdit : public QLineEdit {
    Q_OBJECT

public:
    NFileEdit();
    explicit NFileEdit(const QString& text);

private:
    void setup(const QString& text);
};

// Shows the file a setting refers to: its name in a read-only field, optional Open, Reload and
// Remove buttons, a menu to copy the path or show the file in the file browser, and dropped files
// of the right kind. It reports wishes through signals; the owner acts on them.
class NWIDGETS_EXPORT NFileNameDisplay : public QWidget {
    Q_OBJECT

public:
    enum Button { Open = 1, Refresh = 2, Remove = 4, Replace = 8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    NFileNameDisplay(const QString& label, Buttons buttons);
    explicit NFileNameDisplay(Buttons buttons);

    void setFilename(const QString& path);
    void clearFilename();
    QString path() const { return m_path; }
    QString filename() const;
    QString absolutePath() const { return m_absolutePath; }
    void setDropPattern(const QString& pattern);
    // The field, Open and Reload follow `enabled`, Remove follows `removeEnabled`.
    void setEnabled(bool enabled, bool removeEnabled);
    void setOpenToolTip(const QString& text);
    void setRefreshToolTip(const QString& text);
    void setRemoveToolTip(const QString& text);
    void addWidget(QWidget* widget);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QAction* openAction() const { return m_openAction; }
    QAction* refreshAction() const { return m_refreshAction; }
    QAction* removeAction() const { return m_removeAction; }
    QAction* replaceAction() const { return m_replaceAction; }
    // The field's context menu, built but not run; the caller owns it.
    QMenu* makeContextMenu();

signals:
    void openClicked();
    void refreshClicked();
    void removeClicked();
    void replaceClicked();
    void filenameDropped(QString filename);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void makeLayout(Buttons buttons, const QString& label);
    void contextMenu(const QPoint& point);
    QString filenameFromMime(const QMimeData* data) const;

    QLineEdit* m_lineEdit = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QString m_dropPattern;
    QString m_path;
    QString m_absolutePath;
    QAction* m_openAction = nullptr;
    QAction* m_refreshAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_replaceAction = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NFileNameDisplay::Buttons)
