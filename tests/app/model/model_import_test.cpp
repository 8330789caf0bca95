/*
 * Checks how a model file becomes the path of an OBJ file, from the arguments given to a converter
 * to the messages shown when the import fails. The encoding tests need no fixture. The others
 * point the program folder at an empty temporary folder and record messages through a hook, so an
 * import that needs a converter fails in a known way. The program folder, the hooks, TMPDIR and
 * the current folder belong to the whole process, so what a test changes must be put back before
 * the next one runs.
 */
#include "io/model_import.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "diagnostics.h"
#include "io/import_args.h"
#include "message_capture.h"
#include "test_util.h"

namespace {

// Collects the model's user messages instead of showing them.
class shown_messages {
public:
    // The hook holds this object's address, so the object must not move or be copied while the
    // hook is set, and the destructor has to clear it.
    shown_messages() {
        set_message_hook([this](message_kind, const QString& title, const QString& text, void*) {
            titles << title;
            texts << text;
        });
    }
    ~shown_messages() { set_message_hook(nullptr); }
    shown_messages(const shown_messages&) = delete;
    shown_messages& operator=(const shown_messages&) = delete;
    QStringList titles, texts;
};

// An empty program folder: no converter can be found in it.
class ModelImport : public ::testing::Test {
protected:
    void SetUp() override { set_program_folder(programs.path()); }
    // Runs before the fixture's members are destroyed, so the program folder stops naming the
    // temporary folder while that still exists.
    void TearDown() override { set_program_folder(QString()); }
    QTemporaryDir programs;
    QTemporaryDir files;
    shown_messages shown;
    message_capture log;
};

TEST(ImportArgs, EncodesEachKeyAndValueAsBase64InKeyOrder) {
    ImportArgs args;
    args.setString(12, "out");
    args.setString(11, "in put");
    args.setString(1, "7");  // replaces the default
    const QList<QByteArray> encoded = args.encode();
    // Two defaults, keys 0 and 1, plus the new keys 11 and 12. Setting key 1 replaces its entry
    // instead of adding a fifth.
    ASSERT_EQ(encoded.size(), 4);
    EXPECT_EQ(encoded[0], QByteArray("MCAz"));  // "0 3"
    EXPECT_EQ(QByteArray::fromBase64(encoded[1]), QByteArray("1 7"));
    EXPECT_EQ(QByteArray::fromBase64(encoded[2]), QByteArray("11 in put"));
    EXPECT_EQ(encoded[3], QByteArray("MTIgb3V0"));  // "12 out", padded to whole groups
}

TEST(ConverterArguments, MarkerCallAndIfcCallAreExact) {
    const QString in = QStringLiteral("/data/My Höuse.skp");
    const QString out = QStringLiteral("/tmp/x/obrantTmp01022024101112123.obj");
    // This call passes its three arguments as plain text, unlike the IFC call below, which encodes
    // each as base64.
    EXPECT_EQ(marker_converter_arguments(in, out), (QStringList{QStringLiteral("obrant-conv-1"), in, out}));
    EXPECT_EQ(QByteArray(converter_marker).size(), 13);

    const QStringList ifc = ifc_converter_arguments(QStringLiteral("/d/building.ifc"), out);
    QStringList expected;
    // Nothing overrides key 1 here, so its default "1 1" stays, followed by the input under 11 and
    // the output under 12.
    for (const QByteArray& text :
         {QByteArray("0 3"), QByteArray("1 1"), QByteArray("11 /d/building.ifc"), "12 " + out.toUtf8()})
        expected << QString::fromLatin1(text.toBase64());
    EXPECT_EQ(ifc, expected);
    // Paths are handed over as UTF-8.
    const QStringList utf = ifc_converter_arguments(QStringLiteral("/d/Bäu.ifc"), out);
    EXPECT_EQ(QByteArray::fromBase64(utf.at(2).toLatin1()), QStringLiteral("11 /d/Bäu.ifc").toUtf8());
}

TEST_F(ModelImport, ObjFileIsUsedAsItIsAndKept) {
    const QString obj = files.filePath(QStringLiteral("house.OBJ"));
    ASSERT_TRUE(put_file(obj, "v 0 0 0\n"));
    {
        // The inner scope destroys the job before the file is looked for again, so a destructor
        // that deleted the user's own file would be caught.
        model_import job(obj, true);
        EXPECT_EQ(job.status(), model_import::obj_file);
        EXPECT_EQ(job.path(), obj);
        EXPECT_TRUE(job.succeeded());
    }
    EXPECT_TRUE(QFileInfo::exists(obj));
    EXPECT_TRUE(shown.texts.isEmpty());
}

TEST_F(ModelImport, OtherSuffixesFailSilently) {
    // The last suffix decides: "archive.obj.zip" counts as zip, and "dot." has an empty suffix.
    for (const char* name : {"notes.txt", "noext", "archive.obj.zip", "dot."}) {
        model_import job(files.filePath(QLatin1String(name)), true);
        EXPECT_EQ(job.status(), model_import::failed) << name;
        EXPECT_TRUE(job.path().isEmpty()) << name;
        EXPECT_FALSE(job.succeeded()) << name;
    }
    EXPECT_TRUE(shown.texts.isEmpty());
    EXPECT_TRUE(log.criticals().isEmpty());
}

TEST_F(ModelImport, MissingConverterIsNamedInTheMessage) {
    struct Case {
        const char* file;
        QString program;
    };
    // None of these model files is created; the missing converter is still what gets reported. DXF
    // and DWG share one converter, and the suffix may be in capitals.
    const Case cases[] = {{"Model.SKP", sketchup_converter_name()},
                          {"plan.dxf", dwg_converter_name()},
                          {"plan.dwg", dwg_converter_name()},
                          {"building.ifc", ifc_converter_name()}};
    for (const Case& c : cases) {
        shown.texts.clear();
        model_import job(files.filePath(QLatin1String(c.file)), true);
        EXPECT_EQ(job.status(), model_import::failed) << c.file;
        EXPECT_TRUE(job.path().isEmpty());
        ASSERT_EQ(shown.texts.size(), 1) << c.file;
        // The converter's name only: the program's folder is not shown to the user.
        EXPECT_EQ(
            shown.texts.at(0),
            QStringLiteral("Could not import \"%1\": its converter %2 is not installed beside the program.")
                .arg(files.filePath(QLatin1String(c.file)), c.program));
        EXPECT_FALSE(shown.texts.at(0).contains(programs.path()));
        EXPECT_EQ(shown.titles.at(0), "Import failed");
    }
    shown.texts.clear();
    model_import quiet(files.filePath(QStringLiteral("Model.skp")), false);
    EXPECT_FALSE(quiet.succeeded());
    EXPECT_TRUE(shown.texts.isEmpty());
}

// With TMPDIR naming a folder that does not exist the converted model has nowhere to go: the user
// is told so, naming TMPDIR, and no folder is made in the current folder instead.
TEST_F(ModelImport, WithoutATemporaryFolderTheImportSaysSo) {
    const QString missing = files.filePath(QStringLiteral("gone/tmp"));
    QTemporaryDir current;
    ASSERT_TRUE(current.isValid());
    const QString caller = QDir::currentPath();
    // A null result means the variable was not set, which differs from set but empty; the restore
    // below relies on that.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(missing));
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    // The IFC converter is missing too, so the expected message also shows that the temporary
    // folder's failure is reported ahead of the converter's.
    const QString model = files.filePath(QStringLiteral("building.ifc"));
    {
        model_import job(model, true);
        EXPECT_FALSE(job.succeeded());
        // Looked at while the job is still alive, before its destructor could remove a folder made
        // here by mistake.
        EXPECT_TRUE(QDir(current.path()).isEmpty());
    }
    // Restored ahead of the ASSERT below, which leaves the test on failure and would carry the
    // changed folder and TMPDIR into later tests.
    QDir::setCurrent(caller);
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    ASSERT_EQ(shown.texts.size(), 1);
    EXPECT_EQ(shown.titles.at(0), "Import failed");
    EXPECT_EQ(shown.texts.at(0).toStdString(),
              ("Could not import \"" + QDir::toNativeSeparators(model) +
               "\": no temporary folder for its converted model could be made: the temporary folder " +
               QDir::toNativeSeparators(missing) + " (TMPDIR) does not exist.")
                  .toStdString());
}

TEST_F(ModelImport, ShowsBusyOnlyWhileAConverterRuns) {
    struct Case {
        const char* program;
        std::vector<bool> calls;
    };
    // A converter that runs reports busy and then idle; one that cannot be started reports
    // neither.
    const Case cases[] = {{"/bin/true", {true, false}}, {"/nonexistent/converter", {}}};
    for (const Case& c : cases) {
        std::vector<bool> calls;
        set_busy_hook([&calls](bool busy) { calls.push_back(busy); });
        run_converter(QLatin1String(c.program), {}, false);
        // The hook refers to this round's vector, so it is cleared before the vector goes out of
        // scope.
        set_busy_hook(nullptr);
        EXPECT_EQ(calls, c.calls) << c.program;
    }
}

TEST_F(ModelImport, TakePathLeavesNothingForTheJob) {
    // The file is never written: an OBJ path is accepted without the file having to exist.
    const QString obj = files.filePath(QStringLiteral("a.obj"));
    model_import job(obj, false);
    // Taking the path empties the job, which then reads as failed although the import had worked.
    EXPECT_EQ(job.take_path(), obj);
    EXPECT_EQ(job.status(), model_import::failed);
    EXPECT_TRUE(job.path().isEmpty());
    EXPECT_FALSE(job.succeeded());
}

}  // namespace

// The wait hook is asked while a converter runs; its false stops the converter at once, and the
// stopped run fails without a message.
TEST_F(ModelImport, ACancelledConverterStopsQuietly) {
    int asked = 0;
    // Answers true on the first two calls and false on the third. The count of exactly 3 below
    // shows that the hook is not asked again after its false.
    set_converter_wait_hook([&asked] { return ++asked < 3; });
    const bool ran = run_converter(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, true);
    set_converter_wait_hook(nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join('\n').toStdString();
    // Without a hook a converter runs to its end.
    EXPECT_TRUE(run_converter(QStringLiteral("/bin/true"), {}, true));
}
