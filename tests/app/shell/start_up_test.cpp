#include "start_up.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "epw_reader.h"
#include "languages.h"
#include "model/diagnostics.h"
#include "model/project_file.h"
#include "model/scene.h"
#include "solmere_test_paths.h"
#include "solmere_version.h"
#include "test_support.h"
#include "usage_pings.h"

namespace {

TEST(StartArguments, StartFileRule) {
    struct Case {
        QStringList arguments;
        QString start_file;
        bool valid;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{"a.vuo"}, "a.vuo", true},
        {{"a.vuo", "b.vuo"}, "a.vuo", true},
        {{"a.vuo", "-x", "b.vuo"}, "b.vuo", true},
        {{"-x", "a.vuo", "-x", "b.vuo"}, "b.vuo", true},
        {{"-x"}, {}, true},
        {{"-V", "3", "a.vuo"}, "a.vuo", true},
        {{"-V", "3"}, {}, true},
        {{"-x", "a.vuo", "-V", "2", "b.vuo"}, "b.vuo", true},
        {{"-V", "2", "a.vuo", "-x", "b.vuo"}, "b.vuo", true},
        {{"-V", "-4", "a.vuo"}, "a.vuo", true},
        {{"-V", "1", "-V", "7", "a.vuo"}, "a.vuo", true},
        {{"-V", "abc"}, {}, false},
        {{"a.vuo", "-V"}, {}, false},
        {{"-V", "1", "-V", "2.5", "a.vuo"}, {}, false},
    };
    for (const Case& c : cases) {
        const start_arguments parsed = parse_start_arguments(c.arguments);
        EXPECT_EQ(parsed.valid, c.valid) << c.arguments.join(' ').toStdString();
        if (c.valid) {
            EXPECT_EQ(parsed.start_file, c.start_file) << c.arguments.join(' ').toStdString();
            EXPECT_EQ(parsed.debug_view, c.arguments.contains("-x")) << c.arguments.join(' ').toStdString();
            EXPECT_EQ(parsed.has_verbosity, c.arguments.contains("-V"))
                << c.arguments.join(' ').toStdString();
        }
    }
    EXPECT_EQ(without_qt_options(
                  {"-platform", "offscreen", "-reverse", "a.vuo", "-style", "fusion", "-x", "b.vuo"}),
              (QStringList{"a.vuo", "-x", "b.vuo"}));
    // Qt takes its options with two dashes as well.
    EXPECT_EQ(without_qt_options({"--platform", "offscreen", "--reverse", "a.vuo"}), QStringList{"a.vuo"});
}

// The window's command line knows "-x", "-V <n>" and Qt's options; anything else that looks like
// an option is named.
TEST(StartArguments, UnknownOptionIsNamed) {
    struct Case {
        QStringList arguments;
        QString unknown;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a.vuo", "-x", "-V", "-4", "-platform", "xcb"}, {}},
        {{"--style", "fusion", "a.vuo"}, {}},
        {{"-bogus"}, "-bogus"},
        {{"a.vuo", "--bogus"}, "--bogus"},
        {{"-x", "-", "a.vuo"}, "-"},
        {{"-V", "2", "-q", "a.vuo"}, "-q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unknown_option(c.arguments), c.unknown) << c.arguments.join(' ').toStdString();
}

// Runs the program without any display.
struct run_result {
    int exit_code = -1;
    QString output;  // both channels
    QString out, err;
};

run_result run_obrant(const QStringList& arguments, const QString& home,
                      const QList<QPair<QString, QString>>& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home);
    for (const auto& [name, value] : extra) env.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), arguments);
    run_result result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    result.output = result.out + result.err;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return result;
}

