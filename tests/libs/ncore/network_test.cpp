// The URL downloader, the welcome-feed parser and the crawler, against servers on 127.0.0.1 that
// the tests start themselves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "NConstants.h"
#include "NDownloader.h"
#include "NWebCrawler.h"
#include "local_http_server.h"
#include "test_support.h"

namespace {

struct outcome {
    QList<QByteArray> completed;
    QList<int> failed_codes;
    QStringList failed_texts;
    int progress = 0;
};

outcome download(const QByteArray& url, int wait_ms = 10000) {
    NUrlDownloaderFactory factory;
    std::unique_ptr<NDownloader> d = factory.makeDownloader(QString::fromUtf8(url));
    outcome o;
    QObject::connect(d.get(), &NDownloader::completed, [&](QByteArray b) { o.completed.append(b); });
    QObject::connect(d.get(), qOverload<int>(&NDownloader::failed), [&](int c) { o.failed_codes.append(c); });
    QObject::connect(d.get(), qOverload<QString>(&NDownloader::failed),
                     [&](QString t) { o.failed_texts.append(t); });
    QObject::connect(d.get(), &NDownloader::progress, [&](qint64, qint64) { ++o.progress; });
    d->start();
    waitUntil([&] { return !o.completed.isEmpty() || !o.failed_codes.isEmpty(); });
    QTest::qWait(wait_ms > 0 ? 50 : 0);
    return o;
}

TEST(UrlDownloader, StatusesAndRedirects) {
    ensureApp();
    local_http_server server([&](const QByteArray& path) {
        http_answer a;
        if (path == "/ok")
            a.body = "hello";
        else if (path == "/redirect") {
            a.status = 302;
            a.headers["Location"] = server.url("/ok");
        } else if (path == "/see-other")
            a.status = 303;
        else if (path == "/not-modified")
            a.status = 304;
        else if (path == "/relative") {
            a.status = 302;
            a.headers["Location"] = "/ok";
        } else if (path == "/loop") {
            a.status = 307;
            a.headers["Location"] = server.url("/loop");
        } else if (path == "/big")
            a.body = QByteArray(1 << 20, 'b');
        else
            a.status = 404;
        return a;
    });

    outcome redirected = download(server.url("/redirect"));
    EXPECT_EQ(redirected.completed, QList<QByteArray>({"hello"}));
    EXPECT_TRUE(redirected.failed_codes.isEmpty());
    EXPECT_EQ(server.requests.mid(0, 2), QList<QByteArray>({"/redirect", "/ok"}));

    EXPECT_EQ(download(server.url("/see-other")).failed_codes, QList<int>({303}));
    outcome not_modified = download(server.url("/not-modified"));
    EXPECT_EQ(not_modified.completed, QList<QByteArray>({""}));
    outcome missing = download(server.url("/missing"));
    EXPECT_EQ(missing.failed_texts, QStringList({"ContentNotFoundError"}));
    EXPECT_EQ(missing.failed_codes, QList<int>({404}));
    // The network layer follows same-scheme redirects itself; what it gives up on comes here, and
    // is followed at most ten more times.
    EXPECT_EQ(download(server.url("/relative")).completed, QList<QByteArray>({"hello"}));
    EXPECT_EQ(download(server.url("/loop")).failed_codes, QList<int>({307}));
    EXPECT_EQ(server.requests.count("/loop") % (NUrlDownloader::maxRedirects + 1), 0);
    EXPECT_GT(download(server.url("/big")).progress, 0);

    quint16 closed = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    outcome refused = download("http://127.0.0.1:" + QByteArray::number(closed) + "/");
    EXPECT_EQ(refused.failed_texts, QStringList({"ConnectionRefusedError"}));
    EXPECT_EQ(refused.failed_codes, QList<int>({0}));
}

TEST(UrlDownloader, StopAndDestructionEmitNothingMore) {
    ensureApp();
    local_http_server server([](const QByteArray&) {
        http_answer a;
        a.silent = true;
        return a;
    });
    int signals_seen = 0;
    {
        NUrlDownloader d(QString::fromUtf8(server.url("/slow")));
        QObject::connect(&d, qOverload<int>(&NDownloader::failed), [&](int) { ++signals_seen; });
        QObject::connect(&d, qOverload<QString>(&NDownloader::failed), [&](QString) { ++signals_seen; });
        d.start();
        waitUntil([&] { return !server.requests.isEmpty(); });
        d.stop();
        QTest::qWait(100);
        NUrlDownloader running(QString::fromUtf8(server.url("/slow2")));
        QObject::connect(&running, qOverload<QString>(&NDownloader::failed),
                         [&](QString) { ++signals_seen; });
        running.start();
        waitUntil([&] { return server.requests.size() >= 2; });
    }
    QTest::qWait(100);
    EXPECT_EQ(signals_seen, 0);
}

TEST(UrlAndNames, StartupUrlHighDpiNamesAndRedirectTable) {
    ensureApp();
    EXPECT_EQ(ncore::Constants::redirectCodes, QList<int>({300, 301, 302, 303, 307, 308}));
    const QString feed = NWebCrawler::getStartupUrl(true);
    EXPECT_TRUE(feed.endsWith("/welcome.xml")) << feed.toStdString();
    EXPECT_EQ(NWebCrawler::getStartupUrl(false) + "welcome.xml", feed);
    if (qEnvironmentVariableIsEmpty("SOLMERE_STARTUP_URL")) {
        EXPECT_TRUE(feed.endsWith("/startup/vantor3/welcome.xml")) << feed.toStdString();
    }
    EXPECT_EQ(NWebCrawler::getHighDpiName("a.b.png"), "a.b@2x.png");
    MessageLog log;
    EXPECT_EQ(NWebCrawler::getHighDpiName("logo"), "");
    EXPECT_EQ(NWebCrawler::getHighDpiName(".png"), "");
    EXPECT_EQ(log.messages().filter("QString NWebCrawler::getHighDpiName - Invalid filename:").size(), 2);
}

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(WelcomeFeed, LanguagesVersionsAndDamage) {
    ensureApp();
    QTemporaryDir dir;
    NWelcomeItemsParser parser;
    ASSERT_TRUE(parser.parseFile(write_file(
        dir, "w.xml",
        "<welcome version=\"7\"><item title=\"first\" img=\"f.png\"/>"
        "<items lang=\" en \"><item title=\"a\" img=\"a.png\"><link title=\"l\" href=\"h\"/></item></items>"
        "<items><item title=\"b\"/></items><items lang=\"EN\"><item title=\"c\"/></items></welcome>")));
    EXPECT_EQ(parser.getVersion(), 7);
    EXPECT_EQ(parser.getItems().value("").size(), 1);
    ASSERT_EQ(parser.getItems().value("english").size(), 2);
    EXPECT_EQ(parser.getItems().value("english")[0].links.size(), 1);
    EXPECT_EQ(parser.getItems().value("EN").size(), 1);

    const NWelcomeItemsParser copy = parser;
    NWelcomeItemsParser moved_from = parser;
    const NWelcomeItemsParser target = std::move(moved_from);
    EXPECT_EQ(copy.getItems().size(), 3);
    EXPECT_EQ(target.getItems().size(), 3);

    NWelcomeItemsParser no_version;
    ASSERT_TRUE(no_version.parseFile(write_file(dir, "v.xml", "<welcome/>")));
    EXPECT_EQ(no_version.getVersion(), 0);

    MessageLog log;
    EXPECT_FALSE(parser.parseFile(dir.filePath("none.xml")));
    EXPECT_TRUE(log.messages().join(" ").contains("Xml file does not exist:"));
    EXPECT_FALSE(parser.parseFile(write_file(dir, "bad.xml", "<welcome><items><item></welcome>")));
    EXPECT_TRUE(log.messages().join(" ").contains("Xml has errors:"));
    EXPECT_TRUE(parser.getItems().isEmpty());
}

// The crawl runs in a child of this program whose start-up URL points at a local server: the URL
// is fixed when the library loads.
TEST(WebCrawler, MirrorsTheFeedAndItsPictures) {
    ensureApp();
    if (!qEnvironmentVariableIsEmpty("SOLMERE_CRAWL_CHILD")) GTEST_SKIP();
    QByteArray feed =
        "<welcome version=\"5\"><items lang=\"en\"><item img=\"one.png\"/><item img=\"sub/two.png\"/>"
        "<item img=\"../../evil.png\"/></items><items lang=\"de\"><item img=\"one.png\"/></items></welcome>";
    local_http_server server([&](const QByteArray& path) {
        http_answer a;
        if (path == "/base/moved.xml") {
            a.status = 301;
            a.headers["Location"] = server.url("/base/welcome.xml");
        } else if (path == "/base/welcome.xml")
            a.body = feed;
        else if (path.startsWith("/base/imgs/"))
            a.body = "PNG" + path;
        else if (path == "/base/slow.xml")
            a.silent = true;
        else
            a.status = 404;
        return a;
    });
    QTemporaryDir dir;
    auto crawl = [&](const QString& arguments) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SOLMERE_CRAWL_CHILD", arguments);
        env.insert("SOLMERE_STARTUP_URL", QString::fromUtf8(server.url("/base/")));
        env.insert("SOLMERE_CRAWL_FOLDER", dir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WebCrawlerChild.*"});
        // Serve while the child runs; a child that never ends (or never started) is a failure with
        // what it said, not a test that hangs.
        QDeadlineTimer deadline(120000);
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            child.waitForFinished(20);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(child.state(), QProcess::NotRunning) << "the crawl ended";
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
        return QString::fromUtf8(child.readAll());
    };

    QString out = crawl("-1,0");
    EXPECT_TRUE(out.contains("finished=1 noChange=0")) << out.toStdString();
    EXPECT_EQ(server.requests.count("/base/imgs/one.png?v=5"), 1);
    EXPECT_EQ(server.requests.count("/base/imgs/sub/two.png?v=5"), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("../evil.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("imgs/sub/two.png")));

    server.requests.clear();
    out = crawl("-1,1");
    EXPECT_EQ(server.requests.count("/base/imgs/one@2x.png?v=5"), 1) << "the high-resolution variant";

    server.requests.clear();
    out = crawl("5,0");
    EXPECT_TRUE(out.contains("finished=0 noChange=1")) << out.toStdString();
    EXPECT_EQ(server.requests, QList<QByteArray>({"/base/welcome.xml"}));

    server.requests.clear();
    out = crawl("5,0,moved.xml");
    EXPECT_TRUE(out.contains("noChange=1")) << out.toStdString();
    EXPECT_EQ(server.requests, QList<QByteArray>({"/base/moved.xml", "/base/welcome.xml"}));

    feed = "<welcome version=\"6\"><items><item img=\"x.png\"></welcome>";
    server.requests.clear();
    out = crawl("-1,0");
    EXPECT_TRUE(out.contains("finished=1")) << out.toStdString();
    EXPECT_EQ(server.requests.size(), 1) << "a malformed feed fetches no pictures";
}

TEST(WebCrawlerChild, Crawl) {
    const QByteArray arguments = qgetenv("SOLMERE_CRAWL_CHILD");
    if (arguments.isEmpty()) GTEST_SKIP() << "runs as a child of WebCrawler.MirrorsTheFeedAndItsPictures";
    ensureApp();
    const QList<QByteArray> parts = arguments.split(',');
    NWebCrawler crawler;
    crawler.setDownloadHighDPIimages(parts.value(1) == "1");
    int finished = 0, no_change = 0, failed = 0;
    QObject::connect(&crawler, &NWebCrawler::finished, [&] { ++finished; });
    QObject::connect(&crawler, &NWebCrawler::noChange, [&] { ++no_change; });
    QObject::connect(&crawler, &NWebCrawler::failed, [&] { ++failed; });
    NWebCrawler::setRequestTimeoutMs(1500);
    const QString feed_url = parts.size() > 2
                                 ? NWebCrawler::getStartupUrl(false) + QString::fromUtf8(parts[2])
                                 : NWebCrawler::getStartupUrl(true);
    crawler.saveToDisk(QUrl(feed_url),
                       QString::fromLocal8Bit(qgetenv("SOLMERE_CRAWL_FOLDER")) + "/welcome.xml",
                       parts.value(0).toInt());
    waitUntil([&] { return finished > 0 || no_change > 0; });
    QTest::qWait(1800);  // past every time-out: a finished crawl reports no failure
    std::printf("finished=%d noChange=%d failed=%d\n", finished, no_change, failed);
    EXPECT_EQ(failed, 0);
}

TEST(WebCrawler, ARequestThatNeverEndsTimesOutOnce) {
    ensureApp();
    local_http_server server([](const QByteArray&) {
        http_answer a;
        a.silent = true;
        return a;
    });
    QTemporaryDir dir;
    NWebCrawler crawler;
    NWebCrawler::setRequestTimeoutMs(300);
    QSignalSpy failed(&crawler, &NWebCrawler::failed);
    crawler.saveToDisk(QUrl(QString::fromUtf8(server.url("/never.xml"))), dir.filePath("never.xml"), -1);
    EXPECT_TRUE(failed.wait(5000));
    QTest::qWait(500);
    EXPECT_EQ(failed.size(), 1);
    NWebCrawler::setRequestTimeoutMs(10000);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TEST(WebCrawler, OnlyACompleteFeedReplacesTheCachedOne) {
    // A feed cut by its time-out, one shorter than announced and one that is no feed: each leaves
    // the cached feed as it was.
    ensureApp();
    const QByteArray feed = "<welcome version=\"9\"><items lang=\"en\"></items></welcome>";
    local_http_server server([&](const QByteArray& path) {
        http_answer a;
        a.body = feed;
        if (path == "/cut.xml") a.cut = 10;
        if (path == "/empty.xml") a.body.clear();
        if (path == "/garbage.xml") a.body = "<welcome><items";
        return a;
    });
    QTemporaryDir dir;
    const QString cached = dir.filePath("welcome.xml");
    const QByteArray old = "<welcome version=\"3\"/>";
    NWebCrawler::setRequestTimeoutMs(500);
    for (const char* path : {"/cut.xml", "/empty.xml", "/garbage.xml"}) {
        ASSERT_TRUE(writeFile(cached, old));
        NWebCrawler crawler;
        QSignalSpy failed(&crawler, &NWebCrawler::failed);
        QSignalSpy finished(&crawler, &NWebCrawler::finished);
        crawler.saveToDisk(QUrl(QString::fromUtf8(server.url(path))), cached, -1);
        waitUntil([&] { return !failed.isEmpty() || !finished.isEmpty(); });
        QTest::qWait(100);
        QFile f(cached);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old) << path;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"welcome.xml"}) << path;
    }
    // A complete feed does replace it.
    NWebCrawler crawler;
    QSignalSpy finished(&crawler, &NWebCrawler::finished);
    crawler.saveToDisk(QUrl(QString::fromUtf8(server.url("/welcome.xml"))), cached, -1);
    waitUntil([&] { return !finished.isEmpty(); });
    QFile f(cached);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), feed);
    NWebCrawler::setRequestTimeoutMs(10000);
}

