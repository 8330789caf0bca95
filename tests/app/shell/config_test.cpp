/*
 * Checks the settings store end to end: values go in through typed setters, reach an XML file in
 * the home folder, and are read back by a second object or compared byte for byte. The fixture
 * redirects HOME to a temporary folder before each test body, so a config built without a path
 * lands there. Other cases feed damaged files, blocked paths and full disks, and check both the
 * reported result and what remains on disk. One case runs the application's event loop to follow
 * the shared instance from first use to destruction.
 */
#include "config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <climits>

#include "full_disk.h"

namespace {

// A file that can't be opened gives an empty array, the same as an empty file, so comparisons
// against non-empty text fail in both cases.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed when f goes out of scope, so the bytes are there for a config that loads
// next. The assertion leaves only this helper on failure; the calling test carries on.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Points HOME at a fresh folder for the test's lifetime.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_old_home = qgetenv("HOME");
        // Must happen before a test builds a config without a path, since the expected location,
        // m_path, lies under this HOME.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_path = QDir(m_home.path()).filePath(".vuo_skorbel.cnf");
    }
    // Runs before the members are destroyed, so HOME stops pointing at the temporary folder before
    // that folder is deleted.
    void TearDown() override { qputenv("HOME", m_old_home); }

    QTemporaryDir m_home;
    QByteArray m_old_home;
    QString m_path;
};

TEST_F(ConfigTest, OneBooleanInAFreshHomeWritesTheExactFile) {
    config c;
    EXPECT_EQ(c.file_path(), m_path);
    // A missing file makes load() return false, but the object stays usable and the setter below
    // creates the file.
    EXPECT_FALSE(c.load());
    c.set_bool("autoupdate", true);
    // The setter has already saved by the time it returns: no explicit save() comes before the
    // file is read.
    EXPECT_EQ(c.pending_changes, 0);
    EXPECT_EQ(read_all(m_path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<Configurations>\n"
                                           "    <autoupdate type=\"bool\">1</autoupdate>\n"
                                           "</Configurations>\n"));
}

TEST_F(ConfigTest, EntriesAreWrittenInKeyOrderWithTheirTypes) {
    config c;
    // Keys go in out of alphabetical order to show that the file is sorted, and this value holds
    // characters that XML must escape.
    c.set_string("import_path", "/home/a & b/<models>");
    c.set_int("cie0", 1);
    c.set_bool("autoupdate", true);
    c.set_int("cbdm_sun_pos_approximation", -1);
    EXPECT_EQ(read_all(m_path),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<Configurations>\n"
                         "    <autoupdate type=\"bool\">1</autoupdate>\n"
                         "    <cbdm_sun_pos_approximation type=\"int\">-1</cbdm_sun_pos_approximation>\n"
                         "    <cie0 type=\"int\">1</cie0>\n"
                         "    <import_path type=\"string\">/home/a &amp; b/&lt;models&gt;</import_path>\n"
                         "</Configurations>\n"));

    // A separate object can only get these values from the file, so this checks unescaping and the
    // stored types as well.
    config again;
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.get_string("import_path", ""), "/home/a & b/<models>");
    EXPECT_EQ(again.get_int("cie0", 0), 1);
    EXPECT_EQ(again.get_int("cbdm_sun_pos_approximation", 0), -1);
    EXPECT_TRUE(again.get_bool("autoupdate", false));
}

