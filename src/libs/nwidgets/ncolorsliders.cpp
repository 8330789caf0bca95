/*
 * Turns slider positions into colours and back, with one panel per colour space. The free
 * functions do the arithmetic: they read a component, replace it, or paint a strip of the colours
 * along its range. A NColorSliderEdit pairs a slider with a number field, and the field holds the
 * exact value. A NColorInput stacks such rows: setColor fills them without emitting, while a
 * user's change makes valueChanged rebuild the colour from all rows and emit it. Display gamma is
 * applied on the way in and undone on the way out.
 */
#include "ncolorsliders.h"

#include <NGammaPolicy.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Rounds half away from zero, as the fields and sliders do.
int roundAway(double v) {
    // Negative input is rounded by its magnitude, since floor(v + 0.5) alone would take -2.5 to
    // -2. Here it becomes -3, just as 2.5 becomes 3.
    return int(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Indexed by the RGBMode number, so the row order is tied to the enum and to the case numbers in
// colorSliderValue and colorAt. After the label come two ranges, the decimals, the suffix (0 none,
// 1 degree, 2 percent) and the strip length in pixels, which must not exceed the 360 that
// stripBuffer holds.
const NColorSliderModeInfo kModes[15] = {
    {QT_TRANSLATE_NOOP("", "Red"), 0, 255, 0, 255, 0, 0, 256},
    {QT_TRANSLATE_NOOP("", "Green"), 0, 255, 0, 255, 0, 0, 256},
    {QT_TRANSLATE_NOOP("", "Blue"), 0, 255, 0, 255, 0, 0, 256},
    {QT_TRANSLATE_NOOP("", "Hue"), 0, 359, 0, 359, 0, 1, 360},
    {QT_TRANSLATE_NOOP("", "Saturation"), 0, 100, 0, 100, 0, 2, 100},
    {QT_TRANSLATE_NOOP("", "Value"), 0, 100, 0, 100, 0, 2, 100},
    {QT_TRANSLATE_NOOP("", "Cyan"), 0, 100, 0, 100, 0, 2, 100},
    {QT_TRANSLATE_NOOP("", "Magenta"), 0, 100, 0, 100, 0, 2, 100},
    {QT_TRANSLATE_NOOP("", "Yellow"), 0, 100, 0, 100, 0, 2, 100},
    {QT_TRANSLATE_NOOP("", "Black"), 0, 100, 0, 100, 0, 2, 100},
    {QT_TRANSLATE_NOOP("", "Brightness"), 0, 100, 0, 100, 0, 2, 256},
    {QT_TRANSLATE_NOOP("", "L"), 0, 100, 0, 100, 2, 0, 100},
    {QT_TRANSLATE_NOOP("", "a"), -128, 128, -128, 128, 2, 0, 256},
    {QT_TRANSLATE_NOOP("", "b"), -128, 128, -128, 128, 2, 0, 256},
    {QT_TRANSLATE_NOOP("", "Temperature"), 2500, 9500, 0, 100000, 0, 1, 100},
};

// Row i belongs to 380 + 10 * i nm; blackbodyChromaticity derives the wavelength from the index,
// so rows can't be dropped or reordered without changing its loop.
const std::array<std::array<float, 3>, 40> kObserver = {{
    {{0.001368f, 0.000039f, 0.006450001f}},    // 380 nm
    {{0.004243f, 0.00012f, 0.02005001f}},      // 390 nm
    {{0.01431f, 0.000396f, 0.06785001f}},      // 400 nm
    {{0.04351f, 0.00121f, 0.2074f}},           // 410 nm
    {{0.13438f, 0.004f, 0.6456f}},             // 420 nm
    {{0.2839f, 0.0116f, 1.3856f}},             // 430 nm
    {{0.34828f, 0.023f, 1.74706f}},            // 440 nm
    {{0.3362f, 0.038f, 1.77211f}},             // 450 nm
    {{0.2908f, 0.06f, 1.6692f}},               // 460 nm
    {{0.19536f, 0.09098f, 1.28764f}},          // 470 nm
    {{0.09564f, 0.13902f, 0.8129501f}},        // 480 nm
    {{0.03201f, 0.20802f, 0.46518f}},          // 490 nm
    {{0.0049f, 0.323f, 0.272f}},               // 500 nm
    {{0.0093f, 0.503f, 0.1582f}},              // 510 nm
    {{0.06327f, 0.71f, 0.07824999f}},          // 520 nm
    {{0.1655f, 0.862f, 0.04216f}},             // 530 nm
    {{0.2904f, 0.954f, 0.0203f}},              // 540 nm
    {{0.4334499f, 0.9949501f, 0.008749999f}},  // 550 nm
    {{0.5945f, 0.995f, 0.0039f}},              // 560 nm
    {{0.7621f, 0.952f, 0.0021f}},              // 570 nm
    {{0.9163f, 0.87f, 0.001650001f}},          // 580 nm
    {{1.0263f, 0.757f, 0.0011f}},              // 590 nm
    {{1.0622f, 0.631f, 0.0008f}},              // 600 nm
    {{1.0026f, 0.503f, 0.00034f}},             // 610 nm
    {{0.8544499f, 0.381f, 0.00019f}},          // 620 nm
    {{0.6424f, 0.265f, 0.00004999999f}},       // 630 nm
    {{0.4479f, 0.175f, 0.00002f}},             // 640 nm
    {{0.2835f, 0.107f, 0.0f}},                 // 650 nm
    {{0.1649f, 0.061f, 0.0f}},                 // 660 nm
    {{0.0874f, 0.032f, 0.0f}},                 // 670 nm
    {{0.04677f, 0.017f, 0.0f}},                // 680 nm
    {{0.0227f, 0.00821f, 0.0f}},               // 690 nm
    {{0.01135916f, 0.004102f, 0.0f}},          // 700 nm
    {{0.005790346f, 0.002091f, 0.0f}},         // 710 nm
    {{0.002899327f, 0.001047f, 0.0f}},         // 720 nm
    {{0.001439971f, 0.00052f, 0.0f}},          // 730 nm
    {{0.0006900786f, 0.0002492f, 0.0f}},       // 740 nm
    {{0.0003323011f, 0.00012f, 0.0f}},         // 750 nm
    {{0.0001661505f, 0.00006f, 0.0f}},         // 760 nm
    {{0.00008307527f, 0.00003f, 0.0f}},        // 770 nm
}};

// One strip in one buffer sized for the longest strip: nothing else is allocated per rebuild.
thread_local unsigned char stripBuffer[360 * 3];

}  // namespace

const NColorSliderModeInfo& colorSliderModeInfo(NColorSlider::RGBMode mode) {
    const int m = int(mode) >= 0 && int(mode) < 15 ? int(mode) : 0;
    return kModes[m];
}

const std::array<std::array<float, 3>, 40>& standardObserver1931() {
    return kObserver;
}

// Sums Planck's radiation law against the observer weights, then divides by the total so that x +
// y + z = 1. At very low temperatures the exponential grows so large that each sample becomes 0;
// the raw zeros are then returned, which avoids dividing by zero.
std::array<float, 3> blackbodyChromaticity(float kelvin) {
    constexpr double c1 = 3.741832e-16;
    constexpr double c2 = 0.01438786;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (int i = 0; i < 40; ++i) {
        // Converted to metres because c1 and c2 are in SI units: i = 17 gives 550 nm, or 5.5e-7.
        const double lambda = (380.0 + 10.0 * i) * 1e-9;
        const float m = float(c1 * std::pow(lambda, -5.0) / (std::exp(c2 / (lambda * double(kelvin))) - 1.0));
        x += m * kObserver[size_t(i)][0];
        y += m * kObserver[size_t(i)][1];
        z += m * kObserver[size_t(i)][2];
    }
    const float sum = x + y + z;
    if (sum > 0.0f) return {x / sum, y / sum, z / sum};
    return {x, y, z};
}

// Returns the component in the units of the slider and field: a red of 0.5 becomes 127.5 and a
// saturation of 0.5 becomes 50, while hue and the Lab components pass unscaled. Subtracting a
// group's first mode number gives the component index, so magenta, mode 7, reads CMYK index 1.
// Brightness reads the red channel, which in a grey equals the other two.
float colorSliderValue(NColorSlider::RGBMode mode, const NColor& color) {
    switch (int(mode)) {
        case 0:
        case 1:
        case 2:
            return color.toRgb()[size_t(mode)] * 255.0f;
        case 3:
            return color.toHsv()[0];
        case 4:
        case 5:
            return color.toHsv()[size_t(mode) - 3] * 100.0f;
        case 6:
        case 7:
        case 8:
        case 9:
            return color.toCmyk()[size_t(mode) - 6] * 100.0f;
        case 10:
            return color.toRgb()[0] * 100.0f;
        case 11:
        case 12:
        case 13:
            return color.toLab()[size_t(mode) - 11];
        case 14:
            return colorTemperatureFromXyz(color.toXyz());
        default:
            return 0.0f;
    }
}

namespace {

// The colour of one slider position, built from components taken once from the strip's colour.
struct StripSource {
    NColor::Float3 rgb, hsv, lab;
    NColor::Float4 cmyk;
};

// The reverse of colorSliderValue: v, in slider units, replaces one component and the rest come
// from s. Modes 10 and 14 ignore s because their single value defines the whole colour. When it
// returns false, out has not been touched.
bool colorAt(int mode, const StripSource& s, float v, NColor& out) {
    switch (mode) {
        case 0:
        case 1:
        case 2: {
            NColor::Float3 c = s.rgb;
            c[size_t(mode)] = v / 255.0f;
            out = NColor::fromRgb(c[0], c[1], c[2]);
            return true;
        }
        case 3:
            out = NColor::fromHsv(v, s.hsv[1], s.hsv[2]);
            return true;
        case 4:
            out = NColor::fromHsv(s.hsv[0], v / 100.0f, s.hsv[2]);
            return true;
        case 5:
            out = NColor::fromHsv(s.hsv[0], s.hsv[1], v / 100.0f);
            return true;
        case 6:
        case 7:
        case 8:
        case 9: {
            NColor::Float4 c = s.cmyk;
            c[size_t(mode) - 6] = v / 100.0f;
            out = NColor::fromCmyk(c[0], c[1], c[2], c[3]);
            return true;
        }
        case 10:
            out = NColor::fromRgb(v / 100.0f, v / 100.0f, v / 100.0f);
            return true;
        case 11:
        case 12:
        case 13: {
            NColor::Float3 c = s.lab;
            c[size_t(mode) - 11] = v;
            out = NColor::fromLab(c[0], c[1], c[2]);
            return true;
        }
        case 14: {
            const std::array<float, 3> xyz = blackbodyChromaticity(v);
            // Below a few hundred kelvin every weighted sum underflows; no colour then.
            if (!(xyz[1] > 0.0f) || !std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) ||
                !std::isfinite(xyz[2]))
                return false;
            // Chromaticity carries no luminance, so Y is fixed at 50 and the other two follow from
            // the ratios. For example, x = 0.45 and y = 0.41 give X = 54.9 and Z = 50 * 0.14 /
            // 0.41 = 17.1.
            const float X = 50.0f * xyz[0] / xyz[1];
            const float Z = 50.0f * (1.0f - xyz[0] - xyz[1]) / xyz[1];
            if (!std::isfinite(X) || !std::isfinite(Z)) return false;
            out = NColor::fromXyz(X, 50.0f, Z);
            return true;
        }
        default:
            return false;
    }
}

StripSource sourceOf(const NColor& c) {
    // Filled by position, so the order must match the members of StripSource. The first three have
    // the same type, and swapping them would still compile.
    return {c.toRgb(), c.toHsv(), c.toLab(), c.toCmyk()};
}

}  // namespace

