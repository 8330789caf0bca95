#include "color_legend.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "left_out_areas.h"

namespace color_legend {

namespace {

// Below this pixel size a one-line title goes on lines of its own, word by word, at no more than
// the wrapped size (the value labels' largest).
constexpr int kReadableTitleSize = 11;
constexpr int kWrappedTitleSize = 15;

QFont legendFont() {
    QFont font(QStringLiteral("Arial"));
    font.setBold(false);
    font.setItalic(false);
    return font;
}

QString label(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

QColor color8(const std::array<float, 3>& c) {
    return QColor(int(c[0] * 255.0f), int(c[1] * 255.0f), int(c[2] * 255.0f), 255);
}

// The swatch of what is not computed at the foot of the strip, labelled like the values; returns
// the height it takes (0 when the legend has none).
int paintNotComputed(QPainter& painter, const Legend& legend, const Geometry& g) {
    if (!legend.notComputed) return 0;
    const QString text = render_output::LeftOutAreas::legendText();
    // Word by word on lines of their own where the label column is narrow: the words stay as
    // large as the value labels allow.
    QString longest;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (word.size() > longest.size()) longest = word;
    QFont font = legendFont();
    fitFontPixelSize(font, g.labelWidth, longest, 5, 15);
    const QFontMetrics metrics(font);
    const int lines = metrics.horizontalAdvance(text) > g.labelWidth ? 2 : 1;
    const int h = metrics.height();
    const int y = g.y0 + g.innerHeight - lines * h;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(g.x0, y, g.labelWidth, lines * h),
                     Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap, text);
    painter.setPen(Qt::black);
    painter.setBrush(render_output::LeftOutAreas::hatch());
    painter.drawRect(QRect(g.barLeft, y + (lines - 1) * h, g.barWidth, h));
    painter.setBrush(Qt::NoBrush);
    return lines * h + h / 2;
}

}  // namespace

Geometry geometry(const Legend& legend) {
    Geometry g{};
    g.marginX = int(legend.width * 0.02);
    g.marginY = int(legend.width * 0.5);
    g.x0 = legend.topLeft.x() + g.marginX;
    g.y0 = legend.topLeft.y() + g.marginY;
    g.innerWidth = legend.width - 2 * g.marginX;
    g.innerHeight = legend.height - 2 * g.marginY;
    g.barWidth = int(legend.width * 0.2);
    g.gap = int(legend.width * 0.15);
    g.labelWidth = g.innerWidth - g.barWidth - g.gap;
    g.barLeft = g.x0 + g.innerWidth - g.barWidth;
    return g;
}

void fitFontPixelSize(QFont& font, int maximumWidth, const QString& text, int minimumSize, int startSize) {
    int size = startSize;
    font.setPixelSize(std::max(1, size));
    while (size > minimumSize && QFontMetrics(font).horizontalAdvance(text) > maximumWidth) {
        --size;
        font.setPixelSize(std::max(1, size));
    }
}

int paintHeader(QPainter& painter, const QPoint& position, int width, const QString& title,
                int titleStartSize, const QString& unit, int unitStartSize) {
    QFont font = legendFont();
    painter.setPen(Qt::white);
    // A title in words on one line while it stays readable there; otherwise word by word on lines
    // of their own, as large as its longest word allows.
    fitFontPixelSize(font, width, title, 5, titleStartSize);
    int lines = 1;
    if (font.pixelSize() < kReadableTitleSize && title.contains(QLatin1Char(' '))) {
        QString longest;
        for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (QFontMetrics(font).horizontalAdvance(word) > QFontMetrics(font).horizontalAdvance(longest))
                longest = word;
        QFont wrapped = legendFont();
        fitFontPixelSize(wrapped, width, longest, 5, std::min(titleStartSize, kWrappedTitleSize));
        if (wrapped.pixelSize() > font.pixelSize()) {
            font = wrapped;
            lines = int(titleLines(title, width, font).size());
        }
    }
    painter.setFont(font);
    const int line = QFontMetrics(font).height();
    const QStringList rows = lines > 1 ? titleLines(title, width, font) : QStringList{title};
    for (int i = 0; i < int(rows.size()); ++i)
        painter.drawText(QRect(position.x(), position.y() + i * line, width, line), Qt::AlignRight, rows[i]);
    const int h1 = line * int(rows.size());
    fitFontPixelSize(font, width, unit, 5, unitStartSize);
    painter.setFont(font);
    const int h2 = QFontMetrics(font).height();
    painter.drawText(QRect(position.x(), position.y() + h1 + 1, width, h2), Qt::AlignRight, unit);
    return h1 + h2 + 17;
}

QStringList titleLines(const QString& title, int width, const QFont& font) {
    const QFontMetrics metrics(font);
    QStringList lines;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= width)
            lines.back() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    if (lines.isEmpty()) lines << QString();
    return lines;
}

