#include "NDownloader.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "NConstants.h"
#include "NSaveFile.h"

NDownloader::NDownloader(QString url) : m_url(std::move(url)) {}
NDownloader::~NDownloader() = default;

namespace {
int request_timeout_ms = 60000;
}

void NUrlDownloader::setRequestTimeoutMs(int ms) {
    request_timeout_ms = ms;
}

int NUrlDownloader::requestTimeoutMs() {
    return request_timeout_ms;
}

NUrlDownloader::NUrlDownloader(QString url) : NDownloader(std::move(url)) {}

NUrlDownloader::~NUrlDownloader() {
    stop();
}

void NUrlDownloader::fail(const QString& reason) {
    if (m_deadline) m_deadline->stop();
    if (m_target) m_target->cancel();
    m_target.reset();
    m_body.clear();
    if (m_reply) {
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit failed(reason);
}

void NUrlDownloader::onReadyRead() {
    if (!m_reply) return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ncore::Constants::redirectCodes.contains(status)) return;  // the body of a redirect is not kept
    const QByteArray piece = m_reply->readAll();
    if (!m_targetPath.isEmpty()) {
        if (!m_target) {
            m_target = std::make_unique<NSaveFile>(m_targetPath);
            if (!m_target->open()) {
                fail(QStringLiteral("Cannot write %1: %2").arg(m_targetPath, m_target->errorString()));
                return;
            }
        }
        if (!m_target->write(piece))
            fail(QStringLiteral("Cannot write %1: %2").arg(m_targetPath, m_target->errorString()));
        return;
    }
    if (m_body.size() + piece.size() > maxMemoryBody) {
        fail(QStringLiteral("Response too large"));
        return;
    }
    m_body += piece;
}

void NUrlDownloader::start() {
    get();
}

void NUrlDownloader::stop() {
    if (m_deadline) m_deadline->stop();
    if (m_target) m_target->cancel();
    m_target.reset();
    if (!m_reply) return;
    QObject::disconnect(m_reply, nullptr, nullptr, nullptr);
    m_stopped = true;
    m_reply->abort();
    m_reply = nullptr;
}

void NUrlDownloader::get() {
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    // A stalled transfer ends early; the deadline bounds the whole request however it trickles.
    request.setTransferTimeout(std::max(1, request_timeout_ms / 10));
    m_body.clear();
    if (m_target) m_target->cancel();
    m_target.reset();
    m_reply = m_manager.get(request);
    if (!m_deadline) {
        m_deadline = std::make_unique<QTimer>();
        m_deadline->setSingleShot(true);
        connect(m_deadline.get(), &QTimer::timeout, this, [this] { fail(QStringLiteral("Timeout")); });
    }
    m_deadline->start(request_timeout_ms);
    connect(m_reply, &QNetworkReply::readyRead, this, &NUrlDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &NUrlDownloader::onFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &NUrlDownloader::onError);
    connect(m_reply, &QNetworkReply::sslErrors, this, &NUrlDownloader::onNetworkSslErrors);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &NDownloader::progress);
}

void NUrlDownloader::onFinished() {
    if (!m_reply || m_stopped) return;
    if (m_deadline) m_deadline->stop();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transfer that broke off after a good status (its error has been reported) has no
    // complete body.
    if (m_reply->error() != QNetworkReply::NoError && status >= 200 && status < 300) {
        if (m_target) m_target->cancel();
        m_target.reset();
        m_body.clear();
        return;
    }
    if (ncore::Constants::redirectCodes.contains(status)) {
        if (!m_reply->hasRawHeader("Location")) {
            emit failed(status);
            return;
        }
        const QString next = QString::fromUtf8(m_reply->rawHeader("Location"));
        const QString from = QUrl(m_url, QUrl::TolerantMode).scheme().toLower();
        const QString to = QUrl(next, QUrl::TolerantMode).scheme().toLower();
        // A relative reference has no scheme and is requested as it stands; a downgrade from
        // https, a foreign scheme or an endless chain is refused.
        const bool downgrade = from == QStringLiteral("https") && to != QStringLiteral("https");
        const bool foreign = !to.isEmpty() && to != QStringLiteral("http") && to != QStringLiteral("https");
        if (downgrade || foreign || ++m_redirects > maxRedirects) {
            qWarning() << "Refusing to follow the redirect from" << m_url << "to" << next;
            emit failed(status);
            return;
        }
        m_url = next;
        m_reply->abort();
        get();
        return;
    }
    if (status < 200 || status >= 400) {
        emit failed(status);
        return;
    }
    onReadyRead();         // what is left
    if (!m_reply) return;  // failed while reading
    if (!m_targetPath.isEmpty()) {
        if (!m_target) {  // an empty body
            m_target = std::make_unique<NSaveFile>(m_targetPath);
            if (!m_target->open()) {
                fail(QStringLiteral("Cannot write %1: %2").arg(m_targetPath, m_target->errorString()));
                return;
            }
        }
        const bool saved = m_target->commit();
        const QString why = m_target->errorString();
        m_target.reset();
        if (!saved) {
            emit failed(QStringLiteral("Cannot write %1: %2").arg(m_targetPath, why));
            return;
        }
        emit completed(QByteArray());
        return;
    }
    emit completed(std::exchange(m_body, QByteArray()));
}

void NUrlDownloader::onError(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    emit failed(QString::fromLatin1(key ? key : ""));
}

bool NUrlDownloader::accepted(const QSslCertificate& certificate) const {
    const QStringList issuers = certificate.issuerInfo(QSslCertificate::CommonName);
    const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
    for (const AcceptedCertificate& a : m_accepted)
        if (issuers.contains(a.namePattern) && digest == a.sha256) return true;
    return false;
}

void NUrlDownloader::onNetworkSslErrors(const QList<QSslError>& errors) {
    if (!m_reply) return;
    QString text;
    for (const QSslError& e : errors) text += e.errorString() + QLatin1Char('\n');
    emit failed(text);
    QList<QSslError> ignore;
    for (const QSslError& e : errors) {
        switch (e.error()) {
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
                if (accepted(e.certificate())) ignore.append(e);
                break;
            case QSslError::HostNameMismatch:
                if (accepted(e.certificate()))
                    for (const QString& issuer : e.certificate().issuerInfo(QSslCertificate::CommonName))
                        for (const AcceptedCertificate& a : m_accepted)
                            if (issuer == a.namePattern) ignore.append(e);
                break;
            default:
                qCritical() << "Cloud SSL Error (1):" << static_cast<int>(e.error()) << e;
                qCritical() << "Certificate:" << e.certificate().toText();
                break;
        }
    }
    m_reply->ignoreSslErrors(ignore);
}

std::unique_ptr<NDownloader> NUrlDownloaderFactory::makeDownloader(QString url) {
    auto downloader = std::make_unique<NUrlDownloader>(std::move(url));
    downloader->setAcceptedCertificates(m_accepted);
    return downloader;
}