// The result is built in a separate object, so a failed call leaves the caller's colour as it was.
// Calls for the different modes of one space can be chained to build a colour component by
// component.
bool setColorSliderValue(NColorSlider::RGBMode mode, NColor& color, float value) {
    NColor result;
    if (!colorAt(int(mode), sourceOf(color), value, result)) return false;
    color = result;
    return true;
}

QPixmap colorSliderGradient(const NColorSlider* slider, NColorSlider::RGBMode mode, const NColor& color,
                            bool showGamma) {
    const int m = int(mode);
    const StripSource source = sourceOf(color);
    NGammaPolicy* policy = NGammaPolicy::get();
    // With showGamma on, the rows already work on corrected components and the strip is drawn as
    // it is. Otherwise the inverse gamma is applied here, to the pixels alone, if the policy has
    // correction enabled.
    const bool raise = !showGamma && policy->isGammaCorrectionEnabled();
    const float inv = policy->getInvGamma();
    auto put = [&](int i, const NColor& c) {
        NColor::Float3 rgb = c.toRgb();
        for (size_t k = 0; k < 3; ++k) {
            float v = rgb[k];
            if (raise) v = std::pow(v, inv);
            // Lab and temperature positions can lie outside the RGB range, so values are limited
            // before the narrowing cast. Testing v >= 0 also turns NaN, which pow gives for a
            // negative base and a fractional exponent, into 0.
            v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
            stripBuffer[i * 3 + int(k)] = (unsigned char)(int(v * 255.0f));
        }
    };
    int pixels = 0;
    NColor c;
    if (m == 14) {
        const int lo = slider ? slider->minimum() : 2500;
        const int hi = slider ? slider->maximum() : 9500;
        const float step = float(hi - lo) / 100.0f;
        float t = float(lo);
        // The 360 limit keeps the writes inside stripBuffer whatever the slider's range is. From
        // 2500 to 9500 the step is 70, which makes 100 pixels, the last at 9430. An empty range
        // makes none.
        while (t < float(hi) && pixels < 360) {
            if (!colorAt(14, source, t, c)) c = NColor::fromRgb(0.0f, 0.0f, 0.0f);
            put(pixels++, c);
            t += step;
        }
    } else if (m >= 0 && m < 14) {
        const NColorSliderModeInfo& info = kModes[m];
        for (int i = 0; i < info.stripPixels; ++i) {
            // Converts the pixel index to slider units. Brightness spreads 0 to 100 over 256
            // pixels, so pixel 255 gives 100; a and b start at -128; elsewhere the index is the
            // value, so a saturation strip runs from 0 to 99.
            float v;
            if (m <= 2 || m == 10)
                v = m == 10 ? float(i) * 100.0f / 255.0f : float(i);
            else if (m == 3)
                v = float(i);
            else if (m <= 9)
                v = float(i);
            else if (m == 11)
                v = float(i);
            else
                v = float(i - 128);
            // The result needs no check, as colorAt fails only for temperature and unknown modes.
            colorAt(m, source, v, c);
            put(pixels++, c);
        }
    }
    // An unknown mode or an empty temperature range ends here; paintEvent leaves the bar unfilled
    // for a null pixmap.
    if (pixels == 0) return QPixmap();
    // The image only wraps stripBuffer, so the pixmap has to be made before another strip
    // overwrites it. The explicit line length is needed because QImage otherwise expects lines
    // padded to four bytes.
    QImage image(stripBuffer, pixels, 1, pixels * 3, QImage::Format_RGB888);
    return QPixmap::fromImage(image);
}

