#include <NSettings.h>
#include <gtest/gtest.h>
#include <naction.h>
#include <nlistviews.h>
#include <nshortcuthandler.h>
#include <ntoolbutton.h>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

QIcon solidIcon(const QColor& colour, int side = 64) {
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Records the targets of the drops it is given.
class DropModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex& parent) override {
        targets.append(parent.row());
        return true;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
    QList<int> targets;
};

class ProbeListView : public NListViewWithZoom {
public:
    using NListViewWithZoom::draggableIndices;
    using NListViewWithZoom::NListViewWithZoom;
    using NListViewWithZoom::startDrag;
};

// A shown list of `rows` items named "Item n", each with its own coloured icon.
struct ShownList {
    explicit ShownList(int rows) {
        for (int i = 0; i < rows; ++i)
            model.appendRow(new QStandardItem(solidIcon(QColor::fromHsv(i * 10 % 360, 255, 255), 32),
                                              QStringLiteral("Item %1").arg(i)));
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.QWidget::resize(300, 200);
        view.show();
        view.activateWindow();
        shown = QTest::qWaitForWindowActive(&view);
    }
    void select(std::initializer_list<int> rows) {
        view.selectionModel()->clear();
        for (int row : rows) view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
    }
    QPoint centre(int row) const { return view.visualRect(model.index(row, 0)).center(); }
    DropModel model;
    ProbeListView view;
    bool shown = false;
};

}  // namespace

TEST(LineEdit, WidthInCharacters) {
    const QLineEdit plain;
    const int x = QFontMetrics(plain.font()).horizontalAdvance(QStringLiteral("x"));
    struct Case {
        int characters;
        QSize hint;
        QSize minimum;
    } cases[] = {
        {10, plain.minimumSizeHint() + QSize(7 * x, 0), plain.minimumSizeHint() + QSize(7 * x, 0)},
        {2, plain.minimumSizeHint(), plain.minimumSizeHint()},
        {-1, plain.sizeHint(), plain.minimumSizeHint()},
    };
    for (const Case& c : cases) {
        NLineEdit edit;
        edit.setMinimalTextWidth(c.characters);
        EXPECT_EQ(edit.sizeHint(), c.hint) << c.characters;
        EXPECT_EQ(edit.minimumSizeHint(), c.minimum) << c.characters;
    }
}

namespace {
int pixelsNear(const QImage& image, const QColor& colour, int tolerance = 6) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}
}  // namespace

TEST(LineEdit, StyleablePlaceholderOnlyWithoutTheStandardOne) {
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
    auto* standard = new NLineEdit(&window);
    auto* styleable = new NLineEdit(&window);
    auto* styled = new NLineEdit(&window);
    styled->setStyleSheet(QStringLiteral("NLineEdit { qproperty-placeholderTextColor: #ff0000; }"));
    for (NLineEdit* e : {standard, styleable, styled}) {
        e->setStyleablePlaceholderText(QStringLiteral("MMMM search here"));
        e->resize(200, 30);
    }
    standard->setPlaceholderText(QStringLiteral("standard"));
    standard->move(0, 0);
    styleable->move(0, 40);
    styled->move(0, 80);
    window.resize(220, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QColor grey(QStringLiteral("#9e9e9e"));
    EXPECT_GT(pixelsNear(styleable->grab().toImage(), grey), 10);
    EXPECT_EQ(styled->placeholderTextColor(), QColor(Qt::red));
    EXPECT_GT(pixelsNear(styled->grab().toImage(), Qt::red, 30), 10);
    EXPECT_EQ(pixelsNear(styled->grab().toImage(), grey), 0);
    // With a standard placeholder only that one is drawn: no trace of the (red) styleable one.
    standard->setPlaceholderTextColor(Qt::red);
    const QImage shot = standard->grab().toImage();
    int reddish = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() - c.green() > 40) ++reddish;
        }
    EXPECT_EQ(reddish, 0);
    EXPECT_GT(pixelsNear(shot, Qt::white, 0), 100);
}

