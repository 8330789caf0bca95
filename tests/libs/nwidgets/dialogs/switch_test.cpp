/*
 * Exercises the small icon-based widgets: the switch, SVG icons and labels, text-free check and
 * radio buttons, and the spin box and slider that leave a plain wheel to the page. Icons are
 * generated as SVG text of known size and colour, then rendered and compared pixel by pixel. Where
 * a stock Qt widget gives the expected answer, it is set up the same way beside the tested one and
 * the two are compared, so the results do not hang on the style or on the desktop's scroll
 * settings.
 */
#include <gtest/gtest.h>
#include <nstyleicon.h>
#include <nswitchcontrol.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "editor_support.h"
#include "test_support.h"

namespace {

// arg() replaces every occurrence of the lowest marker, so one width fills the size, the view box
// and the rectangle. svgOfSize(40, 20) is thus a 2:1 picture covered completely by one colour.
QString svgOfSize(int w, int h, const QString& colour = QStringLiteral("#3c8cff")) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
               "<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
        .arg(w)
        .arg(h)
        .arg(colour);
}

// QIcon has no equality operator, so icons are compared as images rendered at one fixed size.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(20, 10)).toImage();
}

}  // namespace

TEST(SwitchControl, SilentCheckChangesTheImageOnly) {
    const NSvgIcon on(svgOfSize(40, 20, QStringLiteral("#00ff00")));
    const NSvgIcon off(svgOfSize(40, 20, QStringLiteral("#ff0000")));
    NSwitchControl sw;
    sw.setCustomButtons(on, off);
    EXPECT_EQ(sw.objectName(), QStringLiteral("FlatButton"));
    EXPECT_TRUE(sw.isCheckable());
    EXPECT_EQ(iconImage(sw.icon()), iconImage(off));
    QSignalSpy toggled(&sw, &QAbstractButton::toggled);
    // The second argument asks for silence: the state and the picture change, but toggled() is not
    // emitted.
    sw.setChecked(true, true);
    EXPECT_TRUE(sw.isChecked());
    EXPECT_EQ(toggled.count(), 0);
    // Signals must be open again after the silent change, or later clicks would go unheard.
    EXPECT_FALSE(sw.signalsBlocked());
    EXPECT_EQ(iconImage(sw.icon()), iconImage(on));

    NSwitchControl loud;
    loud.setCustomButtons(on, off);
    QSignalSpy loudToggled(&loud, &QAbstractButton::toggled);
    // Without silence the same change emits toggled(true) exactly once and swaps the picture in
    // the same way.
    loud.setChecked(true, false);
    ASSERT_EQ(loudToggled.count(), 1);
    EXPECT_TRUE(loudToggled.at(0).at(0).toBool());
    EXPECT_EQ(iconImage(loud.icon()), iconImage(on));
}

TEST(SwitchControl, HostIconsByMode) {
    NSwitchControl numbered(NSwitchControl::Numbered);
    NSwitchControl onOff(NSwitchControl::OnOff);
    EXPECT_FALSE(numbered.icon().isNull());
    EXPECT_FALSE(onOff.icon().isNull());
    // 7 stands for a mode without host pictures; the switch is still built, with a null icon.
    NSwitchControl none(static_cast<NSwitchControl::SwithButtonMode>(7));
    EXPECT_TRUE(none.icon().isNull());
}

TEST(SwitchControl, SizeHintFollowsTheIconsAspectAndTheScale) {
    // The base hint is that of the same switch with a square icon.
    // The host's switch pictures are scalable and twice as wide as high.
    NSwitchControl square;
    const NStyleIcon squareIcon(QStringLiteral(":ui/widgetIcons/arrow_right.nsvg"));
    square.setCustomButtons(squareIcon, squareIcon);
    const QSize base = square.sizeHint();
    NSwitchControl wide(NSwitchControl::Numbered);
    // The height stays at the base and the width follows the picture's aspect of 2:1, so it
    // doubles.
    EXPECT_EQ(wide.sizeHint(), QSize(2 * base.width(), base.height()));
    wide.setScale(1.5f);
    // The scale applies to both sides after the aspect: for a base of 20 x 20 that is 40 x 20,
    // then 60 x 30.
    EXPECT_EQ(wide.sizeHint(), QSize(2 * base.width(), base.height()) * 1.5);
    // A null icon leaves the tool button's width.
    NSwitchControl empty(static_cast<NSwitchControl::SwithButtonMode>(7));
    EXPECT_GT(empty.sizeHint().width(), 0);
}

TEST(SvgIcon, OverrideColorRewritesLowerCaseColoursOnly) {
    // Three candidates: a lower-case colour, the same one in upper case, and a # with only five
    // digits. Only the first is replaced.
    const QString text = QStringLiteral("<svg><rect fill=\"#a0b1c2\"/><rect fill=\"#A0B1C2\"/>#12345");
    NSvgIcon icon(text);
    MessageCapture log;
    icon.overrideColor(QStringLiteral("#00ff00"));
    EXPECT_EQ(icon.svgText(), QStringLiteral("<svg><rect fill=\"#00ff00\"/><rect fill=\"#A0B1C2\"/>#12345"));
    // One debug message for one replaced colour; the skipped ones are not mentioned.
    EXPECT_EQ(log.count(QtDebugMsg), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("NSvgIcon: Replacing color a0b1c2 with #00ff00")));
}

