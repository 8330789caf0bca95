// The tree view and its state-icon delegate: presets, size from a text, tool tips, drops on the
// selection, the lock icon's look, place and clicks, and the copy key.

#include <gtest/gtest.h>
#include <nfontmetrics.h>
#include <ntreeview.h>

#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

constexpr int lockRole = Qt::UserRole + 7;

QIcon filled(QColor colour) {
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class LockDelegate : public NTreeItemDelegate {
public:
    // The library's lock, or one drawn in plain colours (open green, closed red) that a test can
    // read from a picture.
    explicit LockDelegate(QAbstractItemView* view, bool plain = false) : NTreeItemDelegate(view) {
        if (plain)
            addIcon({filled(Qt::green), lockRole, true, true, filled(Qt::red)});
        else
            addLockIcon(lockRole);
    }
    void iconClicked(std::size_t icon, const QModelIndex& index) override {
        clicks.push_back({icon, index.row()});
        auto* model = const_cast<QAbstractItemModel*>(index.model());
        model->setData(index, !index.data(lockRole).toBool(), lockRole);
    }
    std::vector<std::pair<std::size_t, int>> clicks;
};

// Notes the parents of the drops it takes.
class DropModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex& parent) override {
        drops.push_back(parent);
        return true;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    std::vector<QModelIndex> drops;
};

// The drop handler, reached directly (a synthetic drop event does not pass Qt's drag manager).
class DropTree : public NTreeView {
public:
    using NTreeView::dropEvent;
};

std::unique_ptr<DropModel> rows(int count, int columns = 2) {
    auto model = std::make_unique<DropModel>(count, columns);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
    return model;
}

}  // namespace

TEST(TreeView, PresetsAndSizeFromText) {
    NTreeView view;
    EXPECT_TRUE(view.acceptDrops());
    EXPECT_EQ(view.defaultDropAction(), Qt::CopyAction);
    EXPECT_FALSE(view.showDropIndicator());
    EXPECT_EQ(view.dragDropMode(), QAbstractItemView::DragDrop);
    EXPECT_TRUE(view.allColumnsShowFocus());
    const QString tenM(10, QLatin1Char('M'));
    view.setSizeConstraintText(tenM);
    const int width = NFontMetrics(view.font(), &view).horizontalAdvance(tenM);
    EXPECT_EQ(view.sizeHint().width(), width);
    EXPECT_EQ(view.minimumSizeHint().width(), width);
}

TEST(TreeView, ToolTipsOverRowsAndSpace) {
    auto model = rows(2);
    NTreeView view;
    view.setModel(model.get());
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy requested(&view, &NTreeView::toolTipRequested), hide(&view, &NTreeView::toolTipHideRequest);
    const QPoint row = view.visualRect(model->index(1, 0)).center();
    QCursor::setPos(view.viewport()->mapToGlobal(row));
    QHelpEvent over(QEvent::ToolTip, row, view.viewport()->mapToGlobal(row));
    QApplication::sendEvent(&view, &over);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().toModelIndex().row(), 1);
    const QPoint empty(20, 180);
    QCursor::setPos(view.viewport()->mapToGlobal(empty));
    QHelpEvent away(QEvent::ToolTip, empty, view.viewport()->mapToGlobal(empty));
    QApplication::sendEvent(&view, &away);
    EXPECT_GE(hide.size(), 1);
}

TEST(TreeView, DropOnTheSelection) {
    auto model = rows(4);
    DropTree view;
    view.setModel(model.get());
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setExtendDropToSelection(true);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QStringList order;
    QObject::connect(&view, &NTreeView::beginDropSelection, [&] { order << "begin"; });
    QObject::connect(&view, &NTreeView::endDropSelection, [&] { order << "end"; });
    auto drop = [&](int underRow) {
        QMimeData data;
        data.setText(QStringLiteral("x"));
        const QPoint at = view.visualRect(model->index(underRow, 1)).center();
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        view.dropEvent(&event);
    };
    for (int r : {0, 1, 3})
        view.selectionModel()->select(model->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    drop(2);
    ASSERT_EQ(model->drops.size(), 3u);
    for (const QModelIndex& parent : model->drops) EXPECT_EQ(parent.column(), 0);
    EXPECT_EQ(order, (QStringList{"begin", "end"}));

    model->drops.clear();
    view.selectionModel()->clearSelection();
    view.selectionModel()->select(model->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    drop(2);
    ASSERT_EQ(model->drops.size(), 1u);
    EXPECT_EQ(model->drops.front(), model->index(2, 0));
}

TEST(TreeView, LockIconLookPlaceAndClicks) {
    auto model = rows(3, 1);
    model->setData(model->index(1, 0), true, lockRole);
    NTreeView view;
    view.setModel(model.get());
    auto* delegate = new LockDelegate(&view, true);
    view.setItemDelegate(delegate);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect row = view.visualRect(model->index(1, 0));
    const QRect icon = delegate->iconRect(0, row);
    EXPECT_EQ(icon.left(), row.right() - 13);
    EXPECT_EQ(icon.top(), row.center().y() - 5);
    EXPECT_EQ(icon.size(), QSize(12, 12));

    // Locked and not current: drawn disabled; as the current row enabled, with the lock still.
    // An unlocked row shows the other icon.
    const auto render = [&](int r) {
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.rect = view.visualRect(model->index(r, 0));
        option.widget = &view;
        QImage image(view.viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate->paint(&painter, option, model->index(r, 0));
        return image.copy(option.rect);
    };
    const auto part = [](const QImage& image, const QRect& r) { return image.copy(r); };
    const QRect iconInRow = icon.translated(-row.topLeft());
    const QRect textInRow(0, 0, iconInRow.left() - 4, row.height());
    view.setCurrentIndex(model->index(0, 0));
    const QImage lockedOther = render(1);
    view.setCurrentIndex(model->index(1, 0));
    const QImage lockedCurrent = render(1);
    model->setData(model->index(2, 0), "r1c0");
    view.setCurrentIndex(model->index(0, 0));
    const QImage unlocked = render(2);
    EXPECT_EQ(lockedOther.pixelColor(iconInRow.center()), QColor(Qt::red));
    EXPECT_EQ(lockedCurrent.pixelColor(iconInRow.center()), QColor(Qt::red));
    EXPECT_EQ(unlocked.pixelColor(iconInRow.center()), QColor(Qt::green));
    EXPECT_NE(part(lockedOther, textInRow), part(unlocked, textInRow));  // disabled against enabled text
    EXPECT_NE(part(lockedOther, textInRow), part(lockedCurrent, textInRow));

    // A release inside the icon goes to iconClicked and no further.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, icon.center());
    ASSERT_EQ(delegate->clicks.size(), 1u);
    EXPECT_EQ(delegate->clicks.front(), (std::pair<std::size_t, int>{0, 1}));
    EXPECT_FALSE(model->data(model->index(1, 0), lockRole).toBool());
}

TEST(TreeView, CopyKeyEmitsCopyRequest) {
    auto model = rows(2);
    NTreeView view;
    view.setModel(model.get());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    QSignalSpy copy(&view, &NTreeView::copyRequest);
    const QList<QShortcut*> shortcuts = view.findChildren<QShortcut*>();
    ASSERT_FALSE(shortcuts.isEmpty());
    // The key in force for the copy command.
    const QKeyCombination key = shortcuts.first()->key()[0];
    QTest::sendKeyEvent(QTest::Press, &view, key.key(), QString(), key.keyboardModifiers());
    QTest::sendKeyEvent(QTest::Release, &view, key.key(), QString(), key.keyboardModifiers());
    EXPECT_EQ(copy.size(), 1);
}
