// The zone modes' option parser, the banner and help of genzonedcm, its argument errors, and
// genzonedcm through the program itself.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <string>
#include <vector>

#include "input_parser.h"
#include "project_file.h"
#include "scene.h"
#include "serialize.h"
#include "solmere_test_paths.h"
#include "zone_dcm_file.h"
#include "zone_modes.h"

namespace {

// argv as the program gets it: program name, mode name, then the tokens.
struct Arguments {
    explicit Arguments(std::vector<std::string> tokens) : storage(std::move(tokens)) {
        storage.insert(storage.begin(), {"obrant", "genzonedcm"});
        for (std::string& s : storage) pointers.push_back(s.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

QStringList warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) warnings.append(message);
}

struct ModeRun {
    bool ok;
    QStringList lines;
};

ModeRun genzonedcm(std::vector<std::string> tokens) {
    Arguments a(std::move(tokens));
    QString text;
    QTextStream out(&text);
    const bool ok = genZoneDcm(a.argc(), a.argv(), out);
    out.flush();
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return {ok, lines};
}

TEST(InputParser, TokensOptionsAndValues) {
    Arguments a({"-i", "-o", "out.zdcm", "-q"});
    const InputParser parser(a.argc(), a.argv(), true);
    EXPECT_EQ(parser.tokens(), (QStringList{"-i", "-o", "out.zdcm", "-q"}));
    EXPECT_EQ(InputParser(a.argc(), a.argv(), false).tokens().first(), QStringLiteral("obrant"));
    // An option standing as another option's value is still found.
    EXPECT_TRUE(parser.optionExists("-o"));
    EXPECT_EQ(parser.optionValue("-i"), QStringLiteral("-o"));
    EXPECT_EQ(parser.optionValue("-i", 1), QStringLiteral("out.zdcm"));
    EXPECT_FALSE(parser.optionExists("-O"));  // exact, case-sensitive

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString absent = parser.optionValue("-spc");
    const QString last = parser.optionValue("-q");
    qInstallMessageHandler(previous);
    EXPECT_TRUE(absent.isNull());
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(warnings,
              (QStringList{"Cannot get value for unset option -spc", "No value set for option -q"}));
}

TEST(GenZoneDcm, QualityFromTheCommandLine) {
    // A quality outside the scale is refused: beyond it the sample spacing shrinks towards zero and
    // a run never ends; text that is no number is no quality either.
    struct Case {
        std::vector<std::string> tokens;
        bool ok;
        float quality;
        bool defaultLine;
    };
    const std::vector<Case> cases = {
        {{"-q", "45"}, true, 4.5f, false},     {{"-q", "0"}, true, 0.0f, false},
        {{"-q", "100"}, true, 10.0f, false},   {{"-q", "1e1"}, true, 1.0f, false},
        {{"-i", "p"}, true, 3.0f, true},       {{"-q", "250"}, false, 0.0f, false},
        {{"-q", "-5"}, false, 0.0f, false},    {{"-q", "abc"}, false, 0.0f, false},
        {{"-q", "nan"}, false, 0.0f, false},   {{"-q", "inf"}, false, 0.0f, false},
        {{"-q", "-inf"}, false, 0.0f, false},  {{"-q", "1e38"}, false, 0.0f, false},
        {{"-q", "1e999"}, false, 0.0f, false}, {{"-i", "p", "-q"}, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        Arguments a(c.tokens);
        const InputParser parser(a.argc(), a.argv(), true);
        QString text;
        QTextStream out(&text);
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        float quality = -1.0f;
        EXPECT_EQ(zone_modes::qualityOption(parser, out, quality), c.ok) << c.tokens.back();
        qInstallMessageHandler(previous);
        out.flush();
        if (c.ok) {
            EXPECT_FLOAT_EQ(quality, c.quality) << c.tokens.back();
        }
        const QString expected =
            c.defaultLine ? QStringLiteral("No quality set with -q: Using default 30\n")
            : c.ok        ? QString()
                   : QStringLiteral("Error: Could not parse quality, a number in [0, 100]. See -q option.\n");
        EXPECT_EQ(text, expected) << c.tokens.back();
    }
}

TEST(GenZoneDcm, BannerHelpAndArgumentErrors) {
    const QStringList help = {"Skorbel Solmere - genzonedcm",
                              "Generates a DCM file for zones in a scene.",
                              "Options:",
                              "  -h, --help: Show help",
                              "  -spc: Use patch centers for direct sun, default false.",
                              "        An approximation: hours err by up to 100 %, years by tens of percent.",
                              "  -q: Quality [0, 100], default 30.",
                              "  -i: Obrant file path",
                              "  -o: Output file path"};
    for (const auto& tokens : std::vector<std::vector<std::string>>{{}, {"-h"}, {"-i", "x.vuo", "--help"}}) {
        const ModeRun run = genzonedcm(tokens);
        EXPECT_TRUE(run.ok);
        EXPECT_EQ(run.lines, help);
    }

    ModeRun run = genzonedcm({"-o", "x"});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.lines, (QStringList{"Skorbel Solmere - genzonedcm",
                                      "Error: No vuo scene provided. Please use -i option."}));
    run = genzonedcm({"-i", "x.vuo"});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.lines.last(),
              QStringLiteral("Error: No output file location provided. Please use -o option."));

