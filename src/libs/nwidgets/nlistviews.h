#pragma once

#include <QColor>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "nwidgets_export.h"

class QLabel;
class QMimeData;
class NToolButton;

// A line edit whose placeholder can be coloured from the style sheet and whose preferred width
// can be given in characters.
class NWIDGETS_EXPORT NLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor placeholderTextColor READ placeholderTextColor WRITE setPlaceholderTextColor)

public:
    NLineEdit(const QString& text, QWidget* parent);
    explicit NLineEdit(QWidget* parent = nullptr);

    void setStyleablePlaceholderText(const QString& text) { m_styleablePlaceholder = text; }
    QString styleablePlaceholderText() const { return m_styleablePlaceholder; }
    void setMinimalTextWidth(int characters) { m_minimalTextWidth = characters; }
    int minimalTextWidth() const { return m_minimalTextWidth; }
    QColor placeholderTextColor() const { return m_placeholderColor; }
    void setPlaceholderTextColor(const QColor& colour) { m_placeholderColor = colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_styleablePlaceholder;
    int m_minimalTextWidth = -1;
    QColor m_placeholderColor{QStringLiteral("#9e9e9e")};
};

// A wrapping list view prepared for drag and drop, with a Copy shortcut, requests for custom
// tooltips and an optional mode in which a drop goes to every selected item.
class NWIDGETS_EXPORT NListView : public QListView {
    Q_OBJECT

public:
    explicit NListView(QWidget* parent = nullptr);

    void setExtendDropToSelection(bool on) { m_extendDropToSelection = on; }
    bool extendDropToSelection() const { return m_extendDropToSelection; }

signals:
    void beginDropSelection();
    void endDropSelection();
    void dragEnter();
    void dragLeave();
    void toolTipRequested(QModelIndex idx);
    void toolTipHideRequest();
    void copyRequest();

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // The selected indexes the model lets drag, in selection order.
    QList<QModelIndex> draggableIndices() const;

private:
    QList<QPersistentModelIndex> getDropTargets(const QDropEvent* event);
    bool dropOn(const QDropEvent* event, const QList<QPersistentModelIndex>& targets);
    void doExtendDropToSelection(QDropEvent* event);

    bool m_extendDropToSelection = false;
};

// A list view that turns Ctrl with the wheel or with plus and minus into a zoom request; the
// owner decides the item size.
class NWIDGETS_EXPORT NListViewWithZoom : public NListView {
    Q_OBJECT

public:
    explicit NListViewWithZoom(QWidget* parent = nullptr);

signals:
    void resize(int delta);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A list widget that accepts any drop and hands the data to its owner.
class NWIDGETS_EXPORT NListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit NListWidget(QWidget* parent = nullptr);

signals:
    void gotDropData(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A list widget whose preferred width follows its widest item.
class NWIDGETS_EXPORT NListWidgetWithSizeHint : public QListWidget {
    Q_OBJECT

public:
    explicit NListWidgetWithSizeHint(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// A header label with an add button above a list the owner gives.
class NWIDGETS_EXPORT NListWithAddition : public QVBoxLayout {
    Q_OBJECT

public:
    NListWithAddition(QString title, QString toolTip, QWidget* list);

    void show();
    void hide();
    QLabel* headerLabel() const { return m_label; }
    NToolButton* addButton() const { return m_addButton; }
    QWidget* list() const { return m_list; }

signals:
    void addItem();

private:
    QLabel* m_label = nullptr;
    NToolButton* m_addButton = nullptr;
    QWidget* m_list = nullptr;
};

// A view of a source model without its icons.
class NWIDGETS_EXPORT NRemoveIconProxyModel : public QSortFilterProxyModel {
public:
    explicit NRemoveIconProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// The drag picture of one item (its icon or pixmap within 100 x 100) or of several (the icons
// fanned out over 28 pixels, the last on top). `indexes` must not be empty.
NWIDGETS_EXPORT QPixmap makeDragPixmap(QAbstractItemModel* model, const QList<QModelIndex>& indexes,
                                       int role);
