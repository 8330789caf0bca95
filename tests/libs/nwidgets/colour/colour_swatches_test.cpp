/*
 * Checks the swatch store, the list view over it and the old/new colour viewer. The model behind
 * the lists is shared by the whole process and loaded once, so SwatchStore tests prepare a
 * settings file, start this program again on it through runChild and then inspect what the child
 * saved; the assertions about loading sit in the child* functions. The other tests use the model
 * of the running process, and most of them undo their changes by hand because later tests see the
 * same model.
 */
#include <NMimeTypes.h>
#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "colour_support.h"
#include "ncolorswatches.h"
#include "ncolorwidget.h"
#include "test_support.h"

namespace {

// Full key as the settings file knows it; the child functions reach the same value as "swatches"
// in the group "colordialog".
const QString kSwatches = QStringLiteral("colordialog.swatches");
const QString kLegacy = QStringLiteral("colordialog.legacy_color_handled");

// Builds the stored form: a leading 50, then one record per colour. The lead does not depend on
// how many colours follow. The tail is appended raw, so a test can put damaged bytes behind good
// records.
QByteArray storedSwatches(const QList<NColor>& colors, const QByteArray& tail = QByteArray()) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(50);
    for (const NColor& c : colors) out << c;
    return bytes + tail;
}

QList<NColor> readStored(const QByteArray& bytes) {
    QList<NColor> colors;
    QDataStream in(bytes);
    qint32 lead = 0;
    in >> lead;
    EXPECT_EQ(lead, 50);
    // The lead gives no count, so the records run to the end of the bytes.
    while (!in.atEnd()) {
        NColor c;
        EXPECT_TRUE(readColorRecord(in, c));
        colors.append(c);
    }
    return colors;
}

// The swatch store is one per process: each load runs in a child run of this program, which
// registers the SwatchChild tests (only there) and runs one of them on the given settings file.
class SwatchStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("settings.xml"));
    }

    void store(const QString& key, const QVariant& value) {
        NSettingsXML io(path);
        // Loading before the change keeps the other keys of the file when it is saved again, so
        // swatches and the legacy flag can be stored one after the other.
        ASSERT_TRUE(io.load());
        io.setValue(key, value);
        ASSERT_TRUE(io.save());
    }

    QVariant stored(const QString& key) {
        NSettingsXML io(path);
        // A fatal ASSERT needs a function that returns void, so this one uses EXPECT.
        EXPECT_TRUE(io.load());
        return io.value(key);
    }

    // Runs SwatchChild.<test> in a new process on this fixture's settings file and waits for it. A
    // failure in the child shows up here through the exit code, with the child's output as the
    // message.
    void runChild(const char* test, const QString& argument = QString()) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable has two effects in main: it names the settings file to load, and its
        // presence makes main register the SwatchChild tests. Without it the filter below would
        // match nothing.
        env.insert(QStringLiteral("NWIDGETS_SWATCH_SETTINGS"), path);
        env.insert(QStringLiteral("NWIDGETS_SWATCH_ARGUMENT"), argument);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SwatchChild.%1").arg(QLatin1String(test))});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The exit code alone is not enough: a run whose filter matches no test can also end with
        // 0. A misspelt test name is caught here.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }

    QTemporaryDir dir;
    QString path;
};