TEST(UrlDownloader, ATimeOutPerRequestAndBodiesStreamedToTheirFile) {
    ensureApp();
    local_http_server server([](const QByteArray& path) {
        http_answer a;
        a.body = QByteArray(300000, 'z');
        if (path == "/silent") a.silent = true;
        if (path == "/cut") a.cut = 1000;
        return a;
    });
    const int before = NUrlDownloader::requestTimeoutMs();
    NUrlDownloader::setRequestTimeoutMs(400);
    for (const char* path : {"/silent", "/cut"}) {
        const outcome o = download(server.url(path));
        EXPECT_TRUE(o.completed.isEmpty()) << path;
        EXPECT_EQ(o.failed_texts.count("Timeout") + o.failed_texts.count("OperationCanceledError"),
                  o.failed_texts.size())
            << path;
        EXPECT_FALSE(o.failed_texts.isEmpty()) << path;
    }
    NUrlDownloader::setRequestTimeoutMs(before);

    QTemporaryDir dir;
    const QString target = dir.filePath("body.bin");
    ASSERT_TRUE(writeFile(target, "old"));
    for (const char* path : {"/whole", "/cut"}) {
        NUrlDownloader::setRequestTimeoutMs(QByteArray(path) == "/cut" ? 400 : before);
        NUrlDownloader d(QString::fromUtf8(server.url(path)));
        d.setTargetFile(target);
        QList<QByteArray> completed;
        QStringList failed;
        QObject::connect(&d, &NDownloader::completed, [&](QByteArray b) { completed.append(b); });
        QObject::connect(&d, qOverload<QString>(&NDownloader::failed), [&](QString t) { failed.append(t); });
        d.start();
        waitUntil([&] { return !completed.isEmpty() || !failed.isEmpty(); });
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (QByteArray(path) == "/whole") {
            EXPECT_EQ(completed, QList<QByteArray>({QByteArray()}));
            EXPECT_EQ(f.readAll(), QByteArray(300000, 'z'));
            ASSERT_TRUE(writeFile(target, "old"));
        } else {
            EXPECT_TRUE(completed.isEmpty());
            EXPECT_EQ(f.readAll(), "old") << "a cut body leaves the old file";
        }
    }
    NUrlDownloader::setRequestTimeoutMs(before);
}

}  // namespace

