#include "niconviewsizing.h"

#include <QEvent>
#include <QListView>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <algorithm>

namespace {

// The width a row of items may use: room for a hidden vertical scroll bar stays reserved.
int usableViewportWidth(const QListView* view) {
    int width = view->viewport()->width();
    const QScrollBar* bar = view->verticalScrollBar();
    if (!bar->isVisible()) width -= bar->sizeHint().width();
    if (view->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, view))
        width -= 2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view);
    return width - 2;
}

}  // namespace

IconModeSizeDelegate::IconModeSizeDelegate() = default;

IconModeSizeDelegate::IconModeSizeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

IconModeSizeDelegate::~IconModeSizeDelegate() = default;

QSize IconModeSizeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize result = itemSizeHint(option, index);
    auto* view = qobject_cast<QListView*>(parent());
    if (!view || view->viewMode() != QListView::IconMode || !result.isValid()) return result;
    const bool wasNegative = m_sizeWidthMinusIconWidth < 0;
    m_sizeWidthMinusIconWidth = result.width() - option.decorationSize.width();
    if (wasNegative) {
        m_sizeWidthMinusIconWidth = std::min(m_sizeWidthMinusIconWidth, 0);
        emit const_cast<IconModeSizeDelegate*>(this)->iconDeltaChanged();
    }
    if (result.width() > 0) {
        const int usable = usableViewportWidth(view);
        const int n = usable / result.width();
        if (n != 0) result.setWidth(result.width() + (usable - n * result.width()) / n);
    }
    return result;
}

EnsureTwoIconsOnSliderMax::EnsureTwoIconsOnSliderMax(QSlider* slider, QListView* view)
    : QObject(nullptr), m_slider(slider), m_view(view) {
    setParent(view);
    connect(slider, &QObject::destroyed, this, [this] { m_slider = nullptr; });
    m_originalMax = slider->maximum();
    view->viewport()->installEventFilter(this);
    if (auto* delegate = qobject_cast<IconModeSizeDelegate*>(view->itemDelegate()))
        connect(delegate, &IconModeSizeDelegate::iconDeltaChanged, this,
                &EnsureTwoIconsOnSliderMax::updateSliderMax, Qt::QueuedConnection);
}

EnsureTwoIconsOnSliderMax::~EnsureTwoIconsOnSliderMax() = default;

bool EnsureTwoIconsOnSliderMax::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && m_slider && m_view && watched == m_view->viewport())
        updateSliderMax();
    return false;
}

void EnsureTwoIconsOnSliderMax::updateSliderMax() {
    if (!m_slider || !m_view || m_view->viewMode() != QListView::IconMode || !m_view->isVisible()) return;
    int w = usableViewportWidth(m_view) / 2;
    if (auto* delegate = qobject_cast<IconModeSizeDelegate*>(m_view->itemDelegate())) {
        if (delegate->sizeWidthMinusIconWidth() < 0) return;
        w -= delegate->sizeWidthMinusIconWidth();
    }
    m_slider->setMaximum(std::min(std::max(w, m_slider->minimum() + 16), m_originalMax));
}

int ScrollbarHelper::overlapScrollbarBugPixels(const QAbstractItemView*, Qt::Orientation) {
    return 0;
}

QSize ScrollbarHelper::overlapScrollbarBugSize(const QAbstractItemView*) {
    return QSize(0, 0);
}