void childDefaults() {
    NSettings settings(QStringLiteral("colordialog"));
    // Held by pointers so that the test decides when each list dies; the store is written when the
    // last one goes.
    auto first = std::make_unique<NColorSwatchListView>();
    auto second = std::make_unique<NColorSwatchListView>();
    ColorSwatchModel* model = ColorSwatchModel::shared();
    ASSERT_EQ(model->rowCount(), 24);
    EXPECT_EQ(model->swatch(0).name(), "Dark skin");
    EXPECT_EQ(toQColor(model->swatch(0)).name(), QStringLiteral("#735244"));
    EXPECT_EQ(model->swatch(23).name(), "Black");
    EXPECT_EQ(toQColor(model->swatch(23)).name(), QStringLiteral("#343434"));
    EXPECT_EQ(model->swatch(18).name(), "White");
    // Views get neither text nor tooltip from the model; the name is reached through swatch() and
    // the colour through the icon.
    EXPECT_FALSE(model->data(model->index(0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->data(model->index(0), Qt::ToolTipRole).isValid());
    const QIcon icon = model->data(model->index(0), Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(icon.pixmap(100, 100).toImage().pixelColor(50, 50), QColor(0x73, 0x52, 0x44));
    first.reset();
    // One list is still alive, so nothing may have been written yet.
    EXPECT_FALSE(settings.hasKey(QStringLiteral("swatches")));
    EXPECT_FALSE(settings.hasKey(QStringLiteral("legacy_color_handled")));
    second.reset();
    EXPECT_TRUE(settings.hasKey(QStringLiteral("swatches")));
    // Destroying the list puts the value into the settings object; this puts it into the file,
    // where the parent process reads it.
    ASSERT_TRUE(NSettings::save());
}

TEST_F(SwatchStore, DefaultsAreListedAndWrittenByTheLastList) {
    runChild("Defaults");
    const QByteArray bytes = stored(kSwatches).toByteArray();
    ASSERT_GE(bytes.size(), 4);
    // 50 is 0x32, written by QDataStream as a big-endian 32-bit number.
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray("00000032"));
    const QList<NColor> colors = readStored(bytes);
    ASSERT_EQ(colors.size(), 24);
    EXPECT_EQ(colors[0].name(), "Dark skin");
    EXPECT_EQ(colors[0].space(), NColor::XYZ);
    EXPECT_TRUE(colors[0].isSameColor(colorFromQColor(QColor(0x73, 0x52, 0x44))));
    EXPECT_EQ(colors[23].name(), "Black");
    // Every record is a version-2 record.
    QDataStream in(bytes);
    qint32 lead, version;
    in >> lead >> version;
    EXPECT_EQ(version, 2);
}

void childLegacyFirstLoad() {
    auto list = std::make_unique<NColorSwatchListView>();
    ColorSwatchModel* model = ColorSwatchModel::shared();
    // Of the four stored swatches the two white ones are gone, and the order of the others is
    // kept.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->swatch(0).name(), "red");
    EXPECT_EQ(model->swatch(1).name(), "blue");
    EXPECT_TRUE(
        NSettings(QStringLiteral("colordialog")).value(QStringLiteral("legacy_color_handled")).toBool());
    // A white swatch added after the clean-up is the user's own; the second load must keep it.
    addSwatch(list.get(), named(NColor::fromRgb(1, 1, 1), "mine"));
    addSwatch(list.get(), named(NColor::fromRgb(0.1f, 0.6f, 0.3f), "rgb"));
    // The list has to go before the save, since its destruction is what hands the swatches over to
    // the settings.
    list.reset();
    ASSERT_TRUE(NSettings::save());
}

void childLegacySecondLoad() {
    NColorSwatchListView list;
    ColorSwatchModel* model = ColorSwatchModel::shared();
    // The 2 left by the first load plus the 2 added there. The legacy flag in the file is now
    // true, so the white one stays.
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->swatch(2).name(), "mine");
    EXPECT_TRUE(model->swatch(2).isSameColor(NColor()));
    const NColor rgb = model->swatch(3);
    EXPECT_EQ(rgb.name(), "rgb");
    // It was added as RGB and has been through the file, which brings colours back as XYZ.
    EXPECT_EQ(rgb.space(), NColor::XYZ);
    EXPECT_TRUE(rgb.isSameColor(NColor::fromRgb(0.1f, 0.6f, 0.3f)));
}

TEST_F(SwatchStore, WhiteSwatchesGoOnTheFirstLoadOnly) {
    // Two of the four are white in different forms, a default NColor and explicit XYZ values, so
    // the clean-up has to go by the colour and not by the name or the way it was given.
    store(kSwatches, storedSwatches({named(NColor::fromRgb(1, 0, 0), "red"), named(NColor(), "white"),
                                     named(NColor::fromXyz(95.0456f, 100.0f, 108.8754f), "white too"),
                                     named(NColor::fromRgb(0, 0, 1), "blue")}));
    runChild("LegacyFirstLoad");
    EXPECT_TRUE(stored(kLegacy).toBool());
    // Depends on the file that the first child saved: both its swatches and its legacy flag.
    runChild("LegacySecondLoad");
}

void childDamaged() {
    // Created before the list, because the warning comes while the list loads the store.
    MessageCapture messages;
    NColorSwatchListView list;
    // The number of swatches expected to survive, handed over by the parent through runChild's
    // argument.
    const int expected = qEnvironmentVariable("NWIDGETS_SWATCH_ARGUMENT").toInt();
    ColorSwatchModel* model = ColorSwatchModel::shared();
    ASSERT_EQ(model->rowCount(), expected);
    if (expected > 0) {
        EXPECT_EQ(model->swatch(0).name(), "red");
    }
    if (expected > 1) {
        EXPECT_EQ(model->swatch(1).name(), "green");
    }
    // However much follows the damage, there is one warning, and it names the settings key.
    EXPECT_EQ(messages.count(QtWarningMsg), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("colordialog.swatches")));
}

