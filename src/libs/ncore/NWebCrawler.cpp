#include "NWebCrawler.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

#include "NConstants.h"
#include "NSaveFile.h"

namespace {

int request_timeout_ms = 10000;
constexpr int max_redirects = 10;

// A picture name the feed gives, if it is a relative path that stays inside the picture folder.
bool safe_picture_name(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    const QString cleaned = QDir::cleanPath(name);
    return !cleaned.startsWith(QStringLiteral("..")) &&
           !cleaned.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

}  // namespace

bool NWelcomeItemsParser::parseFile(const QString& path) {
    m_items.clear();
    QFile file(path);
    if (!file.exists()) {
        qCritical() << "Xml file does not exist:" << path;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Could not read from xml file:" << path;
        return false;
    }
    if (!parseXml(file)) {
        qCritical() << "Xml has errors:" << path;
        return false;
    }
    return true;
}

bool NWelcomeItemsParser::parseData(const QByteArray& data) {
    m_items.clear();
    QBuffer buffer;
    buffer.setData(data);
    return buffer.open(QIODevice::ReadOnly) && parseXml(buffer);
}

bool NWelcomeItemsParser::parseXml(QIODevice& device) {
    m_items.clear();
    QXmlStreamReader xml(&device);
    bool sawRoot = false;
    QString language;
    WelcomeItem item;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QString name = xml.name().toString().toLower();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QStringLiteral("welcome")) {
                sawRoot = true;
                bool ok = false;
                const int version = attributes.value(QStringLiteral("version")).toString().toInt(&ok);
                m_version = ok ? version : 0;
            } else if (name == QStringLiteral("items")) {
                language = attributes.value(QStringLiteral("lang")).toString().trimmed();
                if (language.isEmpty() || language == QStringLiteral("en"))
                    language = QStringLiteral("english");
            } else if (name == QStringLiteral("item")) {
                item = WelcomeItem();
                item.title = attributes.value(QStringLiteral("title")).toString();
                item.desc = attributes.value(QStringLiteral("desc")).toString();
                item.img = attributes.value(QStringLiteral("img")).toString();
            } else if (name == QStringLiteral("link")) {
                item.links.append({attributes.value(QStringLiteral("title")).toString(),
                                   attributes.value(QStringLiteral("href")).toString()});
            }
        } else if (token == QXmlStreamReader::EndElement && name == QStringLiteral("item")) {
            m_items[language].append(item);
        }
    }
    // A feed needs its root element: an empty or cut body is no feed.
    if (xml.hasError() || !sawRoot) {
        m_items.clear();
        return false;
    }
    return true;
}

NWebCrawler::NWebCrawler() = default;
NWebCrawler::~NWebCrawler() = default;

void NWebCrawler::setRequestTimeoutMs(int ms) {
    request_timeout_ms = ms;
}

QString NWebCrawler::getStartupUrl(bool welcomeFile) {
    QString url = ncore::Constants::startupUrl;
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    if (welcomeFile) url += QStringLiteral("welcome.xml");
    return url;
}

QString NWebCrawler::getHighDpiName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        qCritical() << "QString NWebCrawler::getHighDpiName - Invalid filename:" << name;
        return QString();
    }
    return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

void NWebCrawler::saveToDisk(const QUrl& url, const QString& localPath, int localVersion) {
    m_localVersion = localVersion;
    downloadFile(url, localPath);
}

void NWebCrawler::abort() {
    m_aborted = true;
    const QList<QNetworkReply*> replies = m_pending.keys();
    for (QNetworkReply* reply : replies)
        if (reply->isRunning()) reply->abort();
    m_pending.clear();
}

void NWebCrawler::downloadFile(const QUrl& url, const QString& localPath, int redirects) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply* reply = m_manager.get(request);
    m_pending.insert(reply, localPath);
    m_redirects.insert(reply, redirects);
    connect(reply, &QNetworkReply::finished, this, &NWebCrawler::onDownloadFinished);
    QPointer<QNetworkReply> guarded(reply);
    QTimer::singleShot(request_timeout_ms, this, [this, guarded] { onDownloadTimeout(guarded.data()); });
}

