#pragma once

#include <QObject>
#include <QSize>
#include <QStyledItemDelegate>

#include "nwidgets_export.h"

class QAbstractItemView;
class QListView;
class QSlider;

// An item delegate for list views in icon mode that stretches items so that each row of icons
// fills the view's width exactly. Concrete delegates give the size they want in itemSizeHint.
class NWIDGETS_EXPORT IconModeSizeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    IconModeSizeDelegate();
    explicit IconModeSizeDelegate(QObject* parent);
    ~IconModeSizeDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    virtual QSize itemSizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const = 0;

    // The width of an item minus the width of its icon; negative until an item was measured.
    int sizeWidthMinusIconWidth() const { return m_sizeWidthMinusIconWidth; }

signals:
    void iconDeltaChanged();

private:
    mutable int m_sizeWidthMinusIconWidth = -1;
};

// Keeps an icon-size slider's maximum low enough that at least two icons fit in a row of the
// list view, never above the maximum the slider had when this was made.
class NWIDGETS_EXPORT EnsureTwoIconsOnSliderMax : public QObject {
    Q_OBJECT

public:
    EnsureTwoIconsOnSliderMax(QSlider* slider, QListView* view);
    ~EnsureTwoIconsOnSliderMax() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateSliderMax();

private:
    QSlider* m_slider = nullptr;
    QListView* m_view = nullptr;
    int m_originalMax = 0;
};

// Scroll bars never overlap the views' contents here.
class NWIDGETS_EXPORT ScrollbarHelper {
public:
    static int overlapScrollbarBugPixels(const QAbstractItemView* view, Qt::Orientation orientation);
    static QSize overlapScrollbarBugSize(const QAbstractItemView* view);
};
