/*
 * Checks how workspace defaults are chosen from versioned JSON bundles, how former defaults are
 * recognised again and how stored workspaces are migrated. Two iterators feed bundles to
 * WorkSpaceDefaultsPrivate, one from a resource folder and one from memory; both hand out a path
 * together with a function that reads the contents on demand. Where messages matter,
 * setErrorHandler() collects them in a list before the first query, so that they can be compared
 * word for word. The last two tests pass no iterator and go through WorkSpaceDefaults and
 * WorkSpaceHandler, where version 10.0 contents are expected too.
 */
#include <NSettingsIO.h>
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonValue>

#include "workspacedefaults.h"
#include "workspacehandler.h"

namespace {

// Bundles from a folder of the test resources, in the order the folder yields them.
class FolderIterator : public WorkSpaceDefaultsFileIterator {
public:
    // Without the Subdirectories flag QDirIterator stays in this one folder. It does not promise a
    // sorted order, so a test on a folder must not depend on which bundle comes first.
    explicit FolderIterator(const QString& folder) : m_it(folder) {}
    bool hasNext() override { return m_it.hasNext(); }
    FileItem next() override {
        const QString path = m_it.next();
        // The path is captured by value because the function may run after the iterator has moved
        // on. A file that cannot be opened yields an empty array, just as an empty file does.
        return {path, [path] {
                    QFile file(path);
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                }};
    }

private:
    QDirIterator m_it;
};

// Bundles given in memory, in the given order.
class ListIterator : public WorkSpaceDefaultsFileIterator {
public:
    explicit ListIterator(QList<QPair<QString, QByteArray>> files) : m_files(std::move(files)) {}
    bool hasNext() override { return m_next < m_files.size(); }
    FileItem next() override {
        // The pair is copied, so the returned function owns its data and does not depend on m_next
        // or the list. There is no range check here: hasNext() has to be asked first.
        const auto file = m_files[m_next++];
        return {file.first, [file] { return file.second; }};
    }

private:
    QList<QPair<QString, QByteArray>> m_files;
    int m_next = 0;
};

// Builds a bundle with one workspace named "N". The data goes in as base64 of its Latin-1 bytes:
// "first" becomes "Zmlyc3Q=". The id is inserted unescaped, so it must not hold quotes or
// backslashes.
QByteArray bundle(const QString& id, const QString& data) {
    return QStringLiteral("{\"%1\": {\"name\": \"N\", \"data\": \"%2\"}}")
        .arg(id, QString::fromLatin1(data.toLatin1().toBase64()))
        .toUtf8();
}

const QString folder = QStringLiteral(":/res/workspaces_bundled_defaults");

}  // namespace

TEST(WorkSpaceDefaults, TheNewestBundleGivesTheDefaults) {
    QStringList errors;
    FolderIterator files(folder);
    WorkSpaceDefaultsPrivate d(files);
    // The handler refers to the local list; errors is declared before d and therefore outlives it.
    d.setErrorHandler([&](const QString& e) { errors << e; });
    const auto defaults = d.getCurrentDefaults();
    // Versions have to be compared as numbers: as text, "10" would sort before "9" and a 9.x
    // bundle would win.
    EXPECT_EQ(d.currentMajor(), 10);
    EXPECT_EQ(d.currentMinor(), 0);
    ASSERT_EQ(defaults.keys(), QStringList({"wsid1", "wsid2", "wsid3"}));
    EXPECT_EQ(defaults["wsid1"].data, QByteArray("design 10.0"));
    EXPECT_EQ(defaults["wsid3"].name, QStringLiteral("Review"));
    EXPECT_EQ(defaults["wsid3"].id, QStringLiteral("wsid3"));
    // The capitalised 9.5 bundle matched the pattern: its data counts as a shipped default.
    EXPECT_TRUE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("wsid1", "design 9.5"));
    EXPECT_TRUE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("wsid1", "design 9.1"));
    // wsid9 is not among the current defaults, yet its old data is still recognised.
    EXPECT_TRUE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("wsid9", "old 9.12"));
    // The comparison is exact: one trailing space makes it a different workspace.
    EXPECT_FALSE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("wsid1", "design 9.1 "));
    // Data is matched per id. The same bytes were accepted for wsid1 above.
    EXPECT_FALSE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("wsid2", "design 9.1"));
    // A single error also shows that the names of the other bundles matched the pattern.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0],
              QStringLiteral("The resource directory for workspaces defaults contains a file that does "
                             "not match the naming pattern: :/res/workspaces_bundled_defaults/defaults.json "
                             "Naming pattern: vantor(\\d+)\\.(\\d+)\\.json"));
}

TEST(WorkSpaceDefaults, TheFirstOfTwoBundlesWithOneVersionWins) {
    // The folder differs but the version in the file name does not, so both 3.2 bundles compete
    // for the same place.
    ListIterator files({{"a/vantor3.2.json", bundle("w", "first")},
                        {"b/vantor3.2.json", bundle("w", "second")},
                        {"c/vantor3.1.json", bundle("w", "older")}});
    WorkSpaceDefaultsPrivate d(files);
    EXPECT_EQ(d.getCurrentDefaults()["w"].data, QByteArray("first"));
    // The bundle that lost is not forgotten: its data still counts among the shipped defaults.
    EXPECT_TRUE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("w", "second"));
}