TEST(ListView, ExtendedDropGoesToTheWholeSelection) {
    struct Case {
        std::initializer_list<int> selected;
        int mouseRow;  // -1: empty space
        QList<int> called;
        bool accepted;
    } cases[] = {
        {{0, 1, 2}, 4, {0, 1, 2}, true},
        {{1}, 3, {3}, true},
        {{1}, -1, {}, false},
    };
    ShownList list(5);
    ASSERT_TRUE(list.shown);
    list.view.setExtendDropToSelection(true);
    QSignalSpy begin(&list.view, &NListView::beginDropSelection);
    QSignalSpy end(&list.view, &NListView::endDropSelection);
    QSignalSpy leave(&list.view, &NListView::dragLeave);
    for (const Case& c : cases) {
        list.select(c.selected);
        list.model.targets.clear();
        begin.clear();
        end.clear();
        leave.clear();
        QMimeData data;
        data.setText(QStringLiteral("dropped"));
        const QPoint at = c.mouseRow < 0 ? QPoint(290, 190) : list.centre(c.mouseRow);
        ASSERT_FALSE(list.view.indexAt(at).isValid() && c.mouseRow < 0);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.view.viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(list.view.viewport(), &drop);
        EXPECT_EQ(list.model.targets, c.called);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        EXPECT_EQ(begin.count(), c.called.isEmpty() ? 0 : 1);
        EXPECT_EQ(end.count(), c.called.isEmpty() ? 0 : 1);
        EXPECT_EQ(leave.count(), 1);
    }
}

TEST(ListView, ToolTipRequests) {
    ShownList list(3);
    ASSERT_TRUE(list.shown);
    QSignalSpy requested(&list.view, &NListView::toolTipRequested);
    QSignalSpy hide(&list.view, &NListView::toolTipHideRequest);
    const QPoint onItem = list.centre(1);
    QCursor::setPos(list.view.viewport()->mapToGlobal(onItem));
    QHelpEvent overItem(QEvent::ToolTip, onItem, list.view.viewport()->mapToGlobal(onItem));
    QApplication::sendEvent(&list.view, &overItem);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(hide.count(), 0);

    const QPoint empty(290, 190);
    QCursor::setPos(list.view.viewport()->mapToGlobal(empty));
    QHelpEvent overNothing(QEvent::ToolTip, empty, list.view.viewport()->mapToGlobal(empty));
    QApplication::sendEvent(&list.view, &overNothing);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(hide.count(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list.view, &leave);
    EXPECT_EQ(hide.count(), 2);
    list.view.hide();
    EXPECT_EQ(hide.count(), 3);
}

TEST(ListViewWithZoom, CtrlWheelAndKeysAskForAZoom) {
    ShownList list(200);
    ASSERT_TRUE(list.shown);
    QScrollBar* bar = list.view.horizontalScrollBar()->maximum() > 0 ? list.view.horizontalScrollBar()
                                                                     : list.view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    QSignalSpy resize(&list.view, &NListViewWithZoom::resize);
    const QPointF at = list.centre(0);
    QWheelEvent wheel(at, list.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.view.viewport(), &wheel);
    ASSERT_EQ(resize.count(), 1);
    EXPECT_EQ(resize.at(0).at(0).toInt(), 120);
    EXPECT_EQ(bar->value(), before);

    QTest::keyClick(&list.view, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&list.view, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_EQ(resize.count(), 3);
    EXPECT_EQ(resize.at(1).at(0).toInt(), -120);
    EXPECT_EQ(resize.at(2).at(0).toInt(), 120);

    // Without Control the wheel scrolls.
    QWheelEvent plain(at, list.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.view.viewport(), &plain);
    EXPECT_EQ(resize.count(), 3);
    EXPECT_NE(bar->value(), before);
}

TEST(ListView, CopyKeyRunsTheRegisteredShortcut) {
    ShownList list(3);
    ASSERT_TRUE(list.shown);
    list.view.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &list.view; }));
    NShortcutHandler* registry = NShortcutHandler::instance();
    EXPECT_TRUE(registry->hasEntry(QStringLiteral("gen.aCopy")));
    EXPECT_EQ(registry->shortcutName(QStringLiteral("gen.aCopy")), QStringLiteral("Copy"));
    QSignalSpy copy(&list.view, &NListView::copyRequest);
    QTest::sendKeyEvent(QTest::Click, &list.view, Qt::Key_Copy, QString(), Qt::NoModifier);
    EXPECT_EQ(copy.count(), 1);

    // A key the user stored for the command does the same.
    NSettings(QStringLiteral("shortcutSettings"))
        .setValue(NShortcutHandler::settingsKey("gen.aCopy"), "Ctrl+K");
    ASSERT_TRUE(NSettings::save());
    registry->restoreSettings();
    QTest::keyClick(&list.view, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(copy.count(), 2);
    // Back to the built-in key for the tests that follow in this process.
    NSettings(QStringLiteral("shortcutSettings")).removeKey(NShortcutHandler::settingsKey("gen.aCopy"));
    ASSERT_TRUE(NSettings::save());
    registry->resetAllOnlyCallThisFromAutoTests();
}