namespace {

// A TLS server on 127.0.0.1 with a self-signed certificate made for the test (issuer "*.solmere.test").
TEST(UrlDownloader, CertificateErrorsAreIgnoredOnlyForAcceptedCertificates) {
    ensureApp();
    if (QStandardPaths::findExecutable("openssl").isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS";
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=*.solmere.test", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    QFile cert_file(dir.filePath("cert.pem")), key_file(dir.filePath("key.pem"));
    ASSERT_TRUE(cert_file.open(QIODevice::ReadOnly) && key_file.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&cert_file, QSsl::Pem);
    const QSslKey key(&key_file, QSsl::Rsa, QSsl::Pem);

    QSslServer server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure");
                socket->flush();
                socket->disconnectFromHost();
            });
        }
    });
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort());

    auto fetch = [&](const QList<AcceptedCertificate>& accepted) {
        NUrlDownloaderFactory factory;
        factory.setAcceptedCertificates(accepted);
        std::unique_ptr<NDownloader> d = factory.makeDownloader(url);
        outcome o;
        QObject::connect(d.get(), &NDownloader::completed, [&](QByteArray b) { o.completed.append(b); });
        QObject::connect(d.get(), qOverload<int>(&NDownloader::failed),
                         [&](int c) { o.failed_codes.append(c); });
        QObject::connect(d.get(), qOverload<QString>(&NDownloader::failed),
                         [&](QString t) { o.failed_texts.append(t); });
        d->start();
        waitUntil([&] { return !o.completed.isEmpty() || !o.failed_codes.isEmpty(); });
        return o;
    };

    const outcome refused = fetch({});
    EXPECT_FALSE(refused.failed_texts.isEmpty());
    EXPECT_EQ(refused.failed_codes, QList<int>({0}));
    EXPECT_TRUE(refused.completed.isEmpty());

    const outcome trusted = fetch({{"*.solmere.test", certificate.digest(QCryptographicHash::Sha256)}});
    EXPECT_FALSE(trusted.failed_texts.isEmpty()) << "the errors are still told";
    EXPECT_EQ(trusted.completed, QList<QByteArray>({"secure"}));

    const outcome wrong_digest = fetch({{"*.solmere.test", QByteArray(32, '\0')}});
    EXPECT_TRUE(wrong_digest.completed.isEmpty());
}

}  // namespace
