#include "nsignlabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
bool isSign(QChar c) {
    return c == QChar(0x219D) || c == QChar(0x21E7);
}
}  // namespace

// Debian's DejaVu Serif (fonts-dejavu-core) carries both arrows.
const QString NSignLabel::signStyleSheet = QStringLiteral(" QLabel { font-family: \"DejaVu Serif\" }");

NSignLabel::NSignLabel(const QString& text, QWidget* parent, Qt::WindowFlags f) : QFrame(parent, f) {
    init();
    setText(text);
}

NSignLabel::NSignLabel(QWidget* parent, Qt::WindowFlags f) : QFrame(parent, f) {
    init();
}

void NSignLabel::init() {
    m_layout = new QHBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(0);
    m_layout->addSpacing(0);
    setFrameStyle(QFrame::NoFrame);
    setLineWidth(0);
    setLayout(m_layout);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void NSignLabel::setText(const QString& text) {
    m_text = text;
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QString run;
    for (const QChar c : text) {
        if (!isSign(c)) {
            run += c;
            continue;
        }
        if (!run.isEmpty()) m_layout->addWidget(new QLabel(run));
        run.clear();
        auto* sign = new QLabel(QString(c));
        sign->setStyleSheet(sign->styleSheet() + signStyleSheet);
        m_layout->addWidget(sign);
    }
    if (!run.isEmpty()) m_layout->addWidget(new QLabel(run));
    if (m_layout->count() > 0)
        if (auto* first = qobject_cast<QLabel*>(m_layout->itemAt(0)->widget())) first->setIndent(m_indent);
    m_layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
}

void NSignLabel::setIndent(int indent) {
    m_indent = indent;
    if (m_layout->count() > 0)
        if (auto* first = qobject_cast<QLabel*>(m_layout->itemAt(0)->widget())) first->setIndent(indent);
}

void NSignLabel::setSizeHintWidgets(QList<NSignLabel*> widgets) {
    for (NSignLabel* widget : widgets) m_sizeHintWidgets.append(QPointer<NSignLabel>(widget));
}

QSize NSignLabel::baseSizeHint() const {
    return QFrame::sizeHint();
}

QSize NSignLabel::sizeHint() const {
    QSize size = QFrame::sizeHint();
    for (const QPointer<NSignLabel>& partner : m_sizeHintWidgets)
        if (partner) size.setWidth(qMax(size.width(), partner->baseSizeHint().width()));
    return size;
}
