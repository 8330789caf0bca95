#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <cstring>

#include "special_targets.h"
#include "test_support.h"

namespace {

struct Opaque {
    int x;
};

// Installs a back end for the test and removes it afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("settings.xml");
        backend = std::make_shared<NSettingsXML>(path);
        NSettings::backend() = backend;
    }
    void TearDown() override { NSettings::backend().reset(); }

    void writeFile(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<NSettingsXML> backend;
};

}  // namespace

Q_DECLARE_METATYPE(Opaque)

TEST_F(SettingsTest, GroupPrefixRules) {
    NSettings ui("ui");
    NSettings dotted("ui.");
    NSettings all("");
    ui.setValue("stylesheet", "dark");
    EXPECT_EQ(dotted.value("stylesheet").toString(), "dark");
    EXPECT_EQ(all.value("ui.stylesheet").toString(), "dark");
    EXPECT_EQ(NSettings().value("ui.stylesheet").toString(), "dark");
    EXPECT_EQ(ui.value("missing", 7).toInt(), 7);
    EXPECT_TRUE(ui.hasKey("stylesheet"));
    EXPECT_EQ(ui.keys(), QStringList({"stylesheet"}));
    ui["size"] = 12;
    EXPECT_EQ(all.value("ui.size").toInt(), 12);
    EXPECT_TRUE(ui.removeKey("size"));
    EXPECT_FALSE(ui.removeKey("size"));

    NSettings moved(std::move(ui));
    EXPECT_EQ(moved.prefix(), "ui.");
}

TEST_F(SettingsTest, DirtyOnlyWhenAValueChanges) {
    NSettings s("g");
    EXPECT_FALSE(backend->dirty());
    s.setValue("a", 1);
    EXPECT_TRUE(backend->dirty());
    QSignalSpy saved(backend.get(), &NSettingsIO::settingsFileSaved);
    ASSERT_TRUE(NSettings::save());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(backend->dirty());
    s.setValue("a", 1);
    EXPECT_FALSE(backend->dirty());
    s.setValue("a", 1.5);
    EXPECT_TRUE(backend->dirty());
}

TEST_F(SettingsTest, WrittenAndReadBackAreEqual) {
    const QList<std::pair<QString, QVariant>> values = {
        {"t.bool", true},
        {"t.int", -42},
        {"t.uint", 4000000000u},
        {"t.int64", qlonglong(-1234567890123LL)},
        {"t.uint64", qulonglong(18446744073709551615ULL)},
        {"t.double", 0.1 + 0.2},
        {"t.float", 1.1f},
        {"t.string", QString("dark <&> \"quoted\" \n second line\tand  spaces ")},
        {"t.emptystring", QString("")},
        {"t.controls", QString("bell\a and cr\r\n")},
        {"t.unicode", QString::fromUtf8("Grüße ☀ 𝄞")},
        {"t.bytes", QByteArray("\x00\x01\xff binary", 11)},
        {"t.list", QStringList({"a", "b c", "", " <x> "})},
        {"t.emptylist", QStringList()},
        {"t.controllist", QStringList({"tab\there", "bell\a"})},
        {"t.rect", QRect(1, -2, 30, 40)},
        {"t.rectf", QRectF(0.5, 1.25, 3.0, 1e-9)},
        {"t.point", QPoint(-3, 4)},
        {"t.sizef", QSizeF(2.5, 3.5)},
        {"t.datetime", QDateTime(QDate(2024, 6, 21), QTime(12, 30, 15, 250), Qt::UTC)},
        {"t.url", QUrl("https://example.org/a b?x=1")},
        {"t.color", QColor(10, 20, 30, 40)},
        {"t.map", QVariantMap{{"k", 1}, {"l", QVariantList{1, "two"}}}},
        {"t.invalid", QVariant()},
    };
    NSettings all;
    for (const auto& [key, value] : values) all.setValue(key, value);
    all.setValue("t.int", -42, "a comment with \"quotes\"");
    backend->excludeTree("session.");
    all.setValue("session.pid", 99);
    ASSERT_TRUE(NSettings::save()) << backend->errorString().toStdString();

    auto reread = std::make_shared<NSettingsXML>(path);
    ASSERT_TRUE(reread->load()) << reread->errorString().toStdString();
    EXPECT_FALSE(reread->dirty());
    for (const auto& [key, value] : values) {
        const QVariant back = reread->value(key, QStringLiteral("absent"));
        EXPECT_EQ(back.metaType(), value.metaType()) << key.toStdString();
        EXPECT_EQ(back, value) << key.toStdString();
    }
    EXPECT_EQ(reread->comment("t.int"), "a comment with \"quotes\"");
    EXPECT_FALSE(reread->hasKey("session.pid"));  // excluded keys stay in memory only
    EXPECT_EQ(reread->path(), path);
    EXPECT_EQ(reread->rootIdentifier(), "settings");
    EXPECT_TRUE(readFile().contains("<settings version=\"1.0.0\">"));
}

TEST_F(SettingsTest, MissingFileIsEmptyAndValid) {
    EXPECT_TRUE(backend->load());
    EXPECT_TRUE(backend->keys().isEmpty());
}