TEST_F(SwatchStore, DamagedStoreKeepsTheSwatchesBeforeTheDamage) {
    const QList<NColor> two = {named(NColor::fromRgb(1, 0, 0), "red"),
                               named(NColor::fromRgb(0, 1, 0), "green")};
    QByteArray unknownVersion;
    {
        QDataStream out(&unknownVersion, QIODevice::WriteOnly);
        out << qint32(9) << 1.0f << 2.0f << 3.0f;
    }
    // 20 bytes cut the blue record short, so the stream ends in the middle of it.
    const QByteArray truncated = colorRecord(named(NColor::fromRgb(0, 0, 1), "blue")).left(20);
    struct Case {
        const char* what;
        QByteArray bytes;
        int kept;
    };
    // In the first case a good blue record follows the unknown one and is still lost: the length
    // of an unknown record cannot be known, so reading cannot resume behind it. "cut lead" has 2
    // of the 4 lead bytes and keeps nothing.
    const Case cases[] = {
        {"unknown version", storedSwatches(two, unknownVersion + colorRecord(NColor::fromRgb(0, 0, 1))), 2},
        {"truncated", storedSwatches(two, truncated), 2},
        {"cut lead", QByteArray::fromHex("0000"), 0},
        {"first record bad", storedSwatches({}, unknownVersion), 0},
    };
    for (const Case& c : cases) {
        // Failures inside runChild are reported with the name of the case.
        SCOPED_TRACE(c.what);
        store(kSwatches, c.bytes);
        // With the legacy flag set, the white clean-up does not run, so the counts depend on the
        // damage alone.
        store(kLegacy, true);
        runChild("Damaged", QString::number(c.kept));
    }
}

// A child run's one test.
class SwatchChildTest : public ::testing::Test {
public:
    // Wraps a plain function as a test, so one class serves all the child cases.
    explicit SwatchChildTest(void (*body)()) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

// The remaining cases need only some swatch model; they run in whatever process holds it.
TEST(SwatchList, TwoListsShareOneModel) {
    NColorSwatchListView first;
    NColorSwatchListView second;
    ASSERT_EQ(first.model(), second.model());
    // Counts are compared with this starting number, because the model holds whatever the process
    // has loaded or earlier tests have left.
    const int rows = second.model()->rowCount();
    QSignalSpy inserted(second.model(), &QAbstractItemModel::rowsInserted);
    addSwatch(&first, named(NColor::fromRgb(0.3f, 0.2f, 0.1f), "added"));
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(second.model()->rowCount(), rows + 1);
    EXPECT_EQ(ColorSwatchModel::shared()->swatch(rows).name(), "added");
    const QStringList types = second.model()->mimeTypes();
    EXPECT_EQ(types, QStringList({NMimeTypes::COLOR, QStringLiteral("application/x-color")}));
    // Takes the added swatch out again, since the model may outlive this test.
    ColorSwatchModel::shared()->removeSwatch(rows);
}

class ShownSwatchList : public ::testing::Test {
protected:
    void SetUp() override {
        // Large enough to leave free space at the bottom right, which emptySpot relies on.
        list.resize(900, 700);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        model = ColorSwatchModel::shared();
        ASSERT_GT(model->rowCount(), 0);
    }

