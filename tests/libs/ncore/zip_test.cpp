// Zip archives: passwords and comments checked with the outside Info-ZIP programs, the
// destination rule against hostile entry names and links, and the writing rules.
#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "NZipCore.h"
#include "special_targets.h"
#include "test_support.h"

namespace {

// The code stays -1 when a program does not start or does not finish in time, which keeps that
// case apart from an exit code of 0.
struct run_result {
    int code = -1;
    QString output;
};

run_result run(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    // Error output is merged into the normal output, so a text is found whichever stream the
    // program wrote it to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

bool have_info_zip() {
    return !QStandardPaths::findExecutable("zip").isEmpty() &&
           !QStandardPaths::findExecutable("unzip").isEmpty();
}

// Creates the missing parent folders first, since opening a file for writing does not make them.
// It returns void because ASSERT_TRUE may only be used in such functions.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Matches a part of any captured message, so callers can leave out the variable rest of the text.
bool has_message(const MessageLog& log, const QString& text) {
    for (const QString& m : log.messages())
        if (m.contains(text)) return true;
    return false;
}

// An archive with entries named as given (a link when the target is set), written directly with
// the zip library: the names a hostile archive may hold.
struct raw_entry {
    QString name;
    // Ignored when link_target is set, because a link entry stores its target as its content.
    QByteArray bytes;
    QByteArray link_target;
};

void write_raw_archive(const QString& path, const QList<raw_entry>& entries) {
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    // Entries are written in list order, which matters to the tests where a later name passes
    // through an earlier link.
    for (const raw_entry& e : entries) {
        QuaZipNewInfo info(e.name);
        // The upper 16 bits of the external attributes hold the Unix mode: octal 0120000 marks a
        // symbolic link and 0777 is its permissions.
        if (!e.link_target.isEmpty()) info.externalAttr = (0120777u << 16);
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, info));
        file.write(e.link_target.isEmpty() ? e.bytes : e.link_target);
        file.close();
    }
    zip.close();
}