TEST_F(SettingsTest, DamagedFileIsReportedNotEmptied) {
    const QList<std::pair<const char*, QByteArray>> damaged = {
        {"truncated",
         "<?xml version=\"1.0\"?>\n<settings version=\"1.0.0\">\n<value key=\"a\" type=\"int\">1</value>\n"},
        {"not xml", "this is not a settings file"},
        {"wrong root", "<config version=\"1.0.0\"></config>"},
        {"newer format", "<settings version=\"2.0.0\"></settings>"},
        {"bad number", "<settings version=\"1.0.0\"><value key=\"a\" type=\"int\">12x</value></settings>"},
        {"unknown type", "<settings version=\"1.0.0\"><value key=\"a\" type=\"matrix\">1</value></settings>"},
        {"no key", "<settings version=\"1.0.0\"><value type=\"int\">1</value></settings>"},
        {"bad base64", "<settings version=\"1.0.0\"><value key=\"a\" type=\"bytes\">!!!</value></settings>"},
        {"stray element", "<settings version=\"1.0.0\"><entry key=\"a\"/></settings>"},
        {"bad list",
         "<settings version=\"1.0.0\"><value key=\"a\" type=\"stringlist\"><i>x</i></value></settings>"},
        {"nested text",
         "<settings version=\"1.0.0\"><value key=\"a\" type=\"int\"><b>1</b></value></settings>"},
        {"trailing junk", "<settings version=\"1.0.0\"></settings><more/>"},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        writeFile(bytes);
        auto io = std::make_shared<NSettingsXML>(path);
        io->setValue("kept", 5);
        MessageLog log;
        EXPECT_FALSE(io->load());
        EXPECT_TRUE(io->errorString().contains("settings.xml")) << io->errorString().toStdString();
        EXPECT_FALSE(log.messages().isEmpty());   // reported in the log as well
        EXPECT_EQ(io->value("kept").toInt(), 5);  // memory stays as it was
        EXPECT_EQ(readFile(), bytes);             // and the file is untouched
    }
}

TEST_F(SettingsTest, SavingAfterADamagedLoadKeepsTheDamagedFile) {
    const QByteArray broken = "<settings version=\"1.0.0\"><value key=\"a\" type=\"int\">";
    writeFile(broken);
    {
        MessageLog quiet;
        ASSERT_FALSE(backend->load());
    }
    NSettings().setValue("b", 2);
    MessageLog quiet;
    ASSERT_TRUE(NSettings::save());
    QFile kept(path + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    auto reread = std::make_shared<NSettingsXML>(path);
    ASSERT_TRUE(reread->load());
    EXPECT_EQ(reread->value("b").toInt(), 2);
}

// The copy of a damaged file is written as every file is: onto a pipe or a device in place, through
// a link to a file, not through a link to anything else, and a full disk keeps the older copy.
TEST_F(SettingsTest, TheDamagedCopyOnDevicesPipesLinksAndAFullDisk) {
    const QByteArray broken = "<settings version=\"1.0.0\"><value key=\"a\" type=\"int\">";
    QTemporaryDir root;
    const QString source = root.filePath("damaged.xml");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(broken);
    }
    MessageLog quiet;
    QString error;
    special_targets::expect_kept(
        root.filePath("cases").toStdString(), "settings.xml.damaged", [&](const std::string& target) {
            QString file = QString::fromStdString(target);
            file.chop(int(std::strlen(".damaged")));
            // The damaged file arrives as a second name of one file: no byte is written for it
            // (a full disk would refuse them).
            if (::link(QFile::encodeName(source).constData(), QFile::encodeName(file).constData()) != 0)
                return false;
            NSettingsXML io(file);
            bool saved = false;
            if (!io.load()) {
                io.setValue("b", 2);
                saved = io.save();
                error = io.errorString();
            }
            QFile::remove(file);
            return saved;
        });
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    EXPECT_TRUE(error.contains("File too large")) << error.toStdString();
}

TEST_F(SettingsTest, FailedSaveKeepsTheOldFileAndReportsFailure) {
    NSettings().setValue("a", 1);
    ASSERT_TRUE(NSettings::save());
    const QByteArray before = readFile();
    NSettings().setValue("a", 2);
    NSettings().setValue("z", QVariant::fromValue(Opaque{3}));  // no way to store it
    MessageLog quiet;
    EXPECT_FALSE(NSettings::save());
    EXPECT_TRUE(backend->dirty());
    EXPECT_TRUE(backend->errorString().contains("\"z\"")) << backend->errorString().toStdString();
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"settings.xml"}));  // no leftovers

    NSettings().removeKey("z");
    backend->setPath(dir.filePath("settings.xml/inside"));
    EXPECT_FALSE(NSettings::save());  // the folder cannot be made: a file is in the way
}

TEST_F(SettingsTest, WithoutBackendReadsDefaultsAndRefusesWrites) {
    NSettings::backend().reset();
    MessageLog log;
    NSettings s("g");
    EXPECT_EQ(s.value("a", 3).toInt(), 3);
    s.setValue("a", 4);
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_FALSE(NSettings::save());
    EXPECT_EQ(log.softAssertions(), QStringList({"io != nullptr", "io != nullptr"}));
}