void NWebCrawler::onDownloadFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) return;
    const QString localPath = m_pending.take(reply);
    const int redirects = m_redirects.take(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    if (status >= 300 && status <= 399 && reply->hasRawHeader("Location")) {
        const QUrl next(QString::fromUtf8(reply->rawHeader("Location")), QUrl::TolerantMode);
        const QString from = reply->url().scheme().toLower(), to = next.scheme().toLower();
        const bool downgrade = from == QStringLiteral("https") && to != QStringLiteral("https");
        const bool foreign = !to.isEmpty() && to != QStringLiteral("http") && to != QStringLiteral("https");
        if (!downgrade && !foreign && redirects < max_redirects) {
            reply->abort();
            downloadFile(next, localPath, redirects + 1);
            return;
        }
        qWarning() << "Refusing to follow the redirect from" << reply->url() << "to" << next;
    } else if (status >= 200 && status <= 299 && reply->error() == QNetworkReply::NoError) {
        // Only a complete download replaces the cached copy: a request cut by its time-out (or a
        // body shorter than announced) leaves the old file, and a feed that does not parse is not
        // kept.
        const QByteArray body = reply->readAll();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool whole = !announced.isValid() || announced.toLongLong() == body.size();
        const bool feed = localPath.toLower().endsWith(QStringLiteral(".xml"));
        NWelcomeItemsParser parsed;
        if (!whole) {
            qWarning() << "Incomplete download kept out of the cache:" << localPath;
        } else if (feed && !parsed.parseData(body)) {
            qWarning() << "A welcome feed that does not read is kept out of the cache:" << localPath;
        } else {
            qDebug() << "downloaded:" << localPath << status;
            QDir().mkpath(QFileInfo(localPath).absolutePath());
            if (!NSaveFile::save(localPath, body)) {
                qWarning() << "Could not write" << localPath;
            } else if (feed && m_parser.parseFile(localPath)) {
                if (m_localVersion >= 0 && m_localVersion >= m_parser.getVersion()) {
                    emit noChange();
                    return;
                }
                fetchPictures(localPath);
            }
        }
    }
    if (m_pending.isEmpty()) emit finished();
}

void NWebCrawler::fetchPictures(const QString& feedPath) {
    const QString suffix = QStringLiteral("?v=%1").arg(m_parser.getVersion());
    const QString folder =
        QFileInfo(QFileInfo(feedPath).absolutePath() + QStringLiteral("/imgs")).absoluteFilePath();
    QDir().mkpath(folder);
    QSet<QString> requested;
    const auto& items = m_parser.getItems();
    for (auto language = items.cbegin(); language != items.cend(); ++language) {
        for (const WelcomeItem& item : language.value()) {
            const QString name = item.img;
            if (requested.contains(name)) continue;
            requested.insert(name);
            if (!safe_picture_name(name)) {
                qWarning() << "Skipping a picture name that leaves the picture folder:" << name;
                continue;
            }
            QStringList names = {name};
            if (m_highDpi) names.append(getHighDpiName(name));
            for (const QString& n : names) {
                if (n.isEmpty()) continue;
                const QUrl url(getStartupUrl(false) + QStringLiteral("imgs/") +
                               QString::fromLatin1(QUrl::toPercentEncoding(n, "/@")) + suffix);
                downloadFile(url, folder + QLatin1Char('/') + n);
            }
        }
    }
}

void NWebCrawler::onDownloadTimeout(QNetworkReply* reply) {
    if (m_aborted) return;
    // Only a request still running when its time-out comes has failed.
    if (!reply || !reply->isRunning()) return;
    reply->abort();
    emit failed();
}

void NWebCrawler::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal) {
    emit downloadProgress(bytesTotal > 0 ? static_cast<float>(bytesReceived) / static_cast<float>(bytesTotal)
                                         : 0.0f);
}