QString lines_text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The rules start-up sets hold for the whole session: reading a weather file changes none of them.
TEST(LoggingRules, SetOnceAtStartUpAndKeptAfterAWeatherFileIsRead) {
    set_up_logging({});
    const QLoggingCategory before("solmere.test.before");
    EXPECT_FALSE(before.isDebugEnabled());
    const epw_read_result weather =
        read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_LT(weather.status, 2) << weather.message.toStdString();
    const QLoggingCategory after("solmere.test.after");
    EXPECT_FALSE(after.isDebugEnabled());
    EXPECT_FALSE(before.isDebugEnabled());
    EXPECT_TRUE(after.isWarningEnabled());

    // The debug view shows developer traces, but not the weather reader's field by field.
    set_up_logging({QStringLiteral("-x")});
    const QLoggingCategory developer("solmere.test.developer");
    const QLoggingCategory epw("pelk.epw");
    EXPECT_TRUE(developer.isDebugEnabled());
    EXPECT_FALSE(epw.isDebugEnabled());
    read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    EXPECT_TRUE(developer.isDebugEnabled());
    // The process's rules go back to Qt's own, for the tests that run after this one.
    QLoggingCategory::setFilterRules(QString());
}

TEST(Program, ModelWaitsShowTheWaitCursor) {
    show_model_waits();
    {
        const busy_scope busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    set_busy_hook(nullptr);
}

TEST(Program, BadVersionArgumentEndsWithCodeOne) {
    QTemporaryDir home;
    for (const QStringList& arguments : {QStringList{"-V", "abc"}, QStringList{"a.vuo", "-V"}}) {
        const run_result r = run_obrant(arguments, home.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(r.output.contains("Argument for -V must be an integer!")) << r.output.toStdString();
    }
}

TEST(Program, WithoutADisplaySaysSoInsteadOfCrashing) {
    QTemporaryDir home;
    const run_result r = run_obrant({"a.vuo", "-x", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path());
    EXPECT_EQ(r.exit_code, 1);  // a normal exit, not a signal
    EXPECT_TRUE(r.output.contains("no display")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("obrant -h lists them")) << r.output.toStdString();
}

// A Wayland display name without a compositor (or without Qt's Wayland platform) is no display
// either: the program says so and ends normally instead of aborting in the platform.
TEST(Program, AWaylandNameWithoutACompositorIsNoDisplay) {
    QTemporaryDir home;
    const run_result r = run_obrant({SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path(),
                                    {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", home.path()}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.output.contains("no display")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("wayland-0")) << r.output.toStdString();
}

// The help and the version need no display, and none is touched for them (a display name that
// cannot be reached is not tried): each mode and option has its line, and the exit code is 0.
TEST(Program, HelpAndVersionWithOrWithoutADisplay) {
    QTemporaryDir home;
    const QStringList usage = program_usage();
    for (const char* mode : {"-testloadsave", "-import", "-dumpjson", "genzonedcm", "zonecbdm",
                             "viewzonecbdm", "-x", "-V", "--version"})
        EXPECT_EQ(usage
                      .filter(QRegularExpression(QStringLiteral("^ +") + QRegularExpression::escape(mode) +
                                                 QStringLiteral(" ")))
                      .size(),
                  1)
            << mode;
    for (const QList<QPair<QString, QString>>& display :
         {QList<QPair<QString, QString>>{}, QList<QPair<QString, QString>>{{"DISPLAY", ":97"}}}) {
        for (const QStringList& arguments :
             {QStringList{"-h"}, QStringList{"--help"}, QStringList{"-x", "house.vuo", "-h"}}) {
            const run_result r = run_obrant(arguments, home.path(), display);
            EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, lines_text(usage));
            EXPECT_EQ(r.err, QString());
        }
        const run_result version = run_obrant({"--version"}, home.path(), display);
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, QStringLiteral("Skorbel Solmere " SOLMERE_VERSION "\n"));
    }
    EXPECT_EQ(program_title(), QStringLiteral("Skorbel Solmere 3.1"));
}

// An option the program does not know ends it with code 2 and the usage on the error output,
// before any window; so does nothing else of the command line.
TEST(Program, AnUnknownOptionEndsWithTwoAndTheUsage) {
    QTemporaryDir home;
    for (const QStringList& arguments : {QStringList{"-bogus"}, QStringList{"--bogus", "house.vuo"},
                                         QStringList{"-x", SOLMERE_SOURCE_DIR "/examples/house.vuo", "-q"}}) {
        const run_result r = run_obrant(arguments, home.path());
        EXPECT_EQ(r.exit_code, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(r.out, QString());
        const QString unknown = unknown_option(arguments);
        EXPECT_EQ(r.err, QStringLiteral("obrant: unknown option \"%1\"\n\n").arg(unknown) +
                             lines_text(program_usage()));
    }
}

// A start file named on the command line that cannot be opened is refused before any window
// (and before the display is asked for), naming the file and the reason.
TEST(Program, AStartFileThatCannotBeOpenedIsRefusedBeforeTheWindow) {
    QTemporaryDir home;
    struct Case {
        QString file;
        QString reason;
    };
    const Case cases[] = {{home.filePath("missing.vuo"), "the file does not exist"},
                          {home.path(), "it is a folder, not a file"}};
    for (const Case& c : cases) {
        for (const QList<QPair<QString, QString>>& display :
             {QList<QPair<QString, QString>>{},
              QList<QPair<QString, QString>>{{"QT_QPA_PLATFORM", "offscreen"}}}) {
            const run_result r = run_obrant({"-x", c.file}, home.path(), display);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, QStringLiteral("obrant: Could not open \"%1\": %2.\n").arg(c.file, c.reason));
        }
    }
}

// Loading the example project writes no developer trace (they come with "-x").
TEST(Program, LoadingTheExampleWritesNoTraces) {
    QTemporaryDir home;
    const run_result r = run_obrant({"-testloadsave", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.output.contains("Created by")) << r.output.toStdString();
}

TEST(Program, CommandModesNeedNoDisplay) {
    QTemporaryDir home;
    EXPECT_EQ(run_obrant({"-testloadsave", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path()).exit_code,
              0);
    EXPECT_EQ(run_obrant({"-testloadsave", home.filePath("missing.vuo")}, home.path()).exit_code, 1);

    // The round trip also holds for a project whose building is an imported model.
    scene imported;
    imported.imported_flag = 1;
    ASSERT_TRUE(imported.imported.import_obj(SOLMERE_TEST_DATA_DIR "/obj/building.obj"));
    const QString imported_path = home.filePath("imported.vuo");
    ASSERT_TRUE(project_file::write(imported_path, &imported));
    EXPECT_EQ(run_obrant({"-testloadsave", imported_path}, home.path()).exit_code, 0);
    const run_result later = run_obrant({"-sanitycheck", "x.vuo"}, home.path());
    EXPECT_EQ(later.exit_code, 2);
    EXPECT_TRUE(later.output.contains("not available")) << later.output.toStdString();
    // A scene handed over by the real-time renderer is not taken for a project file.
    const run_result render =
        run_obrant({"-render", "-remove", "-nowait", home.filePath("job scene.mzb")}, home.path());
    EXPECT_EQ(render.exit_code, 2);
    EXPECT_TRUE(render.output.contains("not available")) << render.output.toStdString();
}

class Languages : public private_home {};

TEST_F(Languages, ChoiceIsStoredInBothStores) {
    register_languages();
    EXPECT_EQ(language_map.size(), language_table().size());
    EXPECT_EQ(current_language().id, language_table().front().id);  // nothing stored yet
    EXPECT_FALSE(find_language(-42).has_value());

    const language_record german = *find_language(1);
    EXPECT_EQ(german.code, "de");
    EXPECT_TRUE(set_interface_language(german.id, false));
    EXPECT_EQ(config::instance()->get_string("language", QString()), german.code);
    EXPECT_EQ(QSettings().value("language").toInt(), german.id);
    EXPECT_EQ(current_language().id, german.id);
    EXPECT_FALSE(set_interface_language(german.id, false));  // unchanged
    EXPECT_TRUE(set_interface_language(german.id, true));
    EXPECT_FALSE(set_interface_language(-42, true));

    // Without the configuration's entry the platform settings decide.
    config::instance()->set_string("language", "xx");
    QSettings().setValue("language", 2);
    EXPECT_EQ(current_language().code, "fr");
}

class UsagePings : public private_home {};

TEST_F(UsagePings, OffWhileTheAddressIsEmpty) {
    const usage_ping_settings settings = usage_ping_settings::from_config();
    EXPECT_TRUE(settings.collector_url.isEmpty());
    EXPECT_EQ(settings.property_id, "XB-0000000-0");
    EXPECT_FALSE(make_usage_ping(QString(), settings).has_value());
    usage_ping_settings bad = settings;
    bad.collector_url = "not a url";
    EXPECT_FALSE(make_usage_ping(QString(), bad).has_value());
    // Only an encrypted address: a plain one would send the hits in clear text.
    for (const char* plain : {"http://collector.example/collect", "ftp://collector.example/collect",
                              "HTTP://127.0.0.1:8080/collect"}) {
        bad.collector_url = plain;
        EXPECT_FALSE(make_usage_ping(QString(), bad).has_value()) << plain;
    }
    bad.collector_url = "HTTPS://collector.example/collect";
    EXPECT_TRUE(make_usage_ping(QString(), bad).has_value());
}

// A collector of our own on the loopback address, with a certificate made for the test and
// trusted by this process only.
class TlsCollector {
public:
    TlsCollector() {
        const QString key = folder_.filePath("key.pem"), certificate = folder_.filePath("certificate.pem");
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return;
        QFile key_file(key), certificate_file(certificate);
        if (!key_file.open(QIODevice::ReadOnly) || !certificate_file.open(QIODevice::ReadOnly)) return;
        const QSslCertificate cert(certificate_file.readAll());
        QSslConfiguration server_side = QSslConfiguration::defaultConfiguration();
        server_side.setLocalCertificate(cert);
        server_side.setPrivateKey(QSslKey(key_file.readAll(), QSsl::Rsa));
        server_.setSslConfiguration(server_side);
        QSslConfiguration client_side = QSslConfiguration::defaultConfiguration();
        client_side.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(client_side);
        ready_ = server_.listen(QHostAddress::LocalHost);
    }
    bool ready() const { return ready_ && QSslSocket::supportsSsl(); }
    QSslServer& server() { return server_; }

private:
    QTemporaryDir folder_;
    QSslServer server_;
    bool ready_ = false;
};

TEST_F(UsagePings, PostsAFormEncodedPageView) {
    TlsCollector collector;
    if (!collector.ready()) GTEST_SKIP() << "no TLS on this machine";
    QSslServer& server = collector.server();
    config::instance()->set_string("usage_ping_collector_url",
                                   QStringLiteral("https://127.0.0.1:%1/collect").arg(server.serverPort()));
    config::instance()->set_string("usage_ping_page_location", "https%3A%2F%2Fexample.org%2Fsolmere%2F3");
    config::instance()->set_string("usage_ping_page_path", "%2Fsolmere%2F3");

    send_interaction_ping("update-project");
    // The request leaves through the event loop, which QTRY_ runs.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 30000);
    QTcpSocket* socket = server.nextPendingConnection();
    QByteArray request;
    const auto complete = [&] {
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const QByteArray head = request.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        return at >= 0 && request.size() - end - 4 >= head.mid(at + 15).split('\r').first().trimmed().toInt();
    };
    QTRY_VERIFY_WITH_TIMEOUT((request += socket->readAll(), complete()), 30000);

    EXPECT_TRUE(request.startsWith("POST /collect ")) << request.toStdString();
    EXPECT_TRUE(request.toLower().contains("content-type: application/x-www-form-urlencoded"));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    const QUrlQuery query(QString::fromUtf8(body));
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto& item : items) keys.append(item.first);
    EXPECT_EQ(keys, (QStringList{"v", "t", "tid", "cid", "dt", "dl", "dp"}));
    EXPECT_EQ(query.queryItemValue("v"), "1");
    EXPECT_EQ(query.queryItemValue("t"), "pageview");
    EXPECT_EQ(query.queryItemValue("tid"), "XB-0000000-0");
    EXPECT_FALSE(QUuid::fromString(query.queryItemValue("cid")).isNull());
    EXPECT_EQ(query.queryItemValue("dt", QUrl::FullyDecoded), "Solmere - update-project");
    EXPECT_EQ(query.queryItemValue("dl", QUrl::FullyDecoded), "https://example.org/solmere/3/update-project");
    EXPECT_EQ(query.queryItemValue("dp", QUrl::FullyDecoded), "/solmere/3/update-project");
    EXPECT_FALSE(body.contains(' '));
    EXPECT_FALSE(body.contains("://"));  // fully encoded
    // The connection ends here, not in the client's teardown after the application's.
    socket->disconnectFromHost();
    QTest::qWait(100);
}

}  // namespace
