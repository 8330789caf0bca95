/*
 * Checks program-wide values against fixed expectations, from dialog texts and locales to the
 * update URL and program folder. Most tests only read these globals, but the update test also
 * changes one through its setter and then clears it. The import filter is also run through a real
 * Qt dialog, so its parsing is covered as well as its text.
 */
#include "startup_values.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <set>

extern bool holders_were_empty_before_main;

namespace {

TEST(StartupValues, FixedTexts) {
    const QStringList filters = import_file_filter.split(";;");
    ASSERT_EQ(filters.size(), 6);
    EXPECT_EQ(filters.first(), "Supported formats (*.obj *.skp *.dwg *.dxf *.ifc)");
    EXPECT_EQ(filters.last(), "buildingSMART (*.ifc)");
    // A space after the separator would survive the split and begin the next filter's text.
    EXPECT_FALSE(import_file_filter.contains(";; "));
    EXPECT_EQ(default_project_name, "untitled");
    EXPECT_EQ(epw_location_name, "EPW");
    EXPECT_EQ(language_config_key, "language");
}

// The file dialog shows what its selected filter's patterns match: the default filter must give
// one pattern per suffix, each of which lists the files to import.
TEST(StartupValues, ImportFilterListsTheImportableFiles) {
    QFileDialog dialog;
    // Qt's own dialog holds the file system model looked up below; a native one would not expose
    // its filtering.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(import_file_filter);
    const auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QStringList filters = import_file_filter.split(";;");
    for (const QString& filter : filters) {
        dialog.selectNameFilter(filter);
        // Qt separates patterns at spaces, so "*.obj;*.skp" would stay one pattern and miss
        // house.obj.
        for (const QString& pattern : model->nameFilters())
            EXPECT_FALSE(pattern.contains(';')) << filter.toStdString();
    }
    dialog.selectNameFilter(filters.first());
    const QStringList patterns = model->nameFilters();
    // Model.SKP passes against *.skp because QDir::match ignores case.
    for (const char* name : {"house.obj", "Model.SKP", "plan.dwg", "plan.dxf", "building.ifc"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name;
    EXPECT_FALSE(QDir::match(patterns, QStringLiteral("notes.txt")));
    EXPECT_FALSE(QDir::match(patterns, QStringLiteral("house.vuo")));
}

TEST(StartupValues, LocalesAndLogging) {
    EXPECT_EQ(english_number_locale.language(), QLocale::English);
    EXPECT_EQ(c_number_locale, QLocale::c());
    EXPECT_EQ(QString(epw_log_category().categoryName()), "pelk.epw");
    EXPECT_TRUE(epw_log_category().isDebugEnabled());
}

TEST(StartupValues, Base64AlphabetIsTheStandardOne) {
    ASSERT_EQ(base64_alphabet.size(), 64u);
    // A set drops repeats, so 64 entries mean that no character occurs twice.
    EXPECT_EQ(std::set<char>(base64_alphabet.begin(), base64_alphabet.end()).size(), 64u);
    // Qt's encoder supplies the expected order; two swapped characters would pass both checks
    // above.
    EXPECT_EQ(QByteArray::fromStdString(base64_alphabet),
              QByteArray::fromHex("00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb2dbafc3"
                                  "1cb3d35db7e39ebbf3dfbf")
                  .toBase64());
}

TEST(StartupValues, UpdateCheckStaysOffWithoutAHost) {
    EXPECT_TRUE(update_info_url.isEmpty());
    EXPECT_TRUE(make_update_info_url("  ").isEmpty());
    set_update_check_host("updates.example.org");
    EXPECT_EQ(update_info_url.toString(), "https://updates.example.org/updates/vuo2_update");
    // Clears the shared URL again, since this test expects it empty on entry when repeated in one
    // process.
    set_update_check_host(QString());
    EXPECT_TRUE(update_info_url.isEmpty());
}

TEST(StartupValues, HoldersStartEmpty) {
    // Test bodies run after main has begun, so the earlier state is read from a flag.
    EXPECT_TRUE(holders_were_empty_before_main);
}

TEST(StartupValues, TheApplicationObjectRecordsTheProgramFolder) {
    EXPECT_EQ(program_folder_path, QCoreApplication::applicationDirPath());
    // Holds only while no earlier test leaves the working directory changed.
    EXPECT_EQ(QDir::currentPath(), QDir(program_folder_path).absolutePath());
}

}  // namespace