std::vector<LabelRow> continuousLabelRows(const Legend& legend, int header, int notComputedHeight,
                                          int fontHeight) {
    const Geometry g = geometry(legend);
    const int yl = g.y0 + header;
    const int hl = g.innerHeight - header - notComputedHeight;
    int n = legend.map.numLabels();
    if (n == -1) n = 10;
    // No steps or a nonsensical count: the scale shows its two ends.
    if (n < 1) n = 1;
    const double min = legend.minimum, max = legend.maximum;
    const int k = n + 1;
    const int h = fontHeight;
    const int s = h + (hl - h * k) / (k - 1);
    std::vector<LabelRow> rows;
    rows.reserve(std::size_t(k));
    for (int j = 0; j < k; ++j) {
        const double value = j == 0 ? max : j == n ? min : min + (n - j) * (max - min) / n;
        QString text = label(value, legend.decimals);
        if (j == 0 && legend.aboveRange) text = QStringLiteral("\u2265 ") + text;
        rows.push_back({text, value, yl + j * s + h / 2.0});
    }
    return rows;
}

void paintContinuous(QPainter& painter, const Legend& legend) {
    const Geometry g = geometry(legend);
    const int header =
        paintHeader(painter, QPoint(g.x0, g.y0), g.innerWidth, legend.title, 20, legend.unit, 10);
    const int notComputedHeight = paintNotComputed(painter, legend, g);

    // The font is fitted to the widest label, the top one, before the rows are laid out.
    QFont font = legendFont();
    fitFontPixelSize(font, g.labelWidth,
                     continuousLabelRows(legend, header, notComputedHeight, 1).front().text, 5, 15);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int h = QFontMetrics(font).height();
    const std::vector<LabelRow> rows = continuousLabelRows(legend, header, notComputedHeight, h);
    for (const LabelRow& row : rows)
        painter.drawText(QRect(g.x0, int(row.y - h / 2.0), g.labelWidth, h),
                         Qt::AlignRight | Qt::AlignVCenter, row.text);
    const int yl = int(rows.front().y - h / 2.0);
    const int t = int(rows.back().y - h / 2.0) + h - yl;

    // The gradient runs between the centres of the end labels, so that the colour beside each label
    // is the colour of its value; beyond them the bar keeps the end colours, as the picture does.
    QLinearGradient gradient(QPointF(g.barLeft + g.barWidth / 2.0, rows.front().y),
                             QPointF(g.barLeft + g.barWidth / 2.0, rows.back().y));
    legend.map.applyToGradient(gradient, true);
    painter.setPen(Qt::black);
    painter.setBrush(gradient);
    const double radius = g.barWidth * 0.85 * 0.5;
    painter.drawRoundedRect(QRect(g.barLeft, yl, g.barWidth, t), radius, radius, Qt::AbsoluteSize);
    painter.setBackgroundMode(Qt::TransparentMode);
}

void paintBanded(QPainter& painter, const Legend& legend, int bands) {
    const Geometry g = geometry(legend);
    const int header =
        paintHeader(painter, QPoint(g.x0, g.y0), g.innerWidth, legend.title, 20, legend.unit, 10);
    const int yl = g.y0 + header;
    paintNotComputed(painter, legend, g);
    const int n = std::max(1, bands);
    const double min = legend.minimum, max = legend.maximum;

    QStringList labels;
    const int m = legend.minimum < 1e-6f ? n : n - 1;
    if (m <= 0) {
        // One band: its two ends.
        labels << label(max, legend.decimals) << label(min, legend.decimals);
    } else {
        for (int j = m; j >= 0; --j) labels << label(min + (max - min) * (double(j) / m), legend.decimals);
    }

    QFont font = legendFont();
    fitFontPixelSize(font, g.labelWidth, labels.front(), 5, 15);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int h = QFontMetrics(font).height();
    for (int j = 0; j < int(labels.size()); ++j)
        painter.drawText(QRect(g.x0, yl + j * (h + 5), g.labelWidth, h), Qt::AlignRight | Qt::AlignVCenter,
                         labels[j]);

    const double radius = g.barWidth * 0.85 * 0.5;
    for (int k = 0; k < n; ++k) {
        const float position = n > 1 ? float(n - 1 - k) / float(n - 1) : 1.0f;
        const QColor c = color8(legend.map.colorAt(position));
        painter.setPen(c);
        painter.setBrush(c);
        painter.drawRoundedRect(QRect(g.barLeft, yl + k * (h + 5), g.barWidth, h), radius, radius,
                                Qt::AbsoluteSize);
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

}  // namespace color_legend
