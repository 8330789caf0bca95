#include <gtest/gtest.h>
#include <niconlistwidget.h>

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <memory>

namespace {

QIcon solidIcon(const QColor& colour, int side = 128) {
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

struct RecordingAdapter : NIconListWidgetAdapter {
    void copyItem(QListWidgetItem* item) override { copied.append(item); }
    void itemDoubleClicked(QListWidgetItem* item) override { doubleClicked.append(item); }
    void showToolTip(QListWidgetItem* item) override { calls << QStringLiteral("show ") + item->text(); }
    void hideToolTip() override { calls << QStringLiteral("hide"); }
    QBitmap* dragMask(QListWidgetItem* item, const QSize& size, qreal) override {
        if (item->text() != QStringLiteral("B")) return nullptr;
        // The left half of the picture is kept.
        mask = QBitmap(size);
        mask.fill(Qt::color0);
        QPainter painter(&mask);
        painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::color1);
        return &mask;
    }
    QList<QListWidgetItem*> copied;
    QList<QListWidgetItem*> doubleClicked;
    QStringList calls;
    QBitmap mask;
};

class ProbeIconList : public NIconListWidget {
public:
    using NIconListWidget::NIconListWidget;
    using NIconListWidget::startDrag;
    bool editing() const { return state() == QAbstractItemView::EditingState; }
};

const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

class IconList : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<ProbeIconList>(nullptr, &adapter);
        list->setIconSize(QSize(48, 48));
        for (int i = 0; i < 4; ++i) {
            auto* item = new QListWidgetItem(solidIcon(colours[i]), QString(QChar('A' + i)), list.get());
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        list->QWidget::resize(400, 300);
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    QPoint centre(int row) const { return list->visualItemRect(list->item(row)).center(); }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, centre(row));
    }
    bool editing() const { return list->editing(); }
    RecordingAdapter adapter;
    std::unique_ptr<ProbeIconList> list;
};

}  // namespace

TEST(IconListDelegate, SizeFromTheIconAndTheRoomForText) {
    RecordingAdapter adapter;
    NIconListWidget list(nullptr, &adapter);
    QFont font = list.font();
    font.setPixelSize(11);
    list.setFont(font);
    ASSERT_LT(QFontMetrics(font).horizontalAdvance(QStringLiteral("Mw...")), 68);
    const int line = QFontMetrics(font).height() + 2;
    auto* delegate = static_cast<NIconListItemDelegate*>(list.itemDelegate());
    QStyleOptionViewItem option;
    option.font = font;
    struct Case {
        int side;
        QSize size;
    } cases[] = {{40, QSize(44, 42)}, {64, QSize(68, 66 + line)}, {128, QSize(132, 130 + 2 * line)}};
    for (const Case& c : cases) {
        option.decorationSize = QSize(c.side, c.side);
        EXPECT_EQ(delegate->actualSizeHint(option, QModelIndex()), c.size) << c.side;
    }
    delegate->setTextCompress(false);
    option.decorationSize = QSize(200, 200);
    const QSize plain = delegate->actualSizeHint(option, QModelIndex());
    EXPECT_GE(plain.width(), 200);
    EXPECT_GE(plain.height(), 200);
}

TEST_F(IconList, ClickingTheOnlySelectedItemRenamesIt) {
    click(1);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(editing());
    click(1);
    EXPECT_TRUE(editing());
    EXPECT_TRUE(list->item(1)->isSelected());
}

TEST_F(IconList, ClickingOneOfSeveralSelectedKeepsOnlyThatOne) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int row : {0, 1, 2}) list->item(row)->setSelected(true);
    click(1);
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
    EXPECT_FALSE(editing());
}

TEST_F(IconList, ShiftPressOnASelectedItemCopiesIt) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int row : {0, 2}) list->item(row)->setSelected(true);
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(2));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(2));
    EXPECT_EQ(adapter.copied, QList<QListWidgetItem*>{list->item(2)});
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
}

TEST_F(IconList, CopyKeyCopiesOnlyASingleSelection) {
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list.get(); }));
    list->setCurrentItem(list->item(3));
    QTest::sendKeyEvent(QTest::Click, list.get(), Qt::Key_Copy, QString(), Qt::NoModifier);
    EXPECT_EQ(adapter.copied, QList<QListWidgetItem*>{list->item(3)});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->item(0)->setSelected(true);
    QTest::sendKeyEvent(QTest::Click, list.get(), Qt::Key_Copy, QString(), Qt::NoModifier);
    EXPECT_EQ(adapter.copied.size(), 1);
}