TEST_F(ConfigTest, DamagedEntriesReadAsDefaultsAndLaterEntriesStillRead) {
    write_all(m_path,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Configurations>\n"
              "    <autoupdate type=\"bool\">true</autoupdate>\n"
              "    <cie0 type=\"int\">abc</cie0>\n"
              "    <cie1 type=\"int\">  -7xyz</cie1>\n"
              "    <cie2 type=\"int\">99999999999</cie2>\n"
              "    <cie3 type=\"int\">12</cie3>\n"
              "    <ratio type=\"float\">1.5</ratio>\n"
              "    <pi type=\"double\">3.14159265</pi>\n"
              "    <tiny type=\"double\">0.123456789</tiny>\n"
              "    <nothing type=\"double\">x</nothing>\n"
              "    <count type=\"long\">12</count>\n"
              "    <recent7 type=\"string\">/p/q.vuo</recent7>\n"
              "    <language type=\"string\">de</language>\n"
              "</Configurations>\n");
    config c;
    EXPECT_TRUE(c.load());
    // The text "true" is not the stored form of a set boolean, which is 1. It reads as false, and
    // the default of true isn't used because the entry exists.
    EXPECT_FALSE(c.get_bool("autoupdate", true));
    EXPECT_EQ(c.get_int("cie0", 0), 0);
    // Leading blanks are skipped and reading stops at the first non-digit, so "  -7xyz" gives -7.
    // The next value, 99999999999, exceeds the int range and is clamped to INT_MAX.
    EXPECT_EQ(c.get_int("cie1", 0), -7);
    EXPECT_EQ(c.get_int("cie2", 0), INT_MAX);
    EXPECT_EQ(c.get_int("cie3", 0), 12);
    EXPECT_FALSE(c.contains("ratio"));
    EXPECT_EQ(c.get_int("count", -3), -3);  // a long is not an int
    EXPECT_EQ(c.get_string("language", ""), "de");

    // Any setter writes back everything read, untyped keys gone, doubles in short form.
    c.set_string("language", "fr");
    const QByteArray saved = read_all(m_path);
    EXPECT_FALSE(saved.contains("<ratio"));
    // Doubles are written with six significant digits: 3.14159265 becomes 3.14159 and 0.123456789
    // becomes 0.123457. Text with no number in it, such as "x", is kept as an entry with value 0.
    EXPECT_TRUE(saved.contains("<pi type=\"double\">3.14159</pi>"));
    EXPECT_TRUE(saved.contains("<tiny type=\"double\">0.123457</tiny>"));
    EXPECT_TRUE(saved.contains("<nothing type=\"double\">0</nothing>"));
    EXPECT_TRUE(saved.contains("<count type=\"long\">12</count>"));
    EXPECT_TRUE(saved.contains("<recent7 type=\"string\">/p/q.vuo</recent7>"));
    EXPECT_TRUE(saved.contains("<language type=\"string\">fr</language>"));
}

TEST_F(ConfigTest, MalformedXmlKeepsWhatWasReadBefore) {
    write_all(m_path,
              "<Configurations><a type=\"int\">1</a><b type=\"int\"><c/></b><d type=\"int\">4</d>"
              "</Configurations>");
    config c;
    // The element nested inside b stops the reading there: a was complete and stays, b is dropped,
    // and d is never reached although it is well formed.
    EXPECT_FALSE(c.load());
    EXPECT_EQ(c.get_int("a", 0), 1);
    EXPECT_FALSE(c.contains("b"));
    EXPECT_FALSE(c.contains("d"));

    write_all(m_path, "<Configurations><a type=\"int\">1</a><e type=\"int\">2");
    config truncated;
    EXPECT_FALSE(truncated.load());
    EXPECT_EQ(truncated.get_int("a", 0), 1);
}

// A file that does not read to its end (edited by hand, cut short) is not replaced unseen by the
// first save: what could not be read is kept beside it, once, and the program goes on with what
// was read.
TEST_F(ConfigTest, ADamagedFileIsKeptAsideBeforeTheFirstSave) {
    const QByteArray damaged =
        "<Configurations><a type=\"int\">1</a><b type=\"int\"><c/></b>"
        "<recent0 type=\"string\">/p/q.vuo</recent0></Configurations>";
    write_all(m_path, damaged);
    const QString aside = m_path + ".damaged";
    {
        config c;
        EXPECT_FALSE(c.load());
        EXPECT_EQ(c.get_int("a", 0), 1);
        // This setter triggers the first save after the failed load, so the damaged bytes must be
        // copied aside before the file is replaced.
        c.set_int("a", 2);
        EXPECT_EQ(read_all(aside), damaged);
        c.set_int("a", 3);  // the copy is the file as it was found, not an earlier save
        EXPECT_EQ(read_all(aside), damaged);
    }
    config again;
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.get_int("a", 0), 3);
    // The earlier copy has to go first, or the check below couldn't tell a new copy from the old
    // one.
    ASSERT_TRUE(QFile::remove(aside));
    again.set_int("a", 4);  // a file that reads whole makes no copy
    EXPECT_FALSE(QFileInfo::exists(aside));
}

