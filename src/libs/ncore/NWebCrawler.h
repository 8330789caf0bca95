#pragma once

#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class QIODevice;

#include "NCoreGlobal.h"

class QNetworkReply;

struct NCORE_EXPORT WelcomeItemLink {
    QString title;
    QString href;
};

struct NCORE_EXPORT WelcomeItem {
    QString title;
    QString desc;
    QString img;
    QList<WelcomeItemLink> links;
};

// Reads a welcome feed: entries per language ("english" for an empty or "en" language).
class NCORE_EXPORT NWelcomeItemsParser {
public:
    NWelcomeItemsParser() = default;
    bool parseFile(const QString& path);
    // The same for a feed in memory: false for text that is no whole feed (no root element,
    // an XML error, a cut end).
    bool parseData(const QByteArray& data);
    const QMap<QString, QList<WelcomeItem>>& getItems() const { return m_items; }
    int getVersion() const { return m_version; }

private:
    bool parseXml(QIODevice& device);

    int m_version = -1;
    QMap<QString, QList<WelcomeItem>> m_items;
};

// Mirrors the welcome feed and its pictures into a local folder. Picture names come from the
// downloaded feed: only relative names that stay inside the picture folder are fetched.
// Redirects are followed by hand at most ten times per request and never from https to anything
// else.
class NCORE_EXPORT NWebCrawler : public QObject {
    Q_OBJECT
public:
    NWebCrawler();
    ~NWebCrawler() override;

    void saveToDisk(const QUrl& url, const QString& localPath, int localVersion);
    void abort();
    void setDownloadHighDPIimages(bool on) { m_highDpi = on; }
    const QMap<QString, QList<WelcomeItem>>& getItems() const { return m_parser.getItems(); }

    static QString getStartupUrl(bool welcomeFile);
    static QString getHighDpiName(const QString& name);
    // The time-out of each request (10,000 ms); tests shorten it.
    static void setRequestTimeoutMs(int ms);

signals:
    void finished();
    void noChange();
    void downloadProgress(float progress);
    void failed();

private slots:
    void onDownloadFinished();
    void onDownloadTimeout(QNetworkReply* reply);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    Q_INVOKABLE int getLocalVersion() const { return m_localVersion; }
    void downloadFile(const QUrl& url, const QString& localPath, int redirects = 0);
    void fetchPictures(const QString& feedPath);

    bool m_aborted = false;
    int m_localVersion = -1;
    QNetworkAccessManager m_manager;
    QMap<QNetworkReply*, QString> m_pending;
    QMap<QNetworkReply*, int> m_redirects;
    NWelcomeItemsParser m_parser;
    bool m_highDpi = false;
};
