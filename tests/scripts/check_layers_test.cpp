// scripts/check_layers on small trees of its own (scripts/test runs it on the source tree): a clean
// tree passes; an upward include, a circle between two units of one rank and an upward link fail,
// each named by file and line.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "solmere_test_paths.h"

namespace {

// Three ranks; "edit/tools" is a unit of its own at the rank of "edit".
const char* const kTable =
    "# rank folder libraries\n"
    "0 model  low_lib\n"
    "1 edit   mid_lib\n"
    "1 edit/tools\n"
    "2 shell  top_lib\n";

using Files = std::vector<std::pair<QString, QString>>;  // src/app-relative path, text

// Files every case starts from: the shell uses the edit modes, which use the model; "util.h"
// exists twice and each includer gets its own folder's.
const Files kClean = {
    {"model/house.h", "#pragma once\n#include \"util.h\"\n"},
    {"model/util.h", "#pragma once\n"},
    {"model/geometry/polygon.h", "#pragma once\n#include \"../house.h\"\n"},
    {"edit/floor_plan.cpp", "#include \"model/house.h\"\n#include \"polygon.h\"\n#include <QString>\n"},
    {"edit/tools/tool.h", "#pragma once\n#include \"model/util.h\"\n"},
    {"edit/mode.cpp", "#include \"tool.h\"\n"},
    {"shell/util.h", "#pragma once\n"},
    {"shell/main.cpp", "#include \"util.h\"\n#include \"floor_plan.cpp\"\n#include \"vorn/types.h\"\n"},
    {"model/CMakeLists.txt", "add_library(low_lib STATIC house.h)\n"},
    {"edit/CMakeLists.txt",
     "add_library(mid_lib STATIC floor_plan.cpp)\n"
     "target_link_libraries(mid_lib\n  PUBLIC low_lib Qt6::Core)\n"},
    {"shell/CMakeLists.txt",
     "add_library(top_lib STATIC main.cpp)\ntarget_link_libraries(top_lib PUBLIC mid_lib)\n"},
};

struct CheckRun {
    int exit_code = -1;
    QString output;
};

CheckRun check(const Files& changes) {
    QTemporaryDir root;
    EXPECT_TRUE(root.isValid());
    const QDir dir(root.path());
    auto write = [&](const QString& relative, const QString& text) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text.toUtf8());
    };
    write(QStringLiteral("scripts/layers.txt"), QString::fromLatin1(kTable));
    for (const auto& [path, text] : kClean) write(QStringLiteral("src/app/") + path, text);
    for (const auto& [path, text] : changes) write(QStringLiteral("src/app/") + path, text);

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("python3"),
                  {QStringLiteral(SOLMERE_SOURCE_DIR "/scripts/check_layers"), root.path()});
    CheckRun run;
    if (!process.waitForFinished(60000)) return run;
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

struct Case {
    const char* what;
    Files changes;
    int exit_code;
    std::vector<const char*> expected;  // lines of the output, each a substring
};

TEST(CheckLayers, NamesEachFaultByFileAndLine) {
    const std::vector<Case> cases = {
        {"clean tree", {}, 0, {"every include and link goes down"}},
        {"upward include",
         {{"model/house.cpp", "#include \"house.h\"\n#include \"shell/util.h\"\n"}},
         1,
         {"src/app/model/house.cpp:2: model (rank 0) includes shell (rank 2): shell/util.h"}},
        {"upward include of a bare name found among the files",
         {{"edit/tools/tool.h", "#pragma once\n\n#include \"main.cpp\"\n"}},
         1,
         {"src/app/edit/tools/tool.h:3: edit/tools (rank 1) includes shell (rank 2): main.cpp"}},
        {"circle between two units of one rank",
         {{"edit/tools/tool.h", "#pragma once\n#include \"mode.h\"\n"}, {"edit/mode.h", "#pragma once\n"}},
         1,
         {"circle between units: edit -> edit/tools -> edit", "  edit -> edit/tools: src/app/edit/mode.cpp:1",
          "  edit/tools -> edit: src/app/edit/tools/tool.h:2"}},
        {"upward link",
         {{"model/CMakeLists.txt",
           "# the model\nadd_library(low_lib STATIC house.h)\n\n"
           "target_link_libraries(low_lib PUBLIC Qt6::Core\n  top_lib)\n"}},
         1,
         {"src/app/model/CMakeLists.txt:4: low_lib (model, rank 0) links top_lib (shell, rank 2)"}},
        {"file outside the table",
         {{"tools/probe.cpp", "\n"}},
         1,
         {"src/app/tools/probe.cpp: lies in no folder"}},
    };
    for (const Case& c : cases) {
        const CheckRun run = check(c.changes);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << "\n" << run.output.toStdString();
        for (const char* line : c.expected)
            EXPECT_TRUE(run.output.contains(QString::fromUtf8(line))) << c.what << ": " << line << "\n"
                                                                      << run.output.toStdString();
    }
}

}  // namespace