TEST(SvgIcon, OverrideColorRefusesMalformedColours) {
    const QString text = QStringLiteral("<svg><rect fill=\"#a0b1c2\"/></svg>");
    // In turn: no #, three digits, a letter that is not hexadecimal, seven digits, and a null
    // string. The accepted form is # followed by exactly six hexadecimal digits.
    for (const QString& bad : {QStringLiteral("00ff00"), QStringLiteral("#0f0"), QStringLiteral("#00ff0g"),
                               QStringLiteral("#00ff000"), QString()}) {
        NSvgIcon icon(text);
        // A new capture for each colour starts the count at zero, so exactly one warning is
        // demanded per refusal.
        MessageCapture log;
        icon.overrideColor(bad);
        EXPECT_EQ(icon.svgText(), text) << bad.toStdString();
        EXPECT_EQ(log.count(QtWarningMsg), 1) << bad.toStdString();
    }
}

TEST(SvgIcon, PaintsItsTextAndNothingForAMissingFile) {
    const NSvgIcon red(svgOfSize(10, 10, QStringLiteral("#ff0000")));
    EXPECT_EQ(red.pixmap(QSize(10, 10)).toImage().pixelColor(5, 5), QColor(255, 0, 0));
    MessageCapture log;
    const NSvgIcon missing = NSvgIcon::fromFile(QStringLiteral("/nonexistent/solmere/icon.svg"));
    EXPECT_EQ(log.count(QtWarningMsg), 1);
    EXPECT_TRUE(log.all().first().startsWith(QStringLiteral("Svg file not found: ")));
    // A missing file still gives an icon that can be painted; it leaves every pixel transparent
    // rather than failing.
    const QImage image = missing.pixmap(QSize(10, 10)).toImage();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST(SpinBox, PlainWheelScrollsThePageAndCtrlWheelSteps) {
    QScrollArea area;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* box = new NSpinBox;
    box->setRange(0, 100);
    box->setValue(50);
    layout->addWidget(box);
    // Makes the page far taller than the 200 pixel area, so the scroll bar has room to move. The
    // layout is filled before setWidget(), because the area sizes the content when it takes it.
    layout->addSpacing(2000);
    area.setWidget(content);
    area.resize(200, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.verticalScrollBar()->setValue(0);
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
    // One notch down. The box must pass the event on, so that the area scrolls and the value stays
    // at 50.
    sendWheel(box, Qt::NoModifier, -120);
    EXPECT_EQ(box->value(), 50);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    sendWheel(box, Qt::ControlModifier, 120);
    EXPECT_EQ(box->value(), 51);
    EXPECT_FALSE(box->keyboardTracking());
    EXPECT_GE(box->minimumWidth(), 50);
}

TEST(Slider, CtrlWheelMovesBySingleStepsAsAPlainSliderDoes) {
    NSlider slider(Qt::Horizontal);
    QSlider plain(Qt::Horizontal);
    // Both sliders get the same range and steps, so any difference in the final value can come
    // only from the handling of the wheel.
    for (QSlider* s : {static_cast<QSlider*>(&slider), &plain}) {
        s->setRange(0, 100);
        s->setSingleStep(1);
        s->setPageStep(10);
        s->setValue(50);
    }
    sendWheel(&slider, Qt::NoModifier);
    EXPECT_EQ(slider.value(), 50);
    sendWheel(&slider, Qt::ControlModifier);
    // The plain slider is turned without Ctrl, because QSlider takes Ctrl as a request for page
    // steps.
    sendWheel(&plain, Qt::NoModifier);
    EXPECT_NE(slider.value(), 50);
    EXPECT_EQ(slider.value(), plain.value());
    // A page step would move by 10, so a smaller change shows that single steps were used.
    EXPECT_LT(std::abs(slider.value() - 50), 10);
}

TEST(TextlessButtons, HintIsTheIndicatorWithoutText) {
    NTextlessCheckBox check;
    const int checkWidth = check.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &check) +
                           check.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &check);
    // Asked through QWidget, whose sizeHint() is public and virtual, so the button's own override
    // answers.
    EXPECT_EQ(static_cast<QWidget&>(check).sizeHint().width(), checkWidth);
    check.setText(QStringLiteral("a"));
    // As soon as there is a text, the hint is that of an ordinary check box with the same text.
    EXPECT_EQ(static_cast<QWidget&>(check).sizeHint(), QCheckBox(QStringLiteral("a")).sizeHint());

    NTextlessRadioButton radio;
    // Radio buttons have their own indicator and spacing metrics, which a style may set
    // differently from those of check boxes.
    const int radioWidth = radio.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &radio) +
                           radio.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &radio);
    EXPECT_EQ(static_cast<QWidget&>(radio).sizeHint().width(), radioWidth);
    radio.setText(QStringLiteral("a"));
    EXPECT_EQ(static_cast<QWidget&>(radio).sizeHint(), QRadioButton(QStringLiteral("a")).sizeHint());
}

TEST(SvgLabelAndTinyButton, ExactSizeAndFlatLook) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new NSvgLabel(NSvgIcon(svgOfSize(10, 10)), QSize(24, 18), &window);
    layout->addWidget(label);
    auto* tiny =
        new NTinyIconButton(NSvgIcon(svgOfSize(10, 10)), QSize(12, 12), QStringLiteral("Remove"), &window);
    layout->addWidget(tiny);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(label->parentWidget(), &window);
    // The layout has 200 x 200 pixels to hand out, yet the label keeps exactly the size it was
    // given, not the icon's 10 x 10.
    EXPECT_EQ(label->size(), QSize(24, 18));
    EXPECT_TRUE(tiny->autoRaise());
    EXPECT_EQ(tiny->toolTip(), QStringLiteral("Remove"));
    EXPECT_EQ(tiny->iconSize(), QSize(12, 12));
    EXPECT_TRUE(tiny->styleSheet().contains(QStringLiteral("background-color: transparent")));
    EXPECT_TRUE(tiny->styleSheet().contains(QStringLiteral("border: none")));
}