// ---------------------------------------------------------------------------------------------

NColorSlider::NColorSlider(RGBMode mode, QWidget* parent) : NSlider(Qt::Horizontal, parent), m_mode(mode) {
    const NColorSliderModeInfo& info = colorSliderModeInfo(mode);
    setRange(info.sliderMinimum, info.sliderMaximum);
}

// Gives each value an equal share of the width, hence the + 1: at width 200 and range 0 to 255, x
// = 100 gives 128. Positions outside the widget give values outside the range, which QSlider's
// setValue limits. A zero width counts as 1 to avoid dividing by zero.
int NColorSlider::valueAt(int x) const {
    const int w = width() > 0 ? width() : 1;
    return minimum() + roundAway(double(x) / double(w) * double(maximum() - minimum() + 1));
}

void NColorSlider::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !rect().contains(p)) {
        event->ignore();
        return;
    }
    // The value jumps to the clicked position at once. m_pressed then allows mouseMoveEvent to
    // follow, so a drag that began elsewhere doesn't move this slider.
    setValue(valueAt(p.x()));
    m_pressed = true;
    event->accept();
}

void NColorSlider::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && m_pressed) {
        setValue(valueAt(event->position().toPoint().x()));
        event->accept();
        return;
    }
    event->ignore();
}