TEST(ListView, DraggableIndicesSkipItemsThatMayNotBeDragged) {
    ShownList list(3);
    list.model.item(1)->setDragEnabled(false);
    EXPECT_TRUE(list.view.draggableIndices().isEmpty());
    list.select({0, 1, 2});
    const QList<QModelIndex> indexes = list.view.draggableIndices();
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_EQ(indexes.at(0).row(), 0);
    EXPECT_EQ(indexes.at(1).row(), 2);
}

TEST(DragPixmap, OneItemIsItsIconOrItsScaledPixmap) {
    QStandardItemModel model;
    auto* icon = new QStandardItem(solidIcon(Qt::red, 64), QStringLiteral("icon"));
    auto* pixmap = new QStandardItem(QStringLiteral("pixmap"));
    QPixmap wide(200, 100);
    wide.fill(Qt::blue);
    pixmap->setData(wide, Qt::DecorationRole);
    auto* big = new QStandardItem(solidIcon(Qt::green, 256), QStringLiteral("big"));
    auto* none = new QStandardItem(QStringLiteral("none"));
    model.appendRow({icon});
    model.appendRow({pixmap});
    model.appendRow({big});
    model.appendRow({none});
    struct Case {
        int row;
        QSize size;
    } cases[] = {{0, QSize(64, 64)}, {1, QSize(100, 50)}, {2, QSize(100, 100)}, {3, QSize(0, 0)}};
    for (const Case& c : cases)
        EXPECT_EQ(makeDragPixmap(&model, {model.index(c.row, 0)}, Qt::DecorationRole).size(), c.size)
            << c.row;
}

