/*
 * Builds and paints a fixed-size about box. The constructor creates the two link labels and the
 * Close button, paintEvent draws the picture and the plain text lines beneath them, and showEvent
 * fills the labels and settles the sizes that depend on the final fonts. Positions are fixed
 * pixels, so longer texts or another box size need them adjusted by hand.
 */
#include "about_dialog.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int box_width = 500;
constexpr int box_height = 380;

// The y position is the text's baseline, not its top; the pen is the caller's.
void draw_text(QPainter& painter, const QFont& base, int pixel_size, int x, int baseline,
               const QString& text) {
    QFont font = base;
    font.setPixelSize(pixel_size);
    painter.setFont(font);
    painter.drawText(QPoint(x, baseline), text);
}

}  // namespace

// Without a parent, Qt does not delete the box along with the main window; its creator has to see
// to that.
about_dialog::about_dialog(QWidget* main_window) : QDialog(nullptr) {
    Q_UNUSED(main_window);
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(box_width, box_height);
    setAutoFillBackground(false);
    // QIcon may return a smaller pixmap than asked for; paintEvent stretches it to the box.
    m_background = QIcon(QStringLiteral(":res/splashscreen.png")).pixmap(QSize(box_width, box_height));

    m_first_label = new QLabel(this);
    m_second_label = new QLabel(this);
    for (QLabel* label : {m_first_label, m_second_label}) {
        label->setObjectName(QStringLiteral("aboutlabel"));
        label->setOpenExternalLinks(true);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setFixedWidth(440);
        // The box is light whatever the program's colour theme: dark text on the picture.
        label->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: #202020; }"));
    }
    m_first_label->move(25, 135);
    m_second_label->move(25, 173);

    m_close = new QPushButton(tr("Close"), this);
    m_close->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid black; border-radius: 2px; background: transparent; "
                       "color: #202020; padding: 5px 10px "
                       "5px 10px; }QPushButton:hover { background: gray; }"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

QString about_dialog::product_title() {
    // The last part is passed as text to keep its leading zero: "0%1" with 3 gives "03". A
    // two-digit number would need another pattern.
    return tr("Skorbel Solmere %1.%2.%3").arg(3).arg(1).arg(QStringLiteral("0%1").arg(3));
}

QString about_dialog::release_line() {
    // Written out separately, so it must be changed together with product_title().
    return QStringLiteral("Version 3.1.03");
}

void about_dialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn first, as the texts go on top of it.
    painter.drawPixmap(QRect(0, 0, box_width, box_height), m_background);
    painter.setPen(Qt::black);
    const QFont base = font();
    draw_text(painter, base, 14, 25, 105, product_title());
    draw_text(painter, base, 10, 25, 123, release_line());
    draw_text(painter, base, 8, 25, 235,
              tr("\u00a9 Skorbel. Skorbel Solmere\u00ae is licensed under the Apache License 2.0."));
    draw_text(painter, base, 8, 25, 245,
              tr("Skorbel and Solmere are trademarks of Skorbel in the EU and other countries."));
}

void about_dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_first_label->setText(
        tr("For registration, newsletter and more information please visit") +
        QStringLiteral("<br/><a href=\"https://www.skorbel.com/solmere\">www.skorbel.com/solmere</a>"));
    m_second_label->setText(tr("Daylight simulation developed for Skorbel by") +
                            QStringLiteral(" <a href=\"https://www.skorbel.com\">www.skorbel.com</a>"));
    for (QLabel* label : {m_first_label, m_second_label}) {
        // Polishing applies the style sheet and its fonts; measured before that, the wrapped
        // height could be wrong.
        label->ensurePolished();
        label->setFixedHeight(label->heightForWidth(label->width()));
    }
    const QSize hint = m_close->sizeHint();
    // Keeps 20 pixels to the right and bottom edges: a 70 x 26 button goes to (410, 334).
    m_close->setGeometry(width() - 20 - hint.width(), height() - 20 - hint.height(), hint.width(),
                         hint.height());
}

// The base class is not called, so this replaces QDialog's own handling of Escape and Enter.
void about_dialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
    reject();
}