    // A project that does not load is named with the reason (a cut file was once named alone).
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.vuo"), cut = dir.filePath("cut.vuo");
    QFile house(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo")), part(cut);
    ASSERT_TRUE(house.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
    part.write(house.read(500));
    part.close();
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {missing, "No such file or directory"},
        {cut, "truncated: block 1 (the model) claims 8314 bytes from byte 21, but the file ends at byte 500"},
    };
    for (const auto& c : cases) {
        run =
            genzonedcm({"-i", c.path.toStdString(), "-o", dir.filePath("o.zdcm").toStdString(), "-q", "50"});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.lines.last(),
                  "Error: Could not load vuo scene " + QDir::toNativeSeparators(c.path) + ": " + c.says);
        EXPECT_FALSE(QFile::exists(dir.filePath("o.zdcm")));
    }

    // The project as the output, by its name or through a link: refused before any work, the
    // project kept (it was replaced by the zone file).
    const QString project = dir.filePath("p.vuo");
    ASSERT_TRUE(QFile::copy(house.fileName(), project));
    ASSERT_TRUE(QFile::link(project, dir.filePath("link.vuo")));
    for (const QString& output : {project, dir.filePath("link.vuo"), dir.filePath("./p.vuo")}) {
        run = genzonedcm({"-i", project.toStdString(), "-o", output.toStdString(), "-q", "0"});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.lines.last(), "Error: Could not write zone dcm file " + output +
                                        ": it is the project file given with -i");
        EXPECT_EQ(QFileInfo(project).size(), house.size());
    }
}