void NColorSlider::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = false;
    event->accept();
}

void NColorSlider::paintEvent(QPaintEvent*) {
    const QRect r = rect();
    const int h = r.height();
    const int w = width();
    const int v = value();
    const int lo = minimum();
    const int hi = maximum();
    // The ring's diameter follows the height: 16 gives 12 - 1 = 11.
    const float d = float(int(0.75f * float(h)) - 1);
    const float x0 = float(roundAway(float(w) / float(hi - lo + 1) * float(v - lo)));
    const float t = hi > lo ? float(v - lo) / float(hi - lo) : 0.0f;
    const float k = float(roundAway(1.0f - t));
    // Shifts the ring left by a growing part of its diameter so that it stays on the bar at both
    // ends. With width 256, range 0 to 255 and d = 11, value 0 puts its left edge at 1 and value
    // 255 puts it at 255 - 11 = 244.
    const float x = x0 - float(int(d * t - k));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    if (!m_strip.isNull())
        painter.setBrush(m_strip.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawRoundedRect(r, h / 2, h / 2);

    const QRectF ring(x, float(int(float(r.y()) + 0.125f * float(h)) + 1), d, d);
    painter.setBrush(Qt::NoBrush);
    QPen pen = painter.pen();
    // The wider black ring is drawn first and shows as a thin edge around the coloured one, which
    // keeps the cursor visible on strip colours close to its own.
    pen.setWidth(3);
    pen.setColor(Qt::black);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    pen.setWidth(2);
    pen.setColor(m_cursorColor);
    painter.setPen(pen);
    painter.drawEllipse(ring);
}

void NColorLineEdit::keyPressEvent(QKeyEvent* event) {
    // The base class commits the typed value on Return but leaves the event ignored. Accepting it
    // afterwards stops it from reaching the dialog, where it would press the default button.
    QDoubleSpinBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

// ---------------------------------------------------------------------------------------------

NColorSliderEdit::NColorSliderEdit(const NColor& color, NColorSlider::RGBMode mode, const QString& label,
                                   bool showGamma)
    : m_mode(mode) {
    const NColorSliderModeInfo& info = colorSliderModeInfo(mode);
    m_slider = new NColorSlider(mode, this);
    m_slider->setFixedHeight(int(16.0 / m_slider->devicePixelRatioF()));

    m_edit = new NColorLineEdit(this);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Without keyboard tracking the field reports a value when editing ends, not after each digit,
    // so typing 255 doesn't pass through 2 and 25.
    m_edit->setKeyboardTracking(false);
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_edit->setFixedWidth(60);
    m_edit->setRange(info.editMinimum, info.editMaximum);
    m_edit->setDecimals(info.decimals);
    if (info.suffix == 1)
        m_edit->setSuffix(QStringLiteral(" \u00B0"));
    else if (info.suffix == 2)
        m_edit->setSuffix(QStringLiteral(" %"));

    // Has to follow the range and decimals settings: the value would otherwise be limited or
    // rounded by the defaults, and the temperature strip reads the slider's range.
    setColor(color, showGamma);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel(label, this));
    top->addStretch();
    top->addWidget(m_edit);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->addLayout(top);
    column->addSpacing(int(-5.0 / devicePixelRatioF()));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(m_slider);
    bottom->addSpacing(2);
    column->addLayout(bottom);

    connect(m_slider, &QSlider::valueChanged, this, &NColorSliderEdit::sliderUpdated);
    connect(m_edit, &QDoubleSpinBox::valueChanged, this, &NColorSliderEdit::editValueChanged);
}

void NColorSliderEdit::setColor(const NColor& color, bool showGamma) {
    m_slider->setStrip(colorSliderGradient(m_slider, m_mode, color, showGamma));
    m_slider->update();
    const float v = colorSliderValue(m_mode, color);
    {
        // An unblocked slider would call sliderUpdated, which overwrites the field with the whole
        // number and reports a user change. Blocked, an L of 53.24 sets the slider to 53 while the
        // field keeps 53.24.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(roundAway(v));
    }
    setEditValue(v);
}

// Refreshes the strip but not the numbers, so the row being edited is not rewritten from a
// converted colour.
void NColorSliderEdit::updatePixmap(const NColor& color, bool showGamma) {
    m_slider->setStrip(colorSliderGradient(m_slider, m_mode, color, showGamma));
    m_slider->update();
}

// Not blocked, unlike setColor: a changed slider value runs sliderUpdated and is reported. If the
// rounded value is the current one, nothing happens.
void NColorSliderEdit::setValue(float value) {
    m_slider->setValue(roundAway(value));
}

float NColorSliderEdit::value() const {
    // Read from the field because the slider holds only whole numbers within its own range.
    return float(m_edit->value());
}

void NColorSliderEdit::setEditValue(float value) {
    const QSignalBlocker block(m_edit);
    m_edit->setValue(double(value));
}

void NColorSliderEdit::sliderUpdated(int value) {
    // The field must be written before the signal goes out, as NColorInput::valueChanged reads the
    // new value from it.
    setEditValue(float(value));
    emit valueChanged(value);
}

void NColorSliderEdit::editValueChanged(double) {
    // The slider and the signal get the rounded number, while the field keeps its decimals for
    // value(). Blocking the slider prevents sliderUpdated from replacing them. A value beyond the
    // slider's range leaves the slider at its end.
    const int n = roundAway(m_edit->value());
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(n);
    }
    emit valueChanged(n);
}