TEST_F(IconList, DraggingTwoItemsFansThemWithTheMasks) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    list->startDrag(Qt::CopyAction);
    const QList<QDrag*> drags = list->findChildren<QDrag*>();
    ASSERT_FALSE(drags.isEmpty());
    const QImage image = drags.last()->pixmap().toImage();
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(image.pixelColor(5, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(30, 50), QColor(Qt::green));
    // B's mask keeps only its left half: red shows through further right.
    EXPECT_EQ(image.pixelColor(90, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(110, 50).alpha(), 0);
    EXPECT_EQ(drags.last()->hotSpot(), QPoint(0, 0));
}

TEST_F(IconList, AfterADragMovesDoNothingUntilTheNextPress) {
    list->item(0)->setSelected(true);
    list->startDrag(Qt::CopyAction);
    QTest::mouseMove(list->viewport(), centre(2));
    QMouseEvent move(QEvent::MouseMove, centre(3), list->viewport()->mapToGlobal(centre(3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(2));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(2));
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
    EXPECT_FALSE(editing());
}

TEST_F(IconList, CustomTooltipsFollowTheItems) {
    list->enableCustomTooltips(true);
    auto tip = [&](int row) {
        const QPoint at = centre(row) + QPoint(row == 10 ? 0 : 0, 0);
        QCursor::setPos(list->viewport()->mapToGlobal(at));
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    };
    tip(0);
    tip(0);
    tip(1);
    EXPECT_EQ(adapter.calls, (QStringList{"hide", "show A", "hide", "show B"}));
}

TEST_F(IconList, AnotherScreenAnnouncesOneLayoutChange) {
    QSignalSpy layout(list->model(), &QAbstractItemModel::layoutChanged);
    QEvent screen(QEvent::ScreenChangeInternal);
    QApplication::sendEvent(list.get(), &screen);
    EXPECT_EQ(layout.count(), 1);
    QApplication::sendEvent(list.get(), &screen);
    EXPECT_EQ(layout.count(), 2);
}

TEST_F(IconList, ZoomRequests) {
    QSignalSpy resize(list.get(), &NListWidgetWithZoom::resize);
    QTest::keyClick(list.get(), Qt::Key_Minus, Qt::ControlModifier);
    const QPointF at = centre(0);
    QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    ASSERT_EQ(resize.count(), 2);
    EXPECT_EQ(resize.at(0).at(0).toInt(), -120);
    EXPECT_EQ(resize.at(1).at(0).toInt(), 120);
}

namespace {

// Remembers what the delegate asks the style to draw.
class ItemRecordingStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ItemViewItem)
            if (auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) items.append(*item);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelItemViewItem && (option->state & State_Selected)) ++panels;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable QList<QStyleOptionViewItem> items;
    mutable int panels = 0;
};

}  // namespace

TEST(IconListDelegate, LowCellsShowTheIconAloneAndSelectionIsAPanel) {
    RecordingAdapter adapter;
    NIconListWidget list(nullptr, &adapter);
    ItemRecordingStyle style;
    list.setStyle(&style);
    list.setIconSize(QSize(48, 48));
    new QListWidgetItem(solidIcon(Qt::red, 48), QStringLiteral("Sunset"), &list);
    auto* delegate = static_cast<NIconListItemDelegate*>(list.itemDelegate());
    const QModelIndex index = list.model()->index(0, 0);
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const int line = QFontMetrics(list.font()).height();
    struct Case {
        int height;
        bool selected;
        bool text;
        int panels;
    } cases[] = {
        {48 + line + 1, false, false, 0}, {48 + line + 2, false, true, 0}, {48 + line + 10, true, true, 1}};
    for (const Case& c : cases) {
        style.items.clear();
        style.panels = 0;
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.widget = &list;
        option.rect = QRect(0, 0, 60, c.height);
        option.decorationSize = QSize(48, 48);
        option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        if (c.selected) option.state |= QStyle::State_Selected;
        delegate->paint(&painter, option, index);
        ASSERT_EQ(style.items.size(), 1) << c.height;
        EXPECT_EQ(style.items.first().text.isEmpty(), !c.text) << c.height;
        EXPECT_FALSE(style.items.first().state & QStyle::State_Selected) << c.height;
        EXPECT_FALSE(style.items.first().state & QStyle::State_HasFocus) << c.height;
        EXPECT_EQ(style.panels, c.panels) << c.height;
    }
    painter.end();
    list.setStyle(nullptr);
}