// The program itself, started without a display: an imported model without zone materials gives
// a valid file with no zones; an output folder that does not exist is reported as a failure.
TEST(GenZoneDcm, TheProgramWritesAZoneFileWithoutADisplay) {
    QTemporaryDir dir;
    scene boxes;
    ASSERT_TRUE(boxes.imported.import_obj(SOLMERE_TEST_DATA_DIR "/obj/building.obj"));
    for (auto& material : boxes.imported.materials()) material.zone = 0;  // plain boxes, no zone layer
    boxes.imported_flag = 1;
    ASSERT_FALSE(boxes.imported.has_zone_materials());
    const QString project = dir.filePath("boxes.vuo");
    ASSERT_TRUE(project_file::write(project, &boxes));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    // The lines on the standard output; the error lines come on the standard error.
    QStringList errors;
    const auto run = [&](const QString& output, int& code) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {"genzonedcm", "-i", project, "-o", output});
        EXPECT_TRUE(program.waitForFinished(60000));
        code = program.exitCode();
        errors = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        return QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };

    const QString output = dir.filePath("out.zdcm");
    int code = -1;
    QStringList lines = run(output, code);
    EXPECT_EQ(code, 0) << lines.join('\n').toStdString();
    // The warning goes to the error output, the result to the standard output.
    EXPECT_EQ(errors, QStringList{"Warning: No zones in vuo scene."}) << errors.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "Done! Zone dcm file saved to " + output);
    serialize::registerSerializers();
    DcmZoneList zones(1);
    EXPECT_TRUE(readZoneDcmFile(output, zones));
    EXPECT_TRUE(zones.empty());

    const QString unwritable = dir.filePath("no/such/folder/out.zdcm");
    lines = run(unwritable, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(errors, QStringList{"Error: Could not write zone dcm file " + unwritable +
                                  ": No such file or directory"});
    EXPECT_EQ(lines.filter("Error:").size(), 0);

    // A device is written in place and stays a device (as root, -o /dev/null must not replace the
    // machine's null device: a copy of it stands in); a link writes the file it names; a link to a
    // device is refused with the reason.
    const QString null = dir.filePath("null");
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        lines = run(null, code);
        EXPECT_EQ(code, 0) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.last(), "Done! Zone dcm file saved to " + null);
        EXPECT_TRUE(QFileInfo(null).exists() && !QFileInfo(null).isFile()) << "the device was replaced";
        const QString to_null = dir.filePath("to-null.zdcm");
        ASSERT_TRUE(QFile::link(null, to_null));
        lines = run(to_null, code);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(errors,
                  QStringList{"Error: Could not write zone dcm file " + to_null +
                              ": it is a symbolic link to a character device, not to a regular file"});
        EXPECT_TRUE(QFileInfo(to_null).isSymLink());
    }
    const QString link = dir.filePath("link.zdcm");
    ASSERT_TRUE(QFile::link(output, link));
    ASSERT_TRUE(QFile::resize(output, 0));
    lines = run(link, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(readZoneDcmFile(output, zones));

    // An absurd quality ends the program at once with the option's message, before any work.
    for (const char* quality : {"inf", "1e38", "nan", "-1", "101", "x"}) {
        QProcess program;
        program.setProcessEnvironment(env);
        const QString refused = dir.filePath("refused.zdcm");
        program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"),
                      {"genzonedcm", "-i", project, "-o", refused, "-q", quality});
        ASSERT_TRUE(program.waitForFinished(60000)) << quality;
        EXPECT_EQ(program.exitCode(), 1) << quality;
        const QStringList err =
            QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(err, QStringList{"Error: Could not parse quality, a number in [0, 100]. See -q option."})
            << quality;
        EXPECT_FALSE(QFile::exists(refused));
    }
}

// A program folder that lacks one of the renderer's plug-ins every simulation loads: genzonedcm
// names the plug-in, writes no zone file and ends with 1 (without the surface materials it wrote
// coefficients of about a hundredth of the true ones and said "Done!").
TEST(GenZoneDcm, AMissingRendererPlugInFailsTheRun) {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    for (const char* missing : {"vornbsdf.so", "vornObrant_materials.so", "vornObrant_dovuvuda.so"}) {
        SCOPED_TRACE(missing);
        // The program's folder without the plug-in: a copy of the program (the renderer looks for
        // plug-ins beside the running file), links to everything else.
        const QString folder = dir.filePath(QStringLiteral("bin-") + missing);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir bin(QStringLiteral(SOLMERE_BIN_DIR));
        for (const QString& name : bin.entryList(QDir::Files)) {
            if (name == QLatin1String(missing)) continue;
            if (name == QLatin1String("obrant"))
                ASSERT_TRUE(QFile::copy(bin.filePath(name), folder + "/obrant"));
            else
                ASSERT_TRUE(QFile::link(bin.filePath(name), folder + '/' + name));
        }
        const QString output = dir.filePath("house.zdcm");
        QFile::remove(output);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(folder + "/obrant", {"genzonedcm", "-i", SOLMERE_SOURCE_DIR "/examples/house.vuo", "-o",
                                           output, "-q", "0"});
        ASSERT_TRUE(program.waitForFinished(120000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), 1) << out.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String(missing))) << errors.toStdString();
        EXPECT_FALSE(out.contains("Done!")) << out.toStdString();
        EXPECT_FALSE(QFile::exists(output));
        QDir(folder).removeRecursively();
    }
}

}  // namespace