// ---------------------------------------------------------------------------------------------

NColorInput::NColorInput(const NColor& color, bool showGamma, QWidget* parent, const NColor& prototype)
    : QWidget(parent), m_emitted(color), m_displayed(color), m_showGamma(showGamma), m_prototype(prototype) {}

// Called once by each derived constructor. The order of modes sets both the row order and the
// order in which valueChanged applies the components. Rows are created without a parent; adding
// them to this widget's layout gives them one.
void NColorInput::createSliders(const NColorSlider::RGBMode* modes, int count) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        auto* row = new NColorSliderEdit(m_emitted, modes[i],
                                         QCoreApplication::translate("", colorSliderModeInfo(modes[i]).label),
                                         m_showGamma);
        m_rows.append(row);
        connect(row, &NColorSliderEdit::valueChanged, this, &NColorInput::valueChanged);
        layout->addWidget(row);
    }
    layout->addStretch();
}

void NColorInput::setColor(NColor color) {
    const NColor::Float3 a = color.toRgb();
    const NColor::Float3 b = m_displayed.toRgb();
    // A colour equal to the last one set here is skipped, which spares rebuilding the strips. The
    // tolerance is far below one 8-bit step, 1/255 or about 0.0039.
    if (std::fabs(a[0] - b[0]) < 1e-5f && std::fabs(a[1] - b[1]) < 1e-5f && std::fabs(a[2] - b[2]) < 1e-5f)
        return;
    m_displayed = color;
    m_dirty = true;
    // A hidden panel only remembers that it is out of date; showEvent brings it up to date later.
    if (!isHidden()) updateDisplay();
}

