#pragma once

#include <QHeaderView>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "nwidgets_export.h"

class NFlipLabel;
class QVBoxLayout;

// A foldable group of parameter editors: a header with the title's flip label and the widgets
// that stay visible, above the details that a click on the title folds in and out.
class NWIDGETS_EXPORT NParameterGroup : public QWidget {
    Q_OBJECT

public:
    NParameterGroup(const QString& title, QWidget* parent = nullptr);
    ~NParameterGroup() override;

    void setGroupWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    void addDetailWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    QWidget* groupLabel() const;
    void setOpen(bool open);
    QWidget* details() const { return m_details; }

signals:
    // Offered to owners, which emit it when an editor of the group changed a value.
    void valueUpdated();

protected slots:
    void widgetFlip();

private:
    NFlipLabel* m_label = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
    QWidget* m_details = nullptr;
    QVBoxLayout* m_detailsLayout = nullptr;
};

// A header whose column layout is kept in the settings ("ui.<name>"), with a menu to show and
// hide columns and a rule for the columns that start hidden when nothing is stored.
class NWIDGETS_EXPORT NPersistentHeaderView : public QHeaderView {
    Q_OBJECT

public:
    NPersistentHeaderView(const QString& name, Qt::Orientation orientation,
                          std::function<bool(int)> hiddenColumns, QWidget* parent = nullptr);
    ~NPersistentHeaderView() override;

    static std::function<bool(int)> hideColumns(const QList<int>& columns);
    static std::function<bool(int)> showColumns(const QList<int>& columns);
    // Takes effect at the next setModel.
    void setHiddenColumns(const QList<int>& columns);
    void setModel(QAbstractItemModel* model) override;
    // The column menu, built but not run (for the menu slot and its callers).
    QMenu* makeColumnMenu();

signals:
    void settingsNotRestored();

public slots:
    void onHeaderMenu(QPoint point);

private:
    QString m_name;
    std::function<bool(int)> m_hiddenColumns;
};