// Gives each test its own temporary folder, removed with the fixture, holding two inputs: 5000
// equal bytes that compress well, and three bytes.
class Zip : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        put(dir.filePath("in/a.txt"), QByteArray(5000, 'a'));
        put(dir.filePath("in/b.txt"), "bee");
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// Works in both directions: an archive written by NZipCore is tested by unzip, then one written by
// zip with the password as typed is read by NZipCore. The first opens under the Base64 form and
// not under the password itself.
TEST_F(Zip, PasswordsTakeTheBase64FormAndPlainArchivesStillOpen) {
    if (!have_info_zip()) GTEST_SKIP() << "zip and unzip are needed";
    {
        NZipCore zip(path("protected.zip"), false, false);
        zip.setPassword("secret");
        ASSERT_TRUE(zip.add(path("in/a.txt"), QString(), -1));
        // The archive must be closed before the outside program reads it, as the zip directory is
        // written at the end.
        zip.close();
    }
    // With -t unzip checks the entries without unpacking them, and exit code 0 means that they
    // passed.
    EXPECT_EQ(run("unzip", {"-P", "c2VjcmV0", "-t", "protected.zip"}, dir.path()).code, 0);
    EXPECT_NE(run("unzip", {"-P", "secret", "-t", "protected.zip"}, dir.path()).code, 0);

    // The -j option drops the folder from the stored name, so the entry unpacks to out/a.txt and
    // not out/in/a.txt.
    ASSERT_EQ(run("zip", {"-P", "secret", "-j", "plain.zip", "in/a.txt"}, dir.path()).code, 0);
    MessageLog log;
    NZipCore plain(path("plain.zip"), false, false);
    plain.setPassword("secret");
    ASSERT_TRUE(
        plain.extract(path("out"), true, QString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(QFileInfo(path("out/a.txt")).size(), 5000);
    // This message shows that the password was accepted as typed, not in the Base64 form.
    EXPECT_TRUE(has_message(log, "Zip: Validated local 8bit pw"));
    for (const QString& m : log.messages())
        EXPECT_FALSE(m.contains("secret")) << "passwords are never logged";

    MessageLog wrong_log;
    NZipCore wrong(path("plain.zip"), false, false);
    wrong.setPassword("wrong");
    EXPECT_FALSE(wrong.extract(path("out2"), true, QString(), QFileDevice::ReadOwner));
    EXPECT_TRUE(has_message(wrong_log, "Zip: Incorrect Password"));
    EXPECT_EQ(wrong.lastError(), EntryReadFailed);
}

// The reader does not check the encryption header, so a wrong key reads garbage: for a stored
// entry every byte of it, which only the checksum tells from the content.
TEST_F(Zip, AWrongPasswordIsRefusedForStoredAndDeflatedEntries) {
    if (!have_info_zip()) GTEST_SKIP() << "zip and unzip are needed";
    // Level 0 stores the bytes as they are and level 6 deflates them. With a wrong key deflated
    // data usually fails to unpack, while stored data has no structure that could fail.
    for (const char* level : {"-0", "-6"}) {
        const QString name = QStringLiteral("level%1.zip").arg(level);
        ASSERT_EQ(run("zip", {level, "-P", "secret", "-j", name, "in/a.txt"}, dir.path()).code, 0);
        // The near misses matter as much as the plain wrong word: one letter in another case, the
        // first letter alone, and the password repeated.
        for (const char* password : {"wrong", "secreT", "s", "secret secret"}) {
            MessageLog log;
            NZipCore zip(path(name), false, false);
            zip.setPassword(password);
            EXPECT_FALSE(zip.extract(path("wrong"), true, QString(), QFileDevice::ReadOwner))
                << level << password;
            EXPECT_TRUE(has_message(log, "Zip: Incorrect Password")) << level << password;
        }
        // The counterpart to the refusals: the same archive opens with the right password, so the
        // failures above come from the password and not from the archive.
        NZipCore zip(path(name), false, false);
        zip.setPassword("secret");
        EXPECT_TRUE(zip.extract(path(QStringLiteral("right%1").arg(level)), true, QString(),
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(QFileInfo(path(QStringLiteral("right%1/a.txt").arg(level))).size(), 5000) << level;
    }
}

TEST_F(Zip, TheCommentHoldsUpTo65513Characters) {
    if (!have_info_zip()) GTEST_SKIP() << "zip and unzip are needed";
    // The longest comment that is accepted; the second half adds one character, 65514 in all, and
    // expects a refusal.
    const QString longest(65513, 'm');
    {
        NZipCore zip(path("comment.zip"), false, false);
        ASSERT_TRUE(zip.add(path("in/b.txt"), QString(), -1));
        zip.setMetaData(longest);
        EXPECT_EQ(zip.lastError(), NoError);
        zip.close();
    }
    // With -z unzip prints the archive comment, so the text is read back by a program other than
    // the writer.
    EXPECT_TRUE(run("unzip", {"-z", "comment.zip"}, dir.path()).output.contains(longest));

    MessageLog log;
    NZipCore zip(path("comment2.zip"), false, false);
    ASSERT_TRUE(zip.add(path("in/b.txt"), QString(), -1));
    zip.setMetaData(longest + "m");
    EXPECT_EQ(zip.lastError(), MetaDataTooLong);
    EXPECT_TRUE(has_message(log, "Can't store more than 65513 bytes as meta data!"));
    zip.close();
    // The refused comment must not be stored in a shortened form either. Three letters are
    // searched for because the archive's own name, which unzip prints, already contains two in a
    // row.
    EXPECT_FALSE(run("unzip", {"-z", "comment2.zip"}, dir.path()).output.contains("mmm"));
}

TEST_F(Zip, NothingIsUnpackedOutsideTheDestination) {
    // Seen from work/out, the first three names lead to work/x.txt, work/outside2/x.txt and
    // work/OUT/x.txt, and the link points two folders up. The good entry comes last, so it is
    // reached only if the refused ones do not end the extraction.
    write_raw_archive(path("hostile.zip"), {{"a/../../x.txt", "one", {}},
                                            {"../outside2/x.txt", "two", {}},
                                            {"../OUT/x.txt", "three", {}},
                                            {"lib", {}, "../../elsewhere"},
                                            {"fine/ok.txt", "ok", {}}});
    const QString out = path("work/out");
    ASSERT_TRUE(QDir().mkpath(out));
    {
        MessageLog log;
        NZipCore zip(path("hostile.zip"), false, false);
        EXPECT_TRUE(zip.hasEntriesOutsideDestination(out));
        zip.extract(out, true, QString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(QFile::exists(out + "/fine/ok.txt"));
        EXPECT_FALSE(QFile::exists(path("work/x.txt")));
        EXPECT_FALSE(QFile::exists(path("work/outside2/x.txt")));
        EXPECT_FALSE(QFile::exists(path("work/OUT/x.txt")))
            << "a sibling differing only in case is outside too";
        EXPECT_FALSE(QFileInfo(out + "/lib").isSymLink());
        int ignored = 0;
        for (const QString& m : log.messages()) ignored += m.contains("Zip: Ignoring extraction of") ? 1 : 0;
        // One message at least for each of the three climbing files and the link.
        EXPECT_GE(ignored, 4);
    }
    {
        NZipCore zip(path("hostile.zip"), false, false);
        // The permission changes what extract() writes, not what hasEntriesOutsideDestination()
        // reports: the same names are now unpacked beside the destination.
        zip.setAllowOutsideDest(true);
        EXPECT_TRUE(zip.hasEntriesOutsideDestination(out)) << "whatever the permission says";
        zip.extract(out, true, QString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(QFile::exists(path("work/x.txt")));
        EXPECT_TRUE(QFile::exists(path("work/outside2/x.txt")));
    }

    // The counterpart to the refused link: a relative target that stays inside the destination is
    // made as a real link.
    write_raw_archive(path("link.zip"), {{"sub/file.txt", "target", {}}, {"lnk", {}, "sub/file.txt"}});
    NZipCore links(path("link.zip"), false, false);
    ASSERT_TRUE(
        links.extract(path("links"), true, QString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(QFileInfo(path("links/lnk")).isSymLink());

    // An archive without entries has nothing that could lie outside, so the answer is false.
    write_raw_archive(path("empty.zip"), {});
    NZipCore empty(path("empty.zip"), false, false);
    EXPECT_FALSE(empty.hasEntriesOutsideDestination(out));
}

// Links are followed component by component before anything is decided: a link that is inside
// by its text but leads out through another link is neither made nor followed, and one that looks
// outside by its text but stays inside when followed is made.
TEST_F(Zip, LinksAreFollowedBeforeTheDestinationRuleIsApplied) {
    const QString work = path("links_work");
    const QString out = work + "/out";
    ASSERT_TRUE(QDir().mkpath(out));
    // A link of the destination's own, leading out (not from the archive).
    ASSERT_TRUE(QFile::link("../elsewhere", out + "/away"));
    // The folder behind the link exists, so a write through it could succeed; the missing file
    // later therefore shows a refusal and not just a missing folder.
    ASSERT_TRUE(QDir().mkpath(work + "/elsewhere"));
    // Because d is the destination itself, d/l would be out/l and its target work/escaped_target.
    // Because deep is sub/sub2, deep/back lies two levels down and its "../../" ends at the
    // destination, although by its text it would climb above it. The links a, b and c lead on to
    // "..", which is work, so a/y.txt would become work/y.txt.
    write_raw_archive(path("chain.zip"), {
                                             {"d", {}, "."},
                                             {"d/l", {}, "../escaped_target"},
                                             {"d/../../x.txt", "up", {}},
                                             {"away/file.txt", "no", {}},
                                             {"sub/sub2/f.txt", "f", {}},
                                             {"deep", {}, "sub/sub2"},
                                             {"deep/back", {}, "../../sub/sub2/f.txt"},
                                             {"sub/lib", {}, "../deep/f.txt"},
                                             {"named", {}, "sub/../sub/sub2"},
                                             {"a", {}, "b"},
                                             {"b", {}, "c"},
                                             {"c", {}, ".."},
                                             {"a/y.txt", "y", {}},
                                         });
    MessageLog log;
    NZipCore zip(path("chain.zip"), false, false);
    zip.extract(out, true, QString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(QFileInfo(out + "/d").isSymLink());
    EXPECT_FALSE(QFileInfo(out + "/l").isSymLink()) << "d/l lies in the destination itself: ../ leads out";
    EXPECT_FALSE(QFileInfo(work + "/escaped_target").exists());
    EXPECT_FALSE(QFileInfo(work + "/x.txt").exists());
    EXPECT_FALSE(QFileInfo(work + "/elsewhere/file.txt").exists())
        << "not through the destination's own link";
    // Followed, these stay inside although their text climbs.
    EXPECT_TRUE(QFileInfo(out + "/sub/sub2/back").isSymLink());
    // Comparing canonical paths follows both links, deep and back, and proves that they end at the
    // very file that was unpacked.
    EXPECT_EQ(QFileInfo(out + "/deep/back").canonicalFilePath(),
              QFileInfo(out + "/sub/sub2/f.txt").canonicalFilePath());
    EXPECT_TRUE(QFileInfo(out + "/sub/lib").isSymLink());
    // ".." after a name depends on what the name becomes: refused.
    EXPECT_FALSE(QFileInfo(out + "/named").isSymLink());
    // A chain whose last link leads out is cut there, and nothing is written through it.
    EXPECT_TRUE(QFileInfo(out + "/a").isSymLink());
    EXPECT_FALSE(QFileInfo(out + "/c").isSymLink());
    EXPECT_FALSE(QFileInfo(work + "/y.txt").exists());
    // Lists the whole folder, so a stray file under an unexpected name fails too. QDir::System is
    // needed because broken links are not listed without it. This must come before the folder for
    // the single-entry checks is made in the same place.
    const QStringList left = QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    EXPECT_EQ(left, (QStringList{"elsewhere", "out"}));

    // The single-entry form follows the same way.
    const QString single = work + "/single";
    ASSERT_TRUE(QDir().mkpath(single));
    NZipCore one(path("chain.zip"), false, false);
    // The link d has to be on disk first, since the next call resolves d/l through it.
    EXPECT_TRUE(one.extract("d", single, true, false, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    one.extract("d/l", single, true, false, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(QFileInfo(single + "/l").isSymLink());
    EXPECT_FALSE(QFileInfo(work + "/escaped_target").isSymLink());
}

TEST_F(Zip, WritingRules) {
    MessageLog log;
    {
        NZipCore zip(path("rules.zip"), false, false);
        // Level 10 is above zlib's range of 0 to 9, and -2 below is under its default of -1. Both
        // give a warning, yet the file is still added.
        EXPECT_TRUE(zip.add(path("in/a.txt"), "textures", 10));
        EXPECT_TRUE(has_message(log, "Zip: Invalid compression level"));
        // Without clearing, the message from the first call would satisfy the check after the
        // second.
        log.clear();
        EXPECT_TRUE(zip.add(path("in/b.txt"), "textures", -2));
        EXPECT_TRUE(has_message(log, "Zip: Invalid compression level"));
        zip.close();
    }
    {
        NZipCore zip(path("rules.zip"), false, false);  // an existing archive is added to
        put(path("in/c.tmp"), "temporary");
        EXPECT_TRUE(zip.add(path("in/c.tmp"), QString(), 1));
        zip.close();
    }
    QStringList names;
    {
        NZipCore zip(path("rules.zip"), false, false);
        for (const ZipEntry& e : zip.list()) names.append(e.name);
    }
    // Two files were added under the same folder in separate calls, but the folder's own entry may
    // be written once.
    EXPECT_EQ(names.count("textures/"), 1) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("textures/a.txt"));
    EXPECT_TRUE(names.contains("textures/b.txt"));
    EXPECT_TRUE(names.contains("c.tmp"));

    NZipCore zip(path("rules.zip"), false, false);
    QSignalSpy progress(&zip, &NZipCore::unzipProgress);
    // The pattern names what to leave out: c.tmp matches it and is skipped, while the entries
    // under textures are unpacked.
    ASSERT_TRUE(zip.extract(path("x"), true, "\\.tmp$", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(QFile::exists(path("x/textures/a.txt")));
    EXPECT_FALSE(QFile::exists(path("x/c.tmp")));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toInt(), 100) << "the excluded bytes are not in the total";
    // Starting at -1 lets a first report of 0 pass. Each later one must be strictly greater, so a
    // repeated percentage fails as well as a falling one.
    int last = -1;
    for (const auto& args : progress) {
        EXPECT_GT(args.at(0).toInt(), last);
        last = args.at(0).toInt();
    }

    // After stop() a file with bytes is refused at its first chunk; an empty one still goes in.
    NZipCore stopped(path("stopped.zip"), false, false);
    // Stopping comes before the first add, so the request has to persist into later calls.
    stopped.stop();
    put(path("in/empty.txt"), "");
    EXPECT_FALSE(stopped.add(path("in/a.txt"), QString(), -1));
    EXPECT_TRUE(stopped.add(path("in/empty.txt"), QString(), -1));
    stopped.close();
}

// Entries are written as every file is: onto a pipe or a device in place, through a link to a
// file inside the destination, not through a link to anything else, and a full disk keeps the
// older file with nothing beside it.
TEST_F(Zip, EntriesOnDevicesPipesLinksAndAFullDisk) {
    const QString root = path("targets");
    QList<raw_entry> entries;
    // Each folder gives one entry of the same file name, so a target's path below the root is also
    // the name of its entry in the archive.
    for (const char* folder :
         {"plain", "pipe", "device", "elsewhere", "link", "to-pipe", "to-nothing", "full"})
        entries.append({QString(folder) + "/entry.txt", "the entry's bytes", {}});
    write_raw_archive(path("targets.zip"), entries);
    MessageLog quiet;
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "one entry" : "the whole archive");
        // The second round needs an empty tree, or it would meet the files and links left by the
        // first.
        QDir(root).removeRecursively();
        QString error;
        // The helper calls back with the path to be written. The callback turns it into an entry
        // name, for instance plain/entry.txt, and unpacks that entry by one of the two forms of
        // extract().
        special_targets::expect_kept(root.toStdString(), "entry.txt", [&](const std::string& target) {
            const QString name = QDir(root).relativeFilePath(QString::fromStdString(target));
            NZipCore zip(path("targets.zip"), false, false);
            const auto rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            bool ok = false;
            if (single) {
                ok = zip.extract(name, root, true, false, rights);
            } else {
                // Only this case's entry: the others are excluded.
                QString others;
                // Builds an exclusion pattern of the form ^(first|second|...)$ from the other
                // names. The anchors are needed: pipe/entry.txt is also the end of
                // to-pipe/entry.txt, so an open pattern would exclude both. Escaping keeps the dot
                // from matching other characters.
                for (const raw_entry& e : entries)
                    if (e.name != name)
                        others += (others.isEmpty() ? "^(" : "|") + QRegularExpression::escape(e.name);
                ok = zip.extract(root, true, others + ")$", rights);
            }
            // Copied out before the archive object goes away. Each call overwrites it, so the
            // check after the helper sees the error of the last target.
            error = zip.errorString();
            return ok;
        });
        EXPECT_TRUE(error.contains("File too large")) << error.toStdString();
    }

    // A link of an entry's name that leads out of the destination is not written through.
    const QString out = path("inside"), away = path("away.txt");
    put(away, "not to be touched");
    ASSERT_TRUE(QDir().mkpath(out + "/plain"));
    // Here the link sits at the entry's own name, so opening that path plainly for writing would
    // change the file outside.
    ASSERT_TRUE(QFile::link(away, out + "/plain/entry.txt"));
    NZipCore zip(path("targets.zip"), false, false);
    EXPECT_FALSE(
        zip.extract("plain/entry.txt", out, true, false, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(zip.errorString().contains("leads out of the destination"))
        << zip.errorString().toStdString();
    QFile untouched(away);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "not to be touched");
    // The refusal leaves the link in place as well; it is not replaced by a file with the entry's
    // content.
    EXPECT_TRUE(QFileInfo(out + "/plain/entry.txt").isSymLink());
}

TEST_F(Zip, AnArchiveOnADeviceIsNeverProtected) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    {
        NZipCore zip(&buffer, false, false);
        ASSERT_TRUE(zip.add(path("in/b.txt"), QString(), -1));
        zip.close();
    }
    // Makes sure an archive was really written, so the answer below is not caused by an empty
    // buffer.
    ASSERT_FALSE(bytes.isEmpty());
    NZipCore zip(&buffer, false, false);
    EXPECT_FALSE(zip.isPasswordProtected());
    // The false answer comes with an error set, so a caller can tell it from an archive that was
    // examined and found without a password.
    EXPECT_EQ(zip.lastError(), OpenFailed);
}

}  // namespace

namespace {

// Sets the uncompressed size an archive's first entry declares, in its local header and its
// directory record.
void claim_size(const QString& path, quint32 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    std::memcpy(bytes.data() + 22, &size, 4);
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    // A failed search gives -1, and the copy below would then land at a wrong offset, so the
    // function returns here first.
    ASSERT_GT(central, 0);
    std::memcpy(bytes.data() + central + 24, &size, 4);
    f.seek(0);
    f.write(bytes);
}

}  // namespace

// The entry holds 1000 bytes but claims 0x7fffffff, that is 2147483647. Both forms of extract()
// must refuse it with an error that names the entry, and leave no file behind.
TEST_F(Zip, AnEntryThatClaimsMoreThanItCanHoldIsRefusedBeforeItIsWritten) {
    const QString archive = dir.filePath("claims.zip");
    write_raw_archive(archive, {{"big.txt", QByteArray(1000, 'a'), {}}});
    claim_size(archive, 0x7fffffffu);
    // The first round unpacks the single entry and the second the whole archive, each into its own
    // folder so that neither sees the other's result.
    for (int whole = 0; whole < 2; ++whole) {
        NZipCore zip(archive, false, false);
        const QString out = dir.filePath(whole ? "all" : "one");
        const bool ok =
            whole
                ? zip.extract(out, true, QString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                : zip.extract("big.txt", out, true, false, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(zip.errorString().contains("Damaged zip entry big.txt"))
            << zip.errorString().toStdString();
        EXPECT_FALSE(QFile::exists(out + "/big.txt"));
    }
}
