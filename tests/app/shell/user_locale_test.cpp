// A user's locale reaches the C library through Qt's application object. Under a German one the
// catalogue's models read with scanf lost every vertex, so a placed piece of furniture or a roof
// window came out empty (and a project holding one did not read back). The program puts the C
// library's numbers back to "C" after its application object; the interface keeps the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "furniture_item.h"
#include "german_locale.h"
#include "product_model.h"
#include "project_file.h"
#include "scene.h"

namespace {

// The vertex lines of a catalogue model's text.
int vertex_lines(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("v ")) ++count;
    return count;
}

}  // namespace

// This test program's application object is the program's own: run again under a German locale,
// its child test below must find the C library's numbers with a point.
TEST(UserLocale, TheProgramsNumbersStayCUnderAGermanLocale) {
    const std::optional<std::string> folder = test_locale::german_locale_folder();
    ASSERT_TRUE(folder) << "no German locale: localedef and the locales package make one";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(test_locale::german));
    if (!folder->empty()) environment.insert(QStringLiteral("LOCPATH"), QString::fromStdString(*folder));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=UserLocale.DISABLED_UnderAGermanLocale")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Run by the test above, in a process started under a German locale.
TEST(UserLocale, DISABLED_UnderAGermanLocale) {
    // The locale is in force where it belongs: the interface writes a decimal comma.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    // The C library reads and writes points.
    float read = 0.0f;
    ASSERT_EQ(std::sscanf("0.25 1.5", "%f", &read), 1);
    EXPECT_EQ(read, 0.25f);
    char text[32];
    std::snprintf(text, sizeof text, "%g", 0.5);
    EXPECT_STREQ(text, "0.5");

    // A catalogue model keeps every vertex, and a project holding it reads back the same.
    const QString bed = QStringLiteral(":/furniture/home/domestic_bed.obj");
    auto model = std::make_shared<product_model>();
    ASSERT_TRUE(model->load_resource(bed));
    const int lines = vertex_lines(bed);
    ASSERT_GT(lines, 0);
    EXPECT_EQ(model->vertices.size(), static_cast<std::size_t>(lines));
    EXPECT_GT(model->size.x, 1.0f);

    scene document;
    auto piece = std::make_unique<furniture_item>();
    piece->model = model;
    piece->x = 2.5f;
    document.building.furniture.push_back(std::move(piece));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("house.vuo"));
    ASSERT_TRUE(project_file::write(path, &document));
    scene again;
    ASSERT_TRUE(project_file::read(path, &again));
    ASSERT_EQ(again.building.furniture.size(), 1u);
    ASSERT_TRUE(again.building.furniture.front()->model);
    EXPECT_EQ(again.building.furniture.front()->model->vertices.size(), model->vertices.size());
    EXPECT_EQ(again.building.furniture.front()->x, 2.5f);
}
