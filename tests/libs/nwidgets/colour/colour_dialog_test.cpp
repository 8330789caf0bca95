/*
 * Drives the colour dialog and the swatch widget that opens it, mostly by emitting the signals of
 * the dialog's inner views and then reading its colour, hex field, settings and outgoing signals.
 * One fixture clears the stored settings around each test and resets the gamma policy, since both
 * are shared state that new dialogs pick up. A derived fixture adds a visible swatch and reaches
 * the dialog through real clicks. Message boxes are switched to a mode without windows, and their
 * texts are collected so that refusals can be checked without blocking.
 */
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <optional>

#include "colour_support.h"
#include "ncolordialog.h"
#include "ncolorsliders.h"
#include "ncolorswatches.h"
#include "ncolorwidget.h"
#include "ncombobox.h"
#include "nintegeredit.h"
#include "nlistviews.h"
#include "nmessagebox.h"
#include "nmulticolorlist.h"
#include "nspectrum.h"
#include "ntoolbutton.h"
#include "release_agent/release_agent.h"

namespace {

// Collects the titles and texts that message boxes log in the log-and-collect mode.
class BoxLog {
public:
    // The mode member is set up before the body runs, so no box can open a window from here on.
    // Messages left over from earlier code are fetched and dropped, and the line list is emptied
    // before the handler starts to fill it.
    BoxLog() : m_mode(NMessageBox::NoGui) {
        NMessageBox::getMessages(NMessageBox::Information | NMessageBox::Warning | NMessageBox::Critical);
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); });
    }
    // Runs before m_mode is destroyed, so the old handler is back before the box mode ends.
    ~BoxLog() { qInstallMessageHandler(m_previous); }
    // Reading also empties the store: a second call returns just the warnings raised since the
    // first.
    QList<QString> warnings() { return NMessageBox::getMessages(NMessageBox::Warning); }
    bool logged(const QString& part) const {
        for (const QString& line : s_lines)
            if (line.contains(part)) return true;
        return false;
    }

private:
    NScopedMessageBoxMode m_mode;
    QtMessageHandler m_previous = nullptr;
    // Static because a Qt message handler is a plain function pointer and its lambda cannot
    // capture the object. Two logs alive at once would share this list, and the newer one would
    // clear it.
    static inline QList<QString> s_lines;
};

// Removes the keys both bare and with their group prefix. A choice left behind by one test would
// otherwise be the starting state of the next test's dialog.
void clearDialogSettings() {
    for (const char* key :
         {"ColorDialog.slider", "ColorDialog.spectrum", "ColorDialog.inchSize", "slider", "spectrum",
          "inchSize", "enable_gamma_correction_input", "enable_gamma_correction",
          "colors.enable_gamma_correction_input", "colors.enable_gamma_correction"})
        NSettings().removeKey(QString::fromLatin1(key));
}

class ColourDialog : public ::testing::Test {
protected:
    void SetUp() override {
        clearDialogSettings();
        // The policy is reached through a static getter and outlives a single test, so the flag is
        // put back to a known value here.
        NGammaPolicy::get()->setGammaCorrectValues(true);
    }
    void TearDown() override { clearDialogSettings(); }

    static nsg::Color rgb(float r, float g, float b) { return nsg::Color(NColor::fromRgb(r, g, b)); }
    // Without a parent, but with the grouped settings a parent's dialog uses.
    static std::unique_ptr<NColorDialog> grouped(const nsg::Color& color) {
        // The cast makes the null a QWidget pointer, which selects the constructor that takes a
        // parent instead of the one that takes a point.
        return std::make_unique<NColorDialog>(static_cast<QWidget*>(nullptr), color, QString(), nullptr);
    }

    GammaScope gamma{true, 1.0f};
};

TEST_F(ColourDialog, SameColourDoesNothing) {
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QStringLiteral("Sky"), nullptr);
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    // The text is a marker. Setting it from code does not change the dialog's colour, but a dialog
    // that reacted to the emitted colour would overwrite it with 336699.
    dialog.hexEdit()->setText(QStringLiteral("000000"));
    // Equal within the comparison's tolerance: nothing, not even the hex field.
    emit dialog.viewer()->colorSelected(NColor::fromRgb(0.2f, 0.4f, 0.600001f));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("000000"));
}

