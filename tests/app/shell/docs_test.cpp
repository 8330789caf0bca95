// The documents hold to the program: docs/command-line.md quotes the program's own help exactly
// and names every option of the zone modes; docs/formats.md lists the files -import writes and
// the header of the hourly CSV export.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "doc_blocks.h"
#include "evaluation.h"
#include "sensor_point_report_window.h"
#include "solmere_test_paths.h"
#include "start_up.h"
#include "zone_cbdm.h"
#include "zone_modes.h"

namespace {

struct Output {
    int code = -1;
    QString out;
};

// The program without a display, in a private home folder.
Output obrant(const QStringList& arguments, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), arguments);
    Output r;
    if (!process.waitForFinished(60000)) return r;
    r.code = process.exitCode();
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    return r;
}

TEST(CommandLineDoc, QuotesTheProgramsOwnHelp) {
    const QMap<QString, QString> blocks = doc_blocks::read("docs/command-line.md", "help");
    EXPECT_EQ(blocks.keys(), (QStringList{"obrant -h", "obrant genzonedcm -h", "obrant viewzonecbdm -h",
                                          "obrant zonecbdm -h"}));
    QTemporaryDir home;
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        const QStringList arguments = it.key().split(' ').mid(1);
        const Output r = obrant(arguments, home.path());
        EXPECT_EQ(r.out, it.value()) << it.key().toStdString();
    }
}

// Each option of a zone mode has its row (or its sentence) in the mode's section.
TEST(CommandLineDoc, NamesEveryOptionOfTheZoneModes) {
    const QString doc = doc_blocks::text("docs/command-line.md");
    const auto section = [&doc](const QString& mode) {
        const qsizetype from = doc.indexOf(QStringLiteral("### ") + mode);
        const qsizetype to = doc.indexOf(QStringLiteral("\n#"), from + 1);
        return from < 0 ? QString() : doc.mid(from, to < 0 ? -1 : to - from);
    };
    const std::pair<QString, const std::vector<zone_modes::OptionSpec>*> modes[] = {
        {"genzonedcm", &zone_modes::genZoneDcmOptions()},
        {"zonecbdm", &zone_modes::zoneCbdmOptions()},
        {"viewzonecbdm", &zone_modes::viewZoneCbdmOptions()}};
    for (const auto& [mode, options] : modes) {
        const QString text = section(mode);
        ASSERT_FALSE(text.isEmpty()) << mode.toStdString();
        for (const zone_modes::OptionSpec& o : *options) {
            const QString name = QLatin1String(o.name);
            if (name == QLatin1String("-h") || name == QLatin1String("--help")) continue;
            EXPECT_TRUE(text.contains(QLatin1Char('`') + name + QLatin1Char('`')))
                << mode.toStdString() << " " << o.name;
        }
    }
}

// -import: the OBJ file and the converter's materials under the output's name.
TEST(FormatsDoc, ListsTheFilesOfAnImport) {
    const QMap<QString, QString> blocks = doc_blocks::read("docs/formats.md", "files");
    ASSERT_TRUE(blocks.contains("-import"));
    QTemporaryDir home, out;
    const Output r = obrant(
        {"-import", SOLMERE_TEST_DATA_DIR "/sketchup/house.skp", out.filePath("my model.obj")}, home.path());
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    QStringList written = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    EXPECT_EQ(written,
              doc_blocks::expand(blocks["-import"], {{"name", {"my model"}}, {"name_", {"my_model"}}}));
}

TEST(FormatsDoc, QuotesTheHeaderOfTheHourlyExport) {
    const QMap<QString, QString> blocks = doc_blocks::read("docs/formats.md", "csv header");
    ASSERT_TRUE(blocks.contains("spnt"));
    sensor_point_evaluation::AnnualIlluminance point;
    point.directSun = point.indirectSun = point.directSky = point.indirectSky = {1.0f, 2.0f};
    const QList<QByteArray> lines = render_output::hourlyComponentsCsv(point).split('\n');
    ASSERT_EQ(lines.size(), 4);  // the header, two hours, the last line end
    EXPECT_EQ(QString::fromUtf8(lines[0]) + '\n', blocks["spnt"]);
    EXPECT_EQ(lines[1], "1.0000,1.0000,1.0000,1.0000");
}

}  // namespace