TEST(WorkSpaceDefaults, BrokenBundlesAreReportedAndLeftOut) {
    QStringList errors;
    FolderIterator files(QStringLiteral(":/test/bad_bundles"));
    WorkSpaceDefaultsPrivate d(files);
    d.setErrorHandler([&](const QString& e) { errors << e; });
    // Every 11.x bundle is broken: the defaults come from 8.0.
    EXPECT_EQ(d.getCurrentDefaults().keys(), QStringList({"wsid5"}));
    EXPECT_EQ(d.currentMajor(), 8);
    // The valid first member of the bundle without "data" does not count either.
    EXPECT_FALSE(d.isWorkSpaceDataEqualToOneOfPreviousDefaults("wsid1", "design 11.0"));
    // The text is taken from Qt rather than spelled out, so the test follows whatever
    // QVariant::toString() makes of a list.
    const QString variantText = QJsonValue(QJsonArray({1, 2})).toVariant().toString();
    const QStringList expected = {
        "Failed to load file: :/test/bad_bundles/vantor11.0.json Error: Missing data field",
        "Failed to load file: :/test/bad_bundles/vantor11.1.json Error: One of the top level elements does "
        "not "
        "have a value of type object. Key wsid1 has value " +
            variantText,
        "Failed to load file: :/test/bad_bundles/vantor11.2.json Error: Invalid type for name: expected "
        "string but "
        "found type: Double"};
    // Looked up with contains(), because the folder decides the order of the messages.
    for (const QString& e : expected) EXPECT_TRUE(errors.contains(e)) << e.toStdString();
    // The parser's own words follow the colon, so just the fixed beginning is matched. With the
    // three exact messages this makes the four counted below.
    EXPECT_EQ(errors.filter("vantor11.3.json Error: File does not contain a valid json: ").size(), 1);
    EXPECT_EQ(errors.size(), 4);
}

TEST(WorkSpaceDefaults, EmptyAndUnreadableContents) {
    QStringList errors;
    // The empty array stands for an unreadable file, which FolderIterator delivers in the same
    // form. "[1]" is valid JSON, but its root is an array.
    ListIterator files({{"vantor1.0.json", QByteArray()}, {"vantor1.1.json", "[1]"}});
    WorkSpaceDefaultsPrivate d(files);
    d.setErrorHandler([&](const QString& e) { errors << e; });
    EXPECT_TRUE(d.getCurrentDefaults().isEmpty());
    // With no usable bundle the major version is -1, which no file name can produce.
    EXPECT_EQ(d.currentMajor(), -1);
    EXPECT_EQ(errors,
              QStringList({"Failed to load file: vantor1.0.json Error: Error loading file contents",
                           "Failed to load file: vantor1.1.json Error: File does not contain a json object "
                           "at the root"}));
}

TEST(WorkSpaceDefaults, MigrationReplacesUntouchedWorkspacesOnce) {
    NSettingsIO io;
    // Three cases: wsid1 holds an unchanged former default and is replaced, wsid2 holds the user's
    // own data and is kept, and wsid7 has nothing to be replaced with.
    io.setValue("WorkSpaces.ids", QStringList({"wsid1", "wsid2", "wsid7"}));
    io.setValue("WorkSpaces.wsid1", QByteArray("design 9.1"));
    io.setValue("WorkSpaces.wsid2", QByteArray("my own render"));
    io.setValue("WorkSpaces.wsid7", QByteArray("design 9.1"));
    WorkSpaceDefaults defaults;
    defaults.updateSettingsIfNotAlreadyDone(&io);
    EXPECT_EQ(io.value("WorkSpaces.wsid1").toByteArray(), QByteArray("design 10.0"));
    EXPECT_EQ(io.value("WorkSpaces.wsid2").toByteArray(), QByteArray("my own render"));
    EXPECT_EQ(io.value("WorkSpaces.wsid7").toByteArray(), QByteArray("design 9.1"));  // no current default
    EXPECT_TRUE(io.value("WorkSpaces.hasUpdatedWorkspacesAfterV91").toBool());

    // The flag is set by now, so the second call has to leave this value alone, whatever it
    // matches.
    io.setValue("WorkSpaces.wsid2", QByteArray("render 9.12"));
    defaults.updateSettingsIfNotAlreadyDone(&io);
    EXPECT_EQ(io.value("WorkSpaces.wsid2").toByteArray(), QByteArray("render 9.12"));
}

TEST(WorkSpaceDefaults, TheHandlerListsTheNewestDefaultsSortedById) {
    const QList<DefaultWorkSpaceInfo> first = WorkSpaceHandler::getDefaultWorkSpaces();
    // Asked a second time to show that a repeated call gives the same list and does not add to it.
    const QList<DefaultWorkSpaceInfo> second = WorkSpaceHandler::getDefaultWorkSpaces();
    QStringList ids;
    for (const auto& info : first) ids << info.id;
    EXPECT_EQ(ids, QStringList({"wsid1", "wsid2", "wsid3"}));
    // Asserted because the loop uses positions of the first list to index the second.
    ASSERT_EQ(second.size(), first.size());
    for (int i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].id, first[i].id);
        EXPECT_EQ(second[i].data, first[i].data);
    }
    EXPECT_EQ(first[2].data, QByteArray("review 10.0"));
}