TEST(DragPixmap, SeveralItemsFanOutOverTwentyEightPixels) {
    QStandardItemModel model;
    QList<QColor> colours;
    for (int i = 0; i < 30; ++i) {
        colours.append(QColor::fromRgb(i * 8, 255 - i * 8, (i * 37) % 256));
        model.appendRow(new QStandardItem(solidIcon(colours.last(), 64), QString::number(i)));
    }
    QList<QModelIndex> two{model.index(0, 0), model.index(1, 0)};
    const QImage pair = makeDragPixmap(&model, two, Qt::DecorationRole).toImage();
    ASSERT_EQ(pair.size(), QSize(92, 92));
    EXPECT_EQ(pair.pixelColor(0, 14), colours.at(0));
    EXPECT_EQ(pair.pixelColor(27, 40), colours.at(0));
    EXPECT_EQ(pair.pixelColor(28, 14), colours.at(1));
    EXPECT_EQ(pair.pixelColor(91, 77), colours.at(1));
    EXPECT_EQ(pair.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(pair.pixelColor(5, 80).alpha(), 0);

    QList<QModelIndex> all;
    for (int i = 0; i < 30; ++i) all.append(model.index(i, 0));
    const QImage fan = makeDragPixmap(&model, all, Qt::DecorationRole).toImage();
    ASSERT_EQ(fan.size(), QSize(92, 92));
    EXPECT_EQ(fan.pixelColor(0, 40), colours.at(0));
    for (int x = 1; x <= 23; ++x) EXPECT_EQ(fan.pixelColor(x, 40), colours.at(x)) << x;
    for (int x = 24; x < 28; ++x) EXPECT_EQ(fan.pixelColor(x, 40), colours.at(23)) << x;
    EXPECT_EQ(fan.pixelColor(28, 40), colours.at(29));
}

TEST(ListView, StartDragCarriesTheModelDataWithTheFannedPicture) {
    ShownList list(3);
    ASSERT_TRUE(list.shown);
    list.select({0, 2});
    QPixmap picture;
    QStringList formats;
    // The drag returns at once on this platform; look at it before it is deleted.
    list.view.startDrag(Qt::CopyAction);
    const QList<QDrag*> drags = list.view.findChildren<QDrag*>();
    ASSERT_FALSE(drags.isEmpty());
    picture = drags.last()->pixmap();
    formats = drags.last()->mimeData()->formats();
    EXPECT_EQ(picture.size(), QSize(32 + 28, 32 + 28));
    EXPECT_EQ(formats, list.model.mimeTypes());
}

TEST(ListWidget, AcceptsAnyDropAndHandsItOn) {
    NListWidget widget;
    widget.resize(200, 200);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    qRegisterMetaType<const QMimeData*>();
    QSignalSpy got(&widget, &NListWidget::gotDropData);
    QMimeData data;
    data.setData(QStringLiteral("application/x-unknown"), "abc");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(widget.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(widget.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(got.count(), 1);
    EXPECT_EQ(got.at(0).at(0).value<const QMimeData*>(), &data);
}

TEST(ListWidgetWithSizeHint, WidestItemPlusFive) {
    NListWidgetWithSizeHint widget;
    widget.addItem(QStringLiteral("a"));
    const int narrow = widget.sizeHint().width();
    const QString longest = QStringLiteral("a much longer item text than the first");
    widget.addItem(longest);
    EXPECT_EQ(widget.sizeHint().width(), widget.sizeHintForColumn(0) + 5);
    EXPECT_GE(widget.sizeHint().width(), widget.fontMetrics().horizontalAdvance(longest) + 5);
    EXPECT_GT(widget.sizeHint().width(), narrow);
}

TEST(ListWithAddition, HeaderAndAddButton) {
    QWidget owner;
    auto* list = new QListWidget;
    auto* layout = new NListWithAddition(QStringLiteral("Colors"), QStringLiteral("Add a color"), list);
    owner.setLayout(layout);
    EXPECT_EQ(layout->headerLabel()->text(), QStringLiteral("<h3>Colors</h3>"));
    EXPECT_EQ(layout->addButton()->toolTip(), QStringLiteral("Add a color"));
    EXPECT_EQ(list->parentWidget(), &owner);
    EXPECT_EQ(layout->addButton()->parentWidget(), &owner);
    QSignalSpy add(layout, &NListWithAddition::addItem);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QTest::mouseClick(layout->addButton(), Qt::LeftButton);
    EXPECT_EQ(add.count(), 1);
    layout->hide();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(layout->headerLabel()->isVisible());
    layout->show();
    EXPECT_TRUE(list->isVisible());
}

TEST(RemoveIconProxyModel, TextWithoutIcons) {
    QStandardItemModel source;
    source.appendRow(new QStandardItem(solidIcon(Qt::red), QStringLiteral("Sky")));
    NRemoveIconProxyModel proxy;
    proxy.setSourceModel(&source);
    EXPECT_FALSE(proxy.data(proxy.index(0, 0), Qt::DecorationRole).isValid());
    EXPECT_EQ(proxy.data(proxy.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Sky"));
}