    // A point of the view that shows no swatch.
    QPoint emptySpot() const {
        const QPoint spot(list.viewport()->width() - 5, list.viewport()->height() - 5);
        // Checks the assumption about free space; with too many swatches the spot would be covered
        // and the drop and menu tests would mean something else.
        EXPECT_FALSE(list.indexAt(spot).isValid());
        return spot;
    }

    NColorSwatchListView list;
    ColorSwatchModel* model = nullptr;
};

TEST_F(ShownSwatchList, DropOnEmptySpaceAppendsOntoASwatchReplaces) {
    // A copy of the list, used at the end to put the model back.
    const QList<NColor> before = model->swatches();
    QMimeData record;
    record.setData(NMimeTypes::COLOR, colorRecord(named(NColor::fromRgb(0.9f, 0.1f, 0.1f), "dropped")));
    EXPECT_TRUE(dropOn(list.viewport(), record, emptySpot()));
    ASSERT_EQ(model->rowCount(), before.size() + 1);
    EXPECT_EQ(model->swatches().last().name(), "dropped");

    QMimeData qt;
    qt.setColorData(QColor(0, 0, 255));
    // visualRect is in viewport coordinates, so drops and clicks at this point go to the viewport
    // and not to the list itself.
    const QPoint onFirst = list.visualRect(model->index(0)).center();
    EXPECT_TRUE(dropOn(list.viewport(), qt, onFirst));
    // Still one more than at the start, the appended one: this drop replaced a swatch.
    ASSERT_EQ(model->rowCount(), before.size() + 1);
    EXPECT_TRUE(model->swatch(0).isSameColor(NColor::fromRgb(0, 0, 1)));
    // Qt colour data carries no name, and the replaced swatch's name is not kept.
    EXPECT_EQ(model->swatch(0).name(), "");

    QMimeData text;
    text.setText(QStringLiteral("no colour"));
    dropOn(list.viewport(), text, emptySpot());
    EXPECT_EQ(model->rowCount(), before.size() + 1);

    // Undoes both drops: the appended swatch is the last row, and row 0 gets its old colour and
    // name back.
    model->removeSwatch(model->rowCount() - 1);
    model->replaceSwatch(0, before[0]);
}

// Chooses "Delete" in the context menu once it is open.
void chooseDeleteWhenShown() {
    // Call this before sending the event that opens the menu: the timer fires in the event loop
    // that runs while the menu is open. If no popup is there yet, the function arms itself again.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            chooseDeleteWhenShown();
            return;
        }
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Delete"));
        EXPECT_FALSE(actions[0]->icon().isNull());
        // actionGeometry is relative to the menu, so the click goes to the menu.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(actions[0]).center());
    });
}

TEST_F(ShownSwatchList, ContextMenuDeletesOnlyASwatch) {
    const QList<NColor> before = model->swatches();
    const QPoint empty = emptySpot();
    QContextMenuEvent overNothing(QContextMenuEvent::Mouse, empty, list.viewport()->mapToGlobal(empty));
    // Armed here too: if a menu did open over empty space, its Delete would be chosen and the
    // count below would fall.
    chooseDeleteWhenShown();
    QApplication::sendEvent(list.viewport(), &overNothing);
    EXPECT_EQ(model->rowCount(), before.size());

    const QPoint onSecond = list.visualRect(model->index(1)).center();
    QContextMenuEvent overSecond(QContextMenuEvent::Mouse, onSecond, list.viewport()->mapToGlobal(onSecond));
    chooseDeleteWhenShown();
    QApplication::sendEvent(list.viewport(), &overSecond);
    ASSERT_EQ(model->rowCount(), before.size() - 1);
    // Row 1 is gone, so the former row 2 moves up to it while row 0 stays.
    EXPECT_EQ(model->swatch(1).name(), before[2].name());
    EXPECT_EQ(model->swatch(0).name(), before[0].name());
}