void NColorInput::updateDisplay() {
    if (!m_dirty) return;
    const NColor shown = m_showGamma ? NGammaPolicy::get()->gammaCorrect(m_displayed) : m_displayed;
    for (NColorSliderEdit* row : m_rows) row->setColor(shown, m_showGamma);
    m_dirty = false;
}

void NColorInput::updateGammaDisplay(bool showGamma) {
    m_showGamma = showGamma;
    // The colour is the same but its presentation isn't, so the rows are marked out of date by
    // hand; otherwise updateDisplay would return at once. This also rebuilds hidden panels.
    m_dirty = true;
    updateDisplay();
}

void NColorInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateDisplay();
}

void NColorInput::valueChanged() {
    // Starts from the prototype in the panel's own space and lets each row replace its component.
    // In the HSV panel hue is set while saturation and value are still 0, so this relies on NColor
    // keeping a hue for black.
    NColor c = m_prototype;
    for (NColorSliderEdit* row : m_rows) {
        // A temperature without a colour (far below the visible range) changes nothing.
        if (!setColorSliderValue(row->getMode(), c, row->value())) return;
    }
    // All rows are redrawn because a strip can depend on the other components: changing the hue
    // recolours the saturation strip.
    for (NColorSliderEdit* row : m_rows) row->updatePixmap(c, m_showGamma);
    // Undoes the correction made in updateDisplay, so listeners get the colour in the same form in
    // which setColor receives it.
    m_emitted = m_showGamma ? NGammaPolicy::get()->inverseGammaCorrect(c) : c;
    emit colorChanged(m_emitted);
}

