#include "update_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVBoxLayout>
#include <QVersionNumber>
#include <algorithm>

#include "startup_values.h"

namespace {
const QString program_version = QStringLiteral("3.1");
}

update_dialog::update_dialog(QWidget* parent, bool user_requested, bool flag)
    : QDialog(parent), m_user_requested(user_requested), m_flag(flag) {
    setWindowTitle(tr("Check for update"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::RichText);
    m_label->setOpenExternalLinks(true);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Wide enough for its title: a narrow box gets its title cut short by the window manager.
    setMinimumWidth(std::max(360, QFontMetrics(font()).horizontalAdvance(windowTitle()) + 160));
}

update_dialog::~update_dialog() = default;

QString update_dialog::message() const {
    return m_label->text();
}

update_dialog::answer update_dialog::parse_answer(const QByteArray& json, const QString& current_version) {
    answer result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return result;
    const QJsonObject object = document.object();
    const QString version = object.value(QStringLiteral("version")).toString();
    const QVersionNumber offered = QVersionNumber::fromString(version);
    if (offered.isNull()) return result;
    result.valid = true;
    result.version = version;
    result.newer = offered > QVersionNumber::fromString(current_version);
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QStringLiteral("https")) result.download = url;
    return result;
}

void update_dialog::show_message(const QString& html) {
    m_label->setText(html);
    show();
    raise();
}

void update_dialog::run() {
    if (update_info_url.isEmpty()) {
        if (m_user_requested) show_message(tr("The update check is switched off: no update address is set."));
        emit finished_check();
        return;
    }
    if (m_user_requested) show_message(tr("Checking for updates..."));
    if (!m_network) m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(update_info_url);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { on_reply(reply); });
}

void update_dialog::on_reply(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        if (m_user_requested)
            show_message(tr("Could not check for updates: %1").arg(reply->errorString().toHtmlEscaped()));
        emit finished_check();
        return;
    }
    const answer result = parse_answer(reply->read(64 * 1024), program_version);
    if (!result.valid) {
        if (m_user_requested) show_message(tr("Could not check for updates: the answer was not understood."));
    } else if (result.newer) {
        QString text = tr("Version %1 is available.").arg(result.version.toHtmlEscaped());
        if (!result.download.isEmpty())
            text += QStringLiteral(" <a href=\"%1\">%2</a>")
                        .arg(result.download.toString(QUrl::FullyEncoded).toHtmlEscaped(), tr("Download"));
        show_message(text);
    } else if (m_user_requested) {
        show_message(tr("You are using the latest version."));
    }
    emit finished_check();
}