TEST_F(ShownSwatchList, ClicksReportTheSwatch) {
    QSignalSpy changed(&list, &NColorSwatchListView::colorChanged);
    QSignalSpy doubled(&list, &NColorSwatchListView::doubleClick);
    const QPoint onFirst = list.visualRect(model->index(0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onFirst);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last()[0].value<NColor>().name(), model->swatch(0).name());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onFirst);
    // A simulated double click includes ordinary presses, so just the double-click signal is
    // counted here, not colorChanged.
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.last()[0].value<NColor>().name(), model->swatch(0).name());
}

TEST(ColourViewer, NewSwatchTakesDropsTheOldOneDoesNot) {
    NColorViewer viewer(NColor::fromRgb(1, 0, 0));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_FALSE(viewer.oldSwatch()->acceptDrops());
    EXPECT_TRUE(viewer.newSwatch()->acceptDrops());
    EXPECT_EQ(viewer.oldSwatch()->size(), QSize(64, 24));
    EXPECT_EQ(viewer.newSwatch()->size(), QSize(64, 24));

    QSignalSpy selected(&viewer, &NColorViewer::colorSelected);
    QMimeData data;
    data.setData(NMimeTypes::COLOR, colorRecord(named(NColor::fromRgb(0, 1, 0), "green")));
    // The drop lands on the inner swatch, but the signal watched is the viewer's, so the viewer
    // has to pass the choice on, name included.
    EXPECT_TRUE(dropOn(viewer.newSwatch(), data, QPoint(5, 5)));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_TRUE(selected.last()[0].value<NColor>().isSameColor(NColor::fromRgb(0, 1, 0)));
    EXPECT_EQ(selected.last()[0].value<NColor>().name(), "green");

    // setColor changes the new swatch alone, so the old one still shows the red from the
    // constructor; setOldAndNewColor below changes both.
    viewer.setColor(NColor::fromRgb(0, 0, 1));
    EXPECT_TRUE(viewer.newSwatch()->getNColor().isSameColor(NColor::fromRgb(0, 0, 1)));
    EXPECT_TRUE(viewer.oldSwatch()->getNColor().isSameColor(NColor::fromRgb(1, 0, 0)));
    viewer.setOldAndNewColor(NColor::fromRgb(1, 1, 0));
    EXPECT_TRUE(viewer.oldSwatch()->getNColor().isSameColor(NColor::fromRgb(1, 1, 0)));
    EXPECT_TRUE(viewer.newSwatch()->getNColor().isSameColor(NColor::fromRgb(1, 1, 0)));

    QSignalSpy doubles(&viewer, &NColorViewer::doubleClick);
    QTest::mouseClick(viewer.oldSwatch(), Qt::LeftButton);
    // The drop made 1; a click on the old swatch selects its colour and makes 2.
    EXPECT_EQ(selected.count(), 2);
    // Sent as a single event, without the presses and releases that belong to a real double click.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5),
                    viewer.newSwatch()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewer.newSwatch(), &dbl);
    EXPECT_EQ(doubles.count(), 1);
}

}  // namespace

// Adds the child cases at run time. It has to be called before RUN_ALL_TESTS, and the names must
// match those that the fixture passes to runChild, since they form the filter SwatchChild.<name>.
void registerSwatchChildTests() {
    const std::pair<const char*, void (*)()> tests[] = {{"Defaults", childDefaults},
                                                        {"LegacyFirstLoad", childLegacyFirstLoad},
                                                        {"LegacySecondLoad", childLegacySecondLoad},
                                                        {"Damaged", childDamaged}};
    // The capture copies body under its own name because C++17 does not let a lambda capture a
    // structured binding directly. GoogleTest owns and deletes the test object that the factory
    // returns.
    for (const auto& [name, body] : tests)
        ::testing::RegisterTest("SwatchChild", name, nullptr, nullptr, __FILE__, __LINE__,
                                [body = body]() -> ::testing::Test* { return new SwatchChildTest(body); });
}
