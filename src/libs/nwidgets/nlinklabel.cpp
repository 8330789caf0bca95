#include "nlinklabel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

NLinkLabel::NLinkLabel(QWidget* parent) : NLabel(parent) {
    setOpenExternalLinks(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::NoFocus);
}

void NLinkLabel::setText(const QString& text) {
    static const QRegularExpression linkStart(QStringLiteral("<a\\s+href"));
    const QString replacement = QStringLiteral("<a style='color:%1;' href").arg(m_linkColor.name());
    m_shownText = text;
    m_shownText.replace(linkStart, replacement);
    QLabel::setText(m_shownText);
}

void NLinkLabel::paintEvent(QPaintEvent* event) {
    if (QLabel::text() == m_shownText) {
        NLabel::paintEvent(event);
        return;
    }
    // Text set past this class gets its links coloured before it is ever shown.
    setText(QLabel::text());
    update();
}

NFixedLinkedLabel::NFixedLinkedLabel(QWidget* parent) : NLinkLabel(parent) {
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QSizePolicy policy;
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
}

NIconWidget::NIconWidget(const QIcon& icon, QIcon::Mode mode, QIcon::State state)
    : QWidget(nullptr), m_icon(icon), m_mode(mode), m_state(state) {}

void NIconWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_icon.paint(&painter, QRect(0, 0, width(), height()), Qt::AlignLeft, QIcon::Normal, QIcon::Off);
}

NAuthenticationDialog::NAuthenticationDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Authentication"));
    auto* layout = new QFormLayout(this);
    layout->addRow(new QLabel(tr("Please enter credentials for the network:")));
    m_user = new QLineEdit;
    layout->addRow(tr("User"), m_user);
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    layout->addRow(tr("Password"), m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString NAuthenticationDialog::getUser() const {
    return m_user->text();
}

QString NAuthenticationDialog::getPassword() const {
    return m_password->text();
}
