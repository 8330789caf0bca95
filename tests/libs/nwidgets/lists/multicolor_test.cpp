#include <NColorStream.h>
#include <NMimeTypes.h>
#include <gtest/gtest.h>
#include <nmessagebox.h>
#include <nmulticolorlist.h>

#include <QApplication>
#include <QDataStream>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

NColor named(float r, float g, float b, const char* name) {
    NColor c = NColor::fromRgb(r, g, b);
    c.setName(name);
    return c;
}

// A colour with the given entries, the first one active.
nsg::Color colourOf(const QList<NColor>& entries) {
    nsg::Color colour(entries.first());
    for (qsizetype i = 1; i < entries.size(); ++i) colour.appendColor(entries.at(i), 1.0f);
    colour.setActiveIndex(0);
    return colour;
}

class ProbeView : public NMultiColorTreeView {
public:
    using NMultiColorTreeView::makeContextMenu;
    using NMultiColorTreeView::NMultiColorTreeView;
};

bool dropOn(QWidget* widget, const QMimeData& data, QPoint pos) {
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

QByteArray record(const NColor& colour) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << colour;
    return bytes;
}

// Only tested for null by the view.
ILibrary* someLibrary() {
    static int library = 0;
    return reinterpret_cast<ILibrary*>(&library);
}

}  // namespace

TEST(MultiColorList, DefaultNameCountsOnlyColorEntries) {
    struct Case {
        QList<NColor> entries;
        QString name;
    } cases[] = {
        {{named(1, 0, 0, "Color #1"), named(0, 1, 0, "Color #4"), named(0, 0, 1, "Sky")},
         QStringLiteral("Color #5")},
        {{named(0, 0, 1, "Sky")}, QStringLiteral("Color #1")},
        {{named(0, 0, 1, "color #9"), named(0, 0, 1, "Color")}, QStringLiteral("Color #1")},
    };
    for (const Case& c : cases) {
        nsg::Color colour = colourOf(c.entries);
        NMultiColorTreeView view(&colour, nullptr);
        EXPECT_EQ(view.defaultColorName(), c.name);
    }
}

TEST(MultiColorList, ModelColumnsAndTypes) {
    nsg::Color colour = colourOf({named(1, 0, 0, "Red"), named(0, 1, 0, "Green")});
    NMultiColorTreeView view(&colour, nullptr);
    NMultiColorListModel* model = view.colorModel();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("Green"));
    EXPECT_FALSE(model->data(model->index(1, 0)).isValid());
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(model->mimeTypes(),
              (QStringList{QStringLiteral("vantor/ncolor"), QStringLiteral("vantor/multincolor"),
                           QStringLiteral("application/x-color")}));
}