TEST_F(ColourDialog, ChangesTooSmallForAQColorAreNotReported) {
    // Exact 16-bit values, so that less than half a step keeps the QColor.
    const float base = 62258.0f / 65535.0f;
    NColorDialog dialog(QPoint(100, 100), rgb(base, base, base), QString(), nullptr);
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    // A 16-bit channel holds 62258 here. Adding 0.45 of a step still rounds to 62258, so the
    // QColor is equal, while the float differs by about 0.000007 and counts as another NColor. The
    // two ASSERTs confirm both halves of this before the dialog is tested.
    const float next = base + 0.45f / 65535.0f;
    const NColor nudged = NColor::fromRgb(next, next, next);
    ASSERT_TRUE(nudged.isDifferentColor(dialog.currentColor().getActive()));
    ASSERT_EQ(toQColor(nudged), toQColor(dialog.currentColor().getActive()));
    emit dialog.viewer()->colorSelected(nudged);
    EXPECT_EQ(changed.count(), 0);
    // The dialog does take over the new value; what is suppressed is the signal.
    EXPECT_TRUE(dialog.currentColor().getActive().isSameColor(nudged));
    emit dialog.viewer()->colorSelected(NColor::fromRgb(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ColourDialog, CancelSendsTheInitialColourBackOnlyAfterAChange) {
    {
        NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
        QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
        // Nothing was changed, so rejecting has nothing to send back and stays silent.
        dialog.reject();
        EXPECT_EQ(changed.count(), 0);
    }
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    emit dialog.viewer()->colorSelected(NColor::fromRgb(0.9f, 0.1f, 0.1f));
    ASSERT_EQ(changed.count(), 1);
    // The second argument tells a live change (false) from the restoring signal that a cancel
    // sends (true).
    EXPECT_FALSE(changed.last()[1].toBool());
    dialog.reject();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.last()[1].toBool());
    EXPECT_TRUE(
        changed.last()[0].value<nsg::Color>().getActive().isSameColor(NColor::fromRgb(0.2f, 0.4f, 0.6f)));
}

TEST_F(ColourDialog, HexFieldReadsShortTextsAndShowsColours) {
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    // The channels scale to 255: 0.2 gives 51 or 0x33, 0.4 gives 102 or 0x66, and 0.6 gives 153 or
    // 0x99.
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("336699"));
    struct Case {
        const char* typed;
        int r, g, b;
    };
    // Three digits are doubled one by one, so "abc" reads as AABBCC. Two digits fill red alone, so
    // "12" reads as 120000.
    for (const Case& c :
         {Case{"abc", 0xAA, 0xBB, 0xCC}, Case{"12", 0x12, 0, 0}, Case{"3366cc", 0x33, 0x66, 0xCC}}) {
        dialog.hexEdit()->setText(QString::fromLatin1(c.typed));
        // setText() does not emit editingFinished, so the test sends the signal that normally
        // follows the user's input.
        emit dialog.hexEdit()->editingFinished();
        const NColor::Float3 v = dialog.currentColor().getActive().toRgb();
        EXPECT_NEAR(v[0], c.r / 255.0f, 1e-6) << c.typed;
        EXPECT_NEAR(v[1], c.g / 255.0f, 1e-6) << c.typed;
        EXPECT_NEAR(v[2], c.b / 255.0f, 1e-6) << c.typed;
    }
    // Although no change is signalled, the hex field must still follow the new colour.
    dialog.setActiveColorNoSignal(NColor::fromLab(50.0f, 20.0f, -30.0f));
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("7F6DAA"));
}

