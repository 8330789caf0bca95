// Small formats and helpers of the core library: gzip streams, extended-attribute blocks, the
// external configuration, viewer bundle settings, override cursors and axis snapping.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "NCursors.h"
#include "NExternalConfig.h"
#include "NGZip.h"
#include "NXAttrDataReader.h"
#include "ViewerBundleSettings.h"
#include "test_support.h"

namespace {

QByteArray gunzip(const QByteArray& stream, bool* ok) {
    QProcess p;
    p.start("gzip", {"-dc"});
    p.write(stream);
    p.closeWriteChannel();
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

TEST(GZip, StreamsThatGzipReadsBack) {
    const QByteArray abc = NGZip::compress("abc", 9);
    EXPECT_EQ(abc.left(10).toHex(), "1f8b080000000000000b");
    EXPECT_EQ(abc.right(8).toHex(), "c241243503000000");
    if (QStandardPaths::findExecutable("gzip").isEmpty()) GTEST_SKIP() << "gzip is needed";
    bool ok = false;
    EXPECT_EQ(gunzip(abc, &ok), "abc");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(gunzip(NGZip::compress({}, -1), &ok).isEmpty());
    EXPECT_TRUE(ok);
    QByteArray random(10 << 20, '\0');
    QRandomGenerator generator(5);
    generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    for (int level : {-1, 0}) {
        EXPECT_EQ(gunzip(NGZip::compress(random, level), &ok), random) << level;
        EXPECT_TRUE(ok);
    }
}

// An attribute block after one leading byte: header, then entries, then their data. Big-endian
// blocks pad their entries to four bytes as the companion files do; the little-endian form is
// written packed, which is how its reader steps over entries.
QByteArray attribute_block(const QList<QPair<QByteArray, QByteArray>>& entries, bool little_endian) {
    auto u32 = [&](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[little_endian ? i : 3 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray table;
    QList<int> offset_at;
    for (const auto& e : entries) {
        offset_at.append(36 + table.size());
        table += u32(0) + u32(static_cast<quint32>(e.second.size())) + QByteArray(2, '\0');
        table += static_cast<char>(e.first.size() + 1) + e.first + '\0';
        while (!little_endian && (36 + table.size()) % 4 != 0) table += '\0';
    }
    QByteArray data = QByteArray(1, '\0') + (little_endian ? "RTTA" : "ATTR") + QByteArray(4, '\0');
    const int start = 1 + 36 + table.size();
    data += u32(1000) + u32(static_cast<quint32>(start)) + u32(16) + QByteArray(12, '\0') +
            u32(static_cast<quint32>(entries.size()));
    data += table;
    int at = start;
    for (int i = 0; i < entries.size(); ++i) {
        data.replace(1 + offset_at[i], 4, u32(static_cast<quint32>(at)));
        data += entries[i].second;
        at += entries[i].second.size();
    }
    return data;
}

TEST(XAttrReader, FindsTheBlockAndItsEntries) {
    const QList<QPair<QByteArray, QByteArray>> entries = {{"com.test.first", "one"}, {"b", "second value"}};
    for (bool little : {false, true}) {
        const NXAttrDataReader reader(attribute_block(entries, little));
        EXPECT_TRUE(reader.valid()) << little;
        EXPECT_EQ(reader.littleEndian(), little);
        EXPECT_EQ(reader.names(), QList<QString>({"com.test.first", "b"}));
        EXPECT_EQ(reader.value("com.test.first"), "one");
        EXPECT_EQ(reader.value("b"), "second value");
        EXPECT_TRUE(reader.value("absent").isEmpty());
    }
    const QByteArray block = attribute_block(entries, false);
    EXPECT_FALSE(NXAttrDataReader(block.mid(1)).valid()) << "a mark at index 0";
    EXPECT_FALSE(NXAttrDataReader(QByteArray("x\0RTTA", 6) + block).littleEndian()) << "ATTR wins";

    // Cut right after the second name: no room for the padding peek.
    const int cut = block.indexOf("b\0", 40) + 2;
    MessageLog log;
    const NXAttrDataReader truncated(block.left(cut));
    EXPECT_FALSE(truncated.valid());
    EXPECT_EQ(truncated.names(), QList<QString>({"com.test.first"}));
    EXPECT_TRUE(log.messages().join(" ").contains("Not enough data to read"));

    QByteArray past_end = block;
    past_end.chop(4);
    EXPECT_EQ(NXAttrDataReader(past_end).value("b"), "second v") << "up to the end";
    EXPECT_TRUE(NXAttrDataReader(QStringLiteral("/nonexistent/file")).names().isEmpty());
}

class ExternalConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && work.isValid());
        old_home = qgetenv("HOME");
        old_dir = QDir::currentPath();
        qputenv("HOME", QFile::encodeName(home.path()));
        QDir::setCurrent(work.path());
    }
    void TearDown() override {
        QDir::setCurrent(old_dir);
        qputenv("HOME", old_home);
    }
    static void write(const QString& folder, const QByteArray& json) {
        QFile f(QDir(folder).filePath("vorn_config.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    static QByteArray config(const QByteArray& body, const QString& secret = NExternalConfig::checkValue()) {
        return "{\"secret\":\"" + secret.toUtf8() + "\"" + (body.isEmpty() ? "" : "," + body) + "}";
    }

    QTemporaryDir home, work;
    QByteArray old_home;
    QString old_dir;
};

TEST_F(ExternalConfig, SearchOrderAndCheckValue) {
    write(work.path(), config("\"log\":{\"level\":\"info\"}", "wrong"));
    write(home.path(), config("\"log\":{\"level\":\"WARN\"}"));
    {
        MessageLog log;
        NExternalConfig c;
        ASSERT_TRUE(c.log().has_value());
        EXPECT_EQ(c.log()->level, NExternalConfig::Warning);
        EXPECT_TRUE(log.messages().join(" ").contains("Parsed external config:"));
        EXPECT_TRUE(log.messages().join(" ").contains(home.path()));
    }
    write(work.path(), config("\"log\":{\"level\":\"crit\"}"));
    NExternalConfig both;
    EXPECT_EQ(both.log()->level, NExternalConfig::Critical) << "the working folder's file comes first";

    QFile::remove(QDir(work.path()).filePath("vorn_config.json"));
    QFile::remove(QDir(home.path()).filePath("vorn_config.json"));
    NExternalConfig none;
    EXPECT_FALSE(none.load());
    EXPECT_FALSE(none.log() || none.sso() || none.analytics() || none.cloudLibrary() || none.cloudStorage());
}

TEST_F(ExternalConfig, SectionsFlagsAndAddresses) {
    write(work.path(),
          config("\"log\":{\"level\":\"5\"},"
                 "\"cloud_library\":{\"root_url\":\"https://lib.example\",\"oauth_host\":\"h\","
                 "\"oauth_port\":\"80\"},"
                 "\"cloud_storage\":{\"root_url\":\"http://store.example\"},"
                 "\"sso\":{\"config_base_url\":\"http://127.0.0.1:8080/sso\"},"
                 "\"analytics\":{\"endpoint\":\"ftp://a.example\",\"secondsBetweenSending\":60}"));
    MessageLog log;
    NExternalConfig c;
    ASSERT_TRUE(c.log().has_value());
    EXPECT_FALSE(c.log()->level.has_value());
    ASSERT_TRUE(c.cloudLibrary().has_value());
    EXPECT_EQ(c.cloudLibrary()->rootUrl, QString("https://lib.example"));
    EXPECT_EQ(c.cloudLibrary()->oauthPort, 0);
    EXPECT_EQ(c.cloudStorage()->rootUrl, QString()) << "plain http to another host is dropped";
    EXPECT_EQ(c.sso()->configBaseUrl, QString("http://127.0.0.1:8080/sso")) << "loopback may use http";
    EXPECT_EQ(c.analytics()->endpoint, QString());
    EXPECT_EQ(c.analytics()->secondsBetweenSending, 60);

    NExternalConfig only_log(NExternalConfig::ConfigLog);
    EXPECT_TRUE(only_log.log().has_value());
    EXPECT_FALSE(only_log.cloudLibrary() || only_log.sso() || only_log.analytics() ||
                 only_log.cloudStorage());
}

TEST(ViewerBundle, SettingsTextAndLoading) {
    ViewerBundleSettings defaults;
    EXPECT_EQ(defaults.toString(), R"({"use_logo":true,"use_watermark":false})");
    EXPECT_EQ(ViewerBundleSettings::settingsFilename(), "tarvell_vantor_viewer_settings_file.settings");

    QTemporaryDir dir;
    auto file = [&](const QByteArray& text) {
        const QString path = dir.filePath("s.settings");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    };
    ViewerBundleSettings written;
    written.setUseLogo(false);
    written.setUseWatermark(true);
    ViewerBundleSettings read;
    EXPECT_TRUE(read.load(file(QByteArray::fromStdString(written.toString()))));
    EXPECT_FALSE(read.useLogo());
    EXPECT_TRUE(read.useWatermark());

    for (const QByteArray& bad : {QByteArray(), QByteArray("{broken"), QByteArray(R"({"use_logo":false})"),
                                  QByteArray(R"({"use_logo":1,"use_watermark":true})")}) {
        ViewerBundleSettings s;
        EXPECT_FALSE(s.load(file(bad))) << bad.toStdString();
        EXPECT_TRUE(s.useLogo());
        EXPECT_FALSE(s.useWatermark());
    }
    ViewerBundleSettings missing;
    EXPECT_FALSE(missing.load(dir.filePath("none")));
    ViewerBundleSettings half;
    half.setUseLogo(false);
    EXPECT_FALSE(half.load(file(R"({"use_logo":true,"use_watermark":"x"})")));
    EXPECT_TRUE(half.useLogo()) << "taken before the watermark proved bad";
    ViewerBundleSettings trailing;
    EXPECT_TRUE(trailing.load(file(R"({"use_logo":false,"use_watermark":false} more text)")));
}

TEST(AxisSnapping, LocksToTheAxisAfterTheDistance) {
    NAxisSnapping snap(QPoint(0, 0), 5);
    EXPECT_EQ(snap.adjustPosition({2, 2}), QPoint(0, 0));
    EXPECT_EQ(snap.adjustPosition({4, 1}), QPoint(4, 0));
    EXPECT_EQ(snap.adjustPosition({4, 9}), QPoint(0, 9));
    NAxisSnapping tie(QPoint(0, 0), 5);
    EXPECT_EQ(tie.adjustPosition({3, 3}), QPoint(0, 3));
    NAxisSnapping zero(QPoint(1, 1), 0);
    EXPECT_EQ(zero.adjustPosition({1, 1}), QPoint(1, 1));
    EXPECT_EQ(zero.adjustPosition({6, 2}), QPoint(6, 1))
        << "the first call chose vertical, this one horizontal";
}

int override_depth() {
    int depth = 0;
    QList<QCursor> popped;
    while (QGuiApplication::overrideCursor()) {
        popped.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& c : popped) QGuiApplication::setOverrideCursor(c);
    return depth;
}

TEST(Cursors, TimedAndScopedCursorsPushAndPopOnce) {
    ensureApp();
    {
        NTimedCursor timed(QCursor(Qt::WaitCursor), [] { return false; });
        timed.setCursor();
        timed.setCursor();
        EXPECT_EQ(override_depth(), 1);
        timed.stop();
        EXPECT_EQ(override_depth(), 0);
    }
    bool done = false;
    NTimedCursor timed(QCursor(Qt::BusyCursor), [&] { return done; });
    timed.setCursor();
    EXPECT_EQ(override_depth(), 1);
    done = true;
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::overrideCursor() == nullptr; }));

    MessageLog log;
    {
        NScopedCursor scoped(QCursor(Qt::WaitCursor));
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    }
    EXPECT_EQ(override_depth(), 1) << "one pop for the scoped cursor";
    QGuiApplication::restoreOverrideCursor();
    EXPECT_TRUE(log.messages().join(" ").contains("Warning: Restored cursor is not the same as pushed"));
}

}  // namespace