TEST(MultiColorList, DeleteNeedsTwoEntries) {
    nsg::Color one = colourOf({named(1, 0, 0, "Red")});
    ProbeView single(&one, nullptr);
    std::unique_ptr<QMenu> menu(single.makeContextMenu(0));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Delete Color"));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Save to Library"));

    nsg::Color two = colourOf({named(1, 0, 0, "Red"), named(0, 1, 0, "Green")});
    ProbeView pair(&two, nullptr);
    std::unique_ptr<QMenu> pairMenu(pair.makeContextMenu(1));
    EXPECT_TRUE(pairMenu->actions().at(0)->isEnabled());
    QSignalSpy changed(&pair, &NMultiColorTreeView::colorChanged);
    pairMenu->actions().at(0)->trigger();
    EXPECT_EQ(two.nColors(), 1);
    EXPECT_EQ(pair.colorModel()->rowCount(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(MultiColorList, RenamingReportsTheActiveEntryOnce) {
    nsg::Color colour = colourOf({named(1, 0, 0, "Red"), named(0, 1, 0, "Green")});
    NMultiColorTreeView view(&colour, nullptr);
    QSignalSpy changed(&view, &NMultiColorTreeView::colorChanged);
    EXPECT_TRUE(view.colorModel()->setData(view.colorModel()->index(1, 1), QStringLiteral("Leaf")));
    EXPECT_EQ(colour.getColor(1).name(), "Leaf");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<NColor>().name(), "Red");
}

TEST(MultiColorList, OuterChangesRefreshOnlyTheActiveSwatch) {
    nsg::Color colour = colourOf({named(1, 0, 0, "Red"), named(0, 1, 0, "Green")});
    colour.setActiveIndex(1);
    NMultiColorTreeView view(&colour, nullptr);
    QSignalSpy changed(&view, &NMultiColorTreeView::colorChanged);
    QSignalSpy data(view.colorModel(), &QAbstractItemModel::dataChanged);
    view.onColorChanged(colour, true);
    EXPECT_EQ(data.count(), 0);
    view.onColorChanged(colour, false);
    ASSERT_EQ(data.count(), 1);
    EXPECT_EQ(data.at(0).at(0).toModelIndex(), view.colorModel()->index(1, 0));
    EXPECT_EQ(data.at(0).at(1).toModelIndex(), view.colorModel()->index(1, 0));
    EXPECT_EQ(changed.count(), 0);
}

TEST(MultiColorList, DroppedColoursBecomeEntries) {
    nsg::Color colour = colourOf({named(1, 0, 0, "Red"), named(0, 1, 0, "Green"), named(0, 0, 1, "Blue")});
    NMultiColorTreeView view(&colour, someLibrary());
    view.resize(200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy changed(&view, &NMultiColorTreeView::colorChanged);

    QMimeData plain;
    plain.setColorData(QColor(Qt::yellow));
    EXPECT_TRUE(dropOn(view.viewport(), plain, QPoint(20, 10)));
    ASSERT_EQ(colour.nColors(), 4);
    EXPECT_EQ(colour.getColor(3).name(), "Color #1");
    EXPECT_EQ(colour.activeIndex(), 3);
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_EQ(changed.count(), 1);

    QMimeData single;
    single.setData(NMimeTypes::COLOR, record(named(0.5f, 0.5f, 0.5f, "Grey")));
    EXPECT_TRUE(dropOn(view.viewport(), single, QPoint(20, 10)));
    ASSERT_EQ(colour.nColors(), 5);
    EXPECT_EQ(colour.getColor(4).name(), "Grey");

    // Two good records and a damaged tail: the good ones are added and reading stops.
    QMimeData multi;
    multi.setData(NMimeTypes::MULTI_COLOR, record(named(0, 0, 0, "Night")) + record(named(1, 1, 1, "Snow")) +
                                               QByteArray("\x00\x00\x00\x03\xff", 5));
    EXPECT_TRUE(dropOn(view.viewport(), multi, QPoint(20, 10)));
    ASSERT_EQ(colour.nColors(), 7);
    EXPECT_EQ(colour.getColor(5).name(), "Night");
    EXPECT_EQ(colour.getColor(6).name(), "Snow");

    // Data that yields no colour adds nothing and is not taken.
    QMimeData broken;
    broken.setData(NMimeTypes::MULTI_COLOR, QByteArray("\x00\x00", 2));
    EXPECT_FALSE(dropOn(view.viewport(), broken, QPoint(20, 10)));
    EXPECT_EQ(colour.nColors(), 7);
}

TEST(MultiColorList, SavingAnUnnamedEntryWarns) {
    nsg::Color colour = colourOf({named(1, 0, 0, ""), named(0, 1, 0, "Green")});
    colour.setActiveIndex(1);
    NMultiColorTreeView view(&colour, nullptr);
    QSignalSpy saved(&view, &NMultiColorTreeView::saveColorToLibrary);
    const NScopedMessageBoxMode collect(NMessageBox::NoGui);
    NMessageBox::getMessages(NMessageBox::Warning);
    view.saveColorAt(0);
    EXPECT_EQ(saved.count(), 0);
    const QList<QString> warnings = NMessageBox::getMessages(NMessageBox::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("Please specify a color name")));
    view.saveColorAt(1);
    EXPECT_EQ(saved.count(), 1);
}