namespace {
// The counts passed to createSliders below must match these arrays, since only a pointer to the
// first element is handed over.
const NColorSlider::RGBMode kRgbModes[] = {NColorSlider::Red, NColorSlider::Green, NColorSlider::Blue};
const NColorSlider::RGBMode kCmykModes[] = {NColorSlider::Cyan, NColorSlider::Magenta, NColorSlider::Yellow,
                                            NColorSlider::Black};
const NColorSlider::RGBMode kHsvModes[] = {NColorSlider::Hue, NColorSlider::Saturation, NColorSlider::Value};
const NColorSlider::RGBMode kGrayModes[] = {NColorSlider::Brightness};
const NColorSlider::RGBMode kLabModes[] = {NColorSlider::LabL, NColorSlider::LabA, NColorSlider::LabB};
const NColorSlider::RGBMode kKelvinModes[] = {NColorSlider::Temperature};
}  // namespace

NRGBColorInput::NRGBColorInput(const NColor& color, bool showGamma, QWidget* parent)
    : NColorInput(color, showGamma, parent, NColor::fromRgb(0.0f, 0.0f, 0.0f)) {
    createSliders(kRgbModes, 3);
}

NCMYKColorInput::NCMYKColorInput(const NColor& color, bool showGamma, QWidget* parent)
    : NColorInput(color, showGamma, parent, NColor::fromCmyk(0.0f, 0.0f, 0.0f, 0.0f)) {
    createSliders(kCmykModes, 4);
}

NHSVColorInput::NHSVColorInput(const NColor& color, bool showGamma, QWidget* parent)
    : NColorInput(color, showGamma, parent, NColor::fromHsv(0.0f, 0.0f, 0.0f)) {
    createSliders(kHsvModes, 3);
}

NGrayColorInput::NGrayColorInput(const NColor& color, bool showGamma, QWidget* parent)
    : NColorInput(color, showGamma, parent, NColor::fromRgb(0.0f, 0.0f, 0.0f)) {
    // With a single brightness row, the first change by the user replaces the whole colour with a
    // grey.
    createSliders(kGrayModes, 1);
}

NCIELABColorInput::NCIELABColorInput(const NColor& color, bool showGamma, QWidget* parent)
    : NColorInput(color, showGamma, parent, NColor::fromLab(0.0f, 0.0f, 0.0f)) {
    createSliders(kLabModes, 3);
}

NTemperatureColorInput::NTemperatureColorInput(const NColor& color, bool showGamma, QWidget* parent)
    : NColorInput(color, showGamma, parent, NColor::fromXyz(0.0f, 0.0f, 0.0f)) {
    // The zero prototype is never mixed into the result, as a temperature sets all of X, Y and Z.
    createSliders(kKelvinModes, 1);
}