TEST_F(ColourDialog, TransparencyGivesTheAlpha) {
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    // The dialog is not shown in this test, so isVisible() would be false in any case; isHidden()
    // reports whether the slider itself was hidden.
    EXPECT_TRUE(dialog.transparencySlider()->isHidden());
    EXPECT_EQ(dialog.getQColor().alphaF(), 1.0f);
    // The argument is an opacity, while the slider counts percent of transparency: 0.8 becomes 100
    // - 80 = 20, and 1.0 becomes 0.
    dialog.setTransparency(0.8f);
    EXPECT_EQ(dialog.transparency(), 20);
    EXPECT_FALSE(dialog.transparencySlider()->isHidden());
    dialog.setTransparency(0.75f);
    // QColor keeps 16 bits a channel, so 0.75 comes back as 49151 / 65535, slightly less; hence
    // the tolerance.
    EXPECT_NEAR(dialog.getQColor().alphaF(), 0.75f, 1e-4);
    dialog.setTransparency(1.0f);
    EXPECT_EQ(dialog.transparency(), 0);
    EXPECT_EQ(dialog.getQColor().alphaF(), 1.0f);
}

TEST_F(ColourDialog, EmptyNameIsRefusedAtOkButNotOnADoubleClick) {
    BoxLog log;
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    dialog.checkEmptyNameAtOk(true);
    dialog.show();
    // Blanks count as an empty name, so accept() must warn and leave the dialog open with its
    // result still 0.
    dialog.nameEdit()->setText(QStringLiteral("   "));
    dialog.accept();
    const QList<QString> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first(), QStringLiteral("Please specify a color name"));
    EXPECT_TRUE(log.logged(QStringLiteral("Color Name")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // The name is still blank here, yet a double click on a swatch accepts the dialog without a
    // new warning.
    emit dialog.swatchList()->doubleClick(NColor::fromRgb(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(log.warnings().isEmpty());

    // The same rule is checked for a double click in the spectrum view, on a fresh dialog because
    // the first one has already been accepted.
    NColorDialog second(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    second.checkEmptyNameAtOk(true);
    second.nameEdit()->clear();
    second.show();
    QSignalSpy secondAccepted(&second, &QDialog::accepted);
    emit second.viewer()->doubleClick(NColor::fromRgb(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(secondAccepted.count(), 1);
}

TEST_F(ColourDialog, GammaOptionsAreStoredAndReachThePolicy) {
    auto owned = grouped(rgb(0.2f, 0.4f, 0.6f));
    NColorDialog& dialog = *owned;
    QSignalSpy display(&dialog, &NColorDialog::gammaDisplayChanged);
    // Each trigger flips the option. The input option starts switched on, so the first trigger
    // switches it off in the settings, in the shared policy and in the dialog.
    dialog.gammaInputAction()->trigger();
    EXPECT_FALSE(NSettings().value(QStringLiteral("colors.enable_gamma_correction_input")).toBool());
    EXPECT_FALSE(NGammaPolicy::get()->isGammaCorrectValuesEnabled());
    ASSERT_EQ(display.count(), 1);
    EXPECT_FALSE(display.last()[0].toBool());
    EXPECT_FALSE(dialog.isGammaCorrectedInput());
    dialog.gammaDisplayAction()->trigger();
    EXPECT_FALSE(NSettings().value(QStringLiteral("colors.enable_gamma_correction")).toBool());
    EXPECT_FALSE(NGammaPolicy::get()->isGammaCorrectionEnabled());
    // The second triggers switch both options on again, which also leaves the shared policy as it
    // was for later tests.
    dialog.gammaDisplayAction()->trigger();
    dialog.gammaInputAction()->trigger();
    EXPECT_TRUE(NGammaPolicy::get()->isGammaCorrectionEnabled());
    EXPECT_TRUE(NGammaPolicy::get()->isGammaCorrectValuesEnabled());
}

TEST_F(ColourDialog, ColourSpaceChoiceIsStoredAndKelvinCanBeTheDefault) {
    {
        auto owned = grouped(rgb(0.2f, 0.4f, 0.6f));
        NColorDialog& dialog = *owned;
        ASSERT_EQ(dialog.colorSpaceCombo()->count(), 6);
        EXPECT_EQ(dialog.colorSpaceCombo()->itemText(5), QStringLiteral("Kelvin"));
        dialog.colorSpaceCombo()->setCurrentIndex(5);
        // A combo box emits activated for a user's choice and not for setCurrentIndex(), so the
        // signal is sent by hand.
        emit dialog.colorSpaceCombo()->activated(5);
        EXPECT_EQ(dialog.inputStack()->currentIndex(), 5);
        const QVariant stored = NSettings().value(QStringLiteral("ColorDialog.slider"));
        // The stored type is part of the check: the index must be written as an unsigned integer,
        // not as a plain int.
        EXPECT_EQ(stored.typeId(), QMetaType::UInt);
        EXPECT_EQ(stored.toUInt(), 5u);
    }
    {
        // The first dialog is already destroyed, so index 5 can only come from the settings.
        auto owned = grouped(rgb(0.2f, 0.4f, 0.6f));
        NColorDialog& dialog = *owned;
        EXPECT_EQ(dialog.colorSpaceCombo()->currentIndex(), 5);
        EXPECT_EQ(dialog.inputStack()->currentIndex(), 5);
    }
    // Without a stored choice the dialog starts on page 0, which makes the effect of the Kelvin
    // default visible. Passing false leaves the page alone, and passing true moves both the combo
    // box and the stack to 5.
    NSettings().removeKey(QStringLiteral("ColorDialog.slider"));
    auto owned = grouped(rgb(0.2f, 0.4f, 0.6f));
    NColorDialog& dialog = *owned;
    EXPECT_EQ(dialog.inputStack()->currentIndex(), 0);
    dialog.showKelvinAsDefaultColorInput(false);
    EXPECT_EQ(dialog.inputStack()->currentIndex(), 0);
    dialog.showKelvinAsDefaultColorInput(true);
    EXPECT_EQ(dialog.colorSpaceCombo()->currentIndex(), 5);
    EXPECT_EQ(dialog.inputStack()->currentIndex(), 5);
}

TEST_F(ColourDialog, ViewsFollowEachOtherButNotTheSender) {
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    dialog.show();
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    NColorInput* rgbPanel = dialog.colorInputs()[0];
    // Red goes to 255 while green and blue stay at 0x66 and 0x99. The change must be reported
    // once, with no echo from the views that are updated in turn.
    rgbPanel->rows()[0]->setValue(255.0f);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("FF6699"));
    auto* field = qobject_cast<NRGBSpectrumDisplay*>(dialog.spectrumStack()->widget(0));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->color().isSameColor(dialog.currentColor().getActive()));
    // Hidden panels catch up when their page is shown.
    NColorInput* hsv = dialog.colorInputs()[2];
    // The panel of a page that is not showing is just marked dirty and is brought up to date by
    // the switch to its page.
    EXPECT_TRUE(hsv->isDirty());
    dialog.setColorInputIndex(2);
    EXPECT_FALSE(hsv->isDirty());
    // The colour is now (1.0, 0.4, 0.6), so the saturation is (1.0 - 0.4) / 1.0, shown as 60.
    EXPECT_EQ(hsv->rows()[1]->slider()->value(), 60);
}

TEST_F(ColourDialog, PlacedBelowItsParentAndKeptInsideTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QWidget parent;
    parent.setGeometry(area.left() + 50, area.top() + 80, 200, 40);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    NColorDialog dialog(&parent, rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    dialog.show();
    const QPoint corner = parent.mapToGlobal(QPoint(0, parent.height()));
    EXPECT_EQ(dialog.x(), corner.x());
    // Moved up by its overlap and 40 more when it would reach past the bottom, never above 30.
    const int overlap = corner.y() + dialog.height() - area.bottom();
    // With the screen's bottom at 1079, a corner at 500 and a dialog 600 high, the overlap is 500
    // + 600 - 1079 = 21, and the dialog moves to 500 - 40 - 21 = 439.
    EXPECT_EQ(dialog.y(), overlap > 0 ? std::max(30, corner.y() - 40 - overlap) : std::max(30, corner.y()));

    QWidget right;
    // This parent sits 120 pixels from the right edge, too near for the dialog to fit, so the
    // dialog is pushed left until a gap of 10 remains.
    right.setGeometry(area.right() - 120, area.top() + 5, 100, 10);
    right.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&right));
    NColorDialog pushed(&right, rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    pushed.show();
    EXPECT_EQ(pushed.x(), area.right() - pushed.width() - 10);
    EXPECT_GE(pushed.y(), 30);
}

TEST_F(ColourDialog, StoredSizeIsUsedAndDamagedSizesFallBack) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size();
    NColorDialog probe(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    const QSize hint = probe.minimumSizeHint();
    // A quarter is added to the minimum size, so 400 x 500 would give 500 x 625. The cap to the
    // screen comes first and the minimum last, so the minimum wins on a screen that is too small.
    const QSize fallback =
        QSize(qRound(hint.width() * 1.25), qRound(hint.height() * 1.25)).boundedTo(room).expandedTo(hint);
    struct Case {
        std::optional<QSizeF> inches;
        QSize expected;
    };
    const double dx = screen->physicalDotsPerInchX(), dy = screen->physicalDotsPerInchY();
    // The setting holds inches. Dividing by the dots per inch lets the dialog's own multiplication
    // return the wanted pixels, to within one for rounding.
    const QSizeF good((hint.width() + 40) / dx, (hint.height() + 30) / dy);
    // A missing, zero, infinite or negative size falls back. A huge but finite one is accepted and
    // cut down to the available screen area.
    for (const Case& c :
         {Case{std::nullopt, fallback}, Case{QSizeF(0, 0), fallback}, Case{QSizeF(qInf(), 3.0), fallback},
          Case{QSizeF(-2.0, 3.0), fallback}, Case{QSizeF(1e6, 1e6), room.expandedTo(hint)},
          Case{good, QSize(hint.width() + 40, hint.height() + 30)}}) {
        if (c.inches)
            NSettings().setValue(QStringLiteral("ColorDialog.inchSize"), *c.inches);
        else
            NSettings().removeKey(QStringLiteral("ColorDialog.inchSize"));
        const QSize size = grouped(rgb(0.2f, 0.4f, 0.6f))->sizeInUnitsFromStoredSize();
        // Serves just as a label in failure messages, with -1 for the case without a stored size.
        const double w = c.inches ? c.inches->width() : -1.0;
        EXPECT_NEAR(size.width(), c.expected.width(), 1) << w;
        EXPECT_NEAR(size.height(), c.expected.height(), 1) << w;
    }
}

TEST_F(ColourDialog, MultiColourSwitchesBothWays) {
    NColorDialog dialog(QPoint(100, 100), nsg::Color(named(NColor::fromRgb(0.9f, 0.2f, 0.1f), "Brick")),
                        QString(), nullptr);
    dialog.showMakeMultiColorButton();
    dialog.show();
    EXPECT_TRUE(dialog.subColorList()->list()->isHidden());
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    dialog.multiColorButton()->click();
    EXPECT_TRUE(dialog.currentColor().isMultiColor());
    // A multi-colour may hold a single entry, so the count alone does not tell the two kinds
    // apart.
    EXPECT_EQ(dialog.currentColor().nColors(), 1);
    EXPECT_TRUE(dialog.currentColor().getColor(0).isSameColor(NColor::fromRgb(0.9f, 0.2f, 0.1f)));
    EXPECT_FALSE(dialog.subColorList()->list()->isHidden());
    EXPECT_EQ(dialog.subColorList()->headerLabel()->text().contains(QStringLiteral("Sub-colors")), true);
    EXPECT_TRUE(dialog.multiColorButton()->isChecked());
    EXPECT_EQ(dialog.multiColorButton()->toolTip(), QStringLiteral("Unmake multi-color"));
    EXPECT_EQ(changed.count(), 1);

    // A sub-colour: the copy becomes the active entry and its name is edited.
    emit dialog.subColorList()->addItem();
    EXPECT_EQ(dialog.currentColor().nColors(), 2);
    EXPECT_EQ(dialog.currentColor().activeIndex(), 1);
    // A line edit inside the tree's viewport means that the name editor of the new entry is open.
    EXPECT_FALSE(dialog.multiColorTree()->viewport()->findChildren<QLineEdit*>().isEmpty());
    // Gives the second entry its own colour. As a copy it would equal the first, and the check
    // after switching back could not tell which one was kept.
    dialog.setActiveColorNoSignal(NColor::fromRgb(0.1f, 0.1f, 0.9f));

    // Back to one colour: only the first entry stays, though the second was active.
    changed.clear();
    dialog.multiColorButton()->click();
    EXPECT_FALSE(dialog.currentColor().isMultiColor());
    EXPECT_EQ(dialog.currentColor().nColors(), 1);
    EXPECT_TRUE(dialog.currentColor().getActive().isSameColor(NColor::fromRgb(0.9f, 0.2f, 0.1f)));
    EXPECT_TRUE(dialog.subColorList()->list()->isHidden());
    EXPECT_EQ(dialog.multiColorButton()->toolTip(), QStringLiteral("Make multi-color"));
    EXPECT_EQ(changed.count(), 1);
    // 0.9 * 255 = 229.5 rounds to 230 or E6, 0.2 gives 33, and 0.1 * 255 = 25.5 rounds to 26 or
    // 1A.
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("E6331A"));
}

TEST_F(ColourDialog, SetColorNoSignalShowsOrHidesTheSubColours) {
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    dialog.show();
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    nsg::Color multi(NColor::fromRgb(1.0f, 0.0f, 0.0f));
    multi.appendColor(NColor::fromRgb(0.0f, 1.0f, 0.0f), 1.0f);
    // The second entry is made active, so the hex field must show green and not the first entry's
    // red.
    multi.setActiveIndex(1);
    dialog.setColorNoSignal(multi);
    EXPECT_FALSE(dialog.subColorList()->list()->isHidden());
    EXPECT_TRUE(dialog.multiColorButton()->isChecked());
    EXPECT_EQ(dialog.multiColorTree()->model()->rowCount(), 2);
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("00FF00"));
    dialog.setColorNoSignal(rgb(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(dialog.subColorList()->list()->isHidden());
    EXPECT_FALSE(dialog.multiColorButton()->isChecked());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColourDialog, LibraryNeedsANameAndSwatchesTakeThePick) {
    BoxLog log;
    NColorDialog dialog(QPoint(100, 100), rgb(0.2f, 0.4f, 0.6f), QString(), nullptr);
    dialog.showSaveToLibraryButton();
    QSignalSpy saved(&dialog, &NColorDialog::saveColorToLibrary);
    dialog.nameEdit()->setText(QStringLiteral("   "));
    dialog.saveToLibraryButton()->click();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(log.warnings(), QList<QString>{QStringLiteral("Color name is not allowed to be empty")});
    EXPECT_TRUE(log.logged(QStringLiteral("Add Color")));
    // The saved name is trimmed at both ends and its inner runs of blanks shrink to one, giving
    // "Deep sky".
    dialog.nameEdit()->setText(QStringLiteral("  Deep   sky "));
    dialog.saveToLibraryButton()->click();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.last()[0].value<nsg::Color>().getColorName(), "Deep sky");

    ColorSwatchModel* model = ColorSwatchModel::shared();
    ASSERT_NE(model, nullptr);
    // The count before adding is also the index of the new swatch, because it is appended at the
    // end.
    const int rows = model->rowCount();
    EXPECT_EQ(dialog.swatchSection()->addButton()->toolTip(),
              QStringLiteral("Add picked color to swatch list"));
    dialog.swatchSection()->addButton()->click();
    ASSERT_EQ(model->rowCount(), rows + 1);
    EXPECT_TRUE(model->swatch(rows).isSameColor(NColor::fromRgb(0.2f, 0.4f, 0.6f)));
    // The model is shared beyond this dialog, so the added swatch is taken out again.
    model->removeSwatch(rows);
}

// The colour swatch's link to its dialog.
class ColourDialogLink : public ColourDialog {
protected:
    // The base SetUp() comes first so that the settings are clean before the swatch can open a
    // dialog.
    void SetUp() override {
        ColourDialog::SetUp();
        widget = std::make_unique<NColorWidget>(nsg::Color(NColor::fromRgb(1.0f, 0.0f, 0.0f)), QSize(64, 24),
                                                true);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    void click() { QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

    std::unique_ptr<NColorWidget> widget;
};

TEST_F(ColourDialogLink, ASecondClickRaisesAndAHiddenDialogIsReplaced) {
    click();
    NColorDialog* first = widget->colorDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(widget->property("ActiveBorder").toBool());
    click();
    EXPECT_EQ(widget->colorDialog(), first);
    // A QPointer turns null when its object is deleted, which lets the test see the end of a
    // dialog without touching freed memory.
    QPointer<NColorDialog> watch(first);
    // Hidden without an answer: still open for the border, until the next click.
    first->hide();
    EXPECT_TRUE(widget->property("ActiveBorder").toBool());
    click();
    EXPECT_TRUE(watch.isNull());
    ASSERT_NE(widget->colorDialog(), nullptr);
    EXPECT_TRUE(widget->colorDialog()->isVisible());
    // Hiding the swatch ends its dialog.
    watch = widget->colorDialog();
    widget->hide();
    EXPECT_EQ(widget->colorDialog(), nullptr);
    // The swatch forgets the dialog at once, but the object itself goes through a deferred delete.
    // No event loop is running here, so the test delivers those events itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(ColourDialogLink, CancelPutsTheInitialColourBack) {
    click();
    NColorDialog* dialog = widget->colorDialog();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy updated(widget.get(), &NColorWidget::colorUpdated);
    emit dialog->viewer()->colorSelected(NColor::fromRgb(0.0f, 0.5f, 0.0f));
    ASSERT_EQ(updated.count(), 1);
    EXPECT_TRUE(widget->getNColor().isSameColor(NColor::fromRgb(0.0f, 0.5f, 0.0f)));
    dialog->reject();
    // The cancel reaches the swatch as an ordinary colour update, which is why the count rises to
    // 2 and red returns.
    ASSERT_EQ(updated.count(), 2);
    EXPECT_TRUE(widget->getNColor().isSameColor(NColor::fromRgb(1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(widget->property("ActiveBorder").toBool());
    // Colours given to the swatch reach its open dialog.
    click();
    widget->setActiveColor(NColor::fromRgb(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(widget->colorDialog()->hexEdit()->text(), QStringLiteral("0000FF"));
}

TEST_F(ColourDialogLink, MultiColourButtonNeedsTheFeature) {
    widget->enableMakeMultiColor();
    {
        release_agent::ScopedFeatureOverride off("multi_colors", false);
        click();
        ASSERT_NE(widget->colorDialog(), nullptr);
        EXPECT_TRUE(widget->colorDialog()->multiColorButton()->isHidden());
        // Hiding the dialog makes the next click build a new one, which then sees the feature
        // switched on. The override for "off" ends with this block.
        widget->colorDialog()->hide();
    }
    release_agent::ScopedFeatureOverride on("multi_colors", true);
    click();
    EXPECT_FALSE(widget->colorDialog()->multiColorButton()->isHidden());
}

TEST_F(ColourDialogLink, ModalDialogAnsweredFromATimer) {
    widget->setShowModal(true);
    widget->showKelvin();
    QSignalSpy finished(widget.get(), &NColorWidget::editingFinished);
    bool onKelvin = false;
    // The modal click returns only after the dialog has been answered, so the timer is queued
    // before it. It fires while the dialog is open, notes the page and accepts.
    QTimer::singleShot(0, [&] {
        auto* dialog = widget->colorDialog();
        ASSERT_NE(dialog, nullptr);
        onKelvin = dialog->inputStack()->currentIndex() == 5;
        dialog->accept();
    });
    click();
    EXPECT_TRUE(onKelvin);
    EXPECT_EQ(finished.count(), 1);
    // Once accepted, the swatch no longer holds a dialog, and the end of editing has been
    // announced a single time.
    EXPECT_EQ(widget->colorDialog(), nullptr);
}

}  // namespace
