#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <memory>

#include "NCoreGlobal.h"

class NSaveFile;
class QTimer;

// Fetches one resource and reports its bytes, its failure or its progress.
class NCORE_EXPORT NDownloader : public QObject {
    Q_OBJECT
public:
    explicit NDownloader(QString url);
    ~NDownloader() override;

    QString url() const { return m_url; }

public slots:
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void completed(QByteArray data);
    // The HTTP status of a failed response, 0 when none arrived.
    void failed(int httpCode);
    void failed(QString errorString);
    void progress(qint64 received, qint64 total);

protected:
    QString m_url;
};

// A certificate trusted despite its errors: a wildcard host name ("*.example.org") that must equal
// one of the certificate's issuer common names, and the certificate's SHA-256 digest.
struct NCORE_EXPORT AcceptedCertificate {
    QString namePattern;
    QByteArray sha256;
};

class NCORE_EXPORT NDownloaderFactory {
public:
    virtual std::unique_ptr<NDownloader> makeDownloader(QString url) = 0;
};

// One GET request over Qt's network access manager. Redirects that the network layer leaves to
// the caller are followed here: at most ten per download, never from https to anything else and
// never to a scheme other than http or https. No certificate error is ignored unless the
// certificate is one of the accepted ones (none by default).
//
// Every request has a time-out (requestTimeoutMs() in all, and no more than a tenth of it without
// any data); a request that runs out fails with "Timeout". A body kept in memory may not exceed
// maxMemoryBody bytes; with a target file the body streams to that file instead (through
// NSaveFile: the file is replaced only by a complete body) and completed() carries no bytes.
class NCORE_EXPORT NUrlDownloader : public NDownloader {
    Q_OBJECT
public:
    static constexpr int maxRedirects = 10;
    static constexpr qint64 maxMemoryBody = qint64(64) << 20;

    explicit NUrlDownloader(QString url);
    ~NUrlDownloader() override;

    void setAcceptedCertificates(const QList<AcceptedCertificate>& accepted) { m_accepted = accepted; }
    // Streams the body to path instead of keeping it in memory.
    void setTargetFile(const QString& path) { m_targetPath = path; }
    // The time-out of each request (default 60 s).
    static void setRequestTimeoutMs(int ms);
    static int requestTimeoutMs();

public slots:
    void start() override;
    void stop() override;

private slots:
    void onFinished();
    void onError(QNetworkReply::NetworkError error);
    void onNetworkSslErrors(const QList<QSslError>& errors);

private:
    void get();
    void onReadyRead();
    void fail(const QString& reason);
    bool accepted(const QSslCertificate& certificate) const;

    QNetworkReply* m_reply = nullptr;
    QNetworkAccessManager m_manager;
    bool m_stopped = false;
    int m_redirects = 0;
    QList<AcceptedCertificate> m_accepted;
    QString m_targetPath;
    std::unique_ptr<NSaveFile> m_target;
    QByteArray m_body;
    std::unique_ptr<QTimer> m_deadline;
};

class NCORE_EXPORT NUrlDownloaderFactory : public NDownloaderFactory {
public:
    std::unique_ptr<NDownloader> makeDownloader(QString url) override;
    // Handed to every downloader the factory makes.
    void setAcceptedCertificates(const QList<AcceptedCertificate>& accepted) { m_accepted = accepted; }

private:
    QList<AcceptedCertificate> m_accepted;
};