TEST_F(ConfigTest, TypedGettersAndSetters) {
    config c;
    c.set_int("k", 5);
    EXPECT_EQ(c.get_string("k", "def"), "def");
    EXPECT_TRUE(c.get_bool("k", true));
    QString s = "untouched";
    // A type mismatch returns false and leaves the output variable alone, so callers can preload
    // it with a fallback.
    EXPECT_FALSE(c.try_get_string("k", s));
    EXPECT_EQ(s, "untouched");
    int i = 0;
    EXPECT_TRUE(c.try_get_int("k", i));
    EXPECT_EQ(i, 5);

    // A key holds one value with one type: storing a boolean under k replaces the int, and
    // try_get_int then fails.
    c.set_bool("k", false);
    bool b = true;
    EXPECT_TRUE(c.try_get_bool("k", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(c.try_get_int("k", i));
    EXPECT_EQ(c.get_int("missing", 42), 42);
    EXPECT_FALSE(c.contains("missing"));  // getters never add entries
}

TEST_F(ConfigTest, KeysThatAreNoElementNamesAreRefused) {
    config c;
    c.set_int("ok", 1);
    // None of these can be an XML element name: empty, starting with a digit, containing a space,
    // containing markup. Had one been written, the load below would fail and "ok" could be lost.
    for (const char* bad : {"", "1abc", "two words", "a<b"}) c.set_int(bad, 2);
    config again;
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.get_int("ok", 0), 1);
}

TEST_F(ConfigTest, SaveReplacesTheFileAtomically) {
    config c;
    c.set_int("a", 1);
    struct stat before {};
    // The inode number identifies the file itself. Writing in place would keep it, while a
    // replacement created beside the old file must have a different one.
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &before), 0);
    c.set_int("a", 2);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &after), 0);
    // A new file was renamed over the old one; nothing else is left in the folder.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The Hidden flag is needed because the name starts with a dot; a leftover temporary file
    // would show up here too.
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".vuo_skorbel.cnf"});
}

TEST_F(ConfigTest, FailedSaveReportsFailureAndKeepsTheOldFile) {
    // The file's place is taken by a folder: nothing can be written there.
    const QString blocked = QDir(m_home.path()).filePath("blocked");
    // The inner folder makes the blocked one non-empty, so a plain folder removal can't clear the
    // way for the file.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inner"));
    config c(blocked);
    EXPECT_FALSE(c.save());
    c.set_bool("x", true);  // goes on silently
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_TRUE(QFileInfo(blocked + "/inner").isDir());

    // A missing folder fails too.
    config nowhere(QDir(m_home.path()).filePath("no/such/folder/file.cnf"));
    EXPECT_FALSE(nowhere.save());
}

TEST_F(ConfigTest, InstanceLivesUntilTheApplicationQuits) {
    write_all(m_path, "<Configurations><cie5 type=\"int\">3</cie5></Configurations>");
    // The file is written before this call because the test never calls load(): the instance has
    // to read it by itself.
    config* c = config::instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, config::instance());
    EXPECT_EQ(c->file_path(), m_path);
    EXPECT_EQ(c->get_int("cie5", 0), 3);

    config::delete_on_quit(QCoreApplication::instance());
    bool destroyed = false;
    QObject::connect(c, &QObject::destroyed, [&] { destroyed = true; });
    // The zero timer fires only once exec() is running. Calling quit() directly before exec()
    // would have no effect and the loop would not end.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // The event loop has ended, so a deletion posted for later would stay queued; this delivers it
    // by hand before the flag is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(destroyed);
    // Saved once more on the way out.
    EXPECT_TRUE(read_all(m_path).contains("<cie5 type=\"int\">3</cie5>"));
}

}  // namespace

namespace {

// Handed to both disk-full helpers as the operation under test. set_int() gives no result to check
// here, so the explicit save() supplies the outcome.
bool save_config(const QString& path) {
    config c(path);
    c.set_int("frames", 12);
    return c.save();
}

TEST(ConfigOnAFullDisk, TheSaveFailsAndTheOldFileStays) {
    QTemporaryDir dir;
    // The size limit check needs no tmpfs, so it runs before the line that requires one.
    full_disk::expect_fails_with_size_limit(dir.path(), ".vuo_skorbel.cnf", save_config);
    full_disk::small_tmpfs disk;
    SOLMERE_NEED_TMPFS(disk);
    full_disk::expect_fails_on_full_tmpfs(disk, ".vuo_skorbel.cnf", save_config);
}

}  // namespace
