// scripts/check_layers on small trees of its own (scripts/test runs it on the source tree and on
// the build): a clean tree passes; an upward include (quoted or in angle brackets, in a .cu file
// too), a circle between two units of one rank and an upward link (also through a plug-in's LIBS,
// a ${VAR}, the top CMakeLists.txt or cmake/) fail, and so do an include, a link or an include
// folder into a higher tier of src/ or a tier beside, and an unlisted load by file name, each named
// by file and line; so does a circle of files within a unit (a file and its header counting as
// one), unless the table lists exactly that circle, and a source the build compiles with an
// include folder that holds a higher unit or tier, or a link the build makes upward or aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "script_run.h"
#include "solmere_test_paths.h"

namespace {

// Three tiers, the plug-ins beside the program; three ranks of the program's folders, "edit/tools"
// a unit of its own at the rank of "edit".
const char* const kTable =
    "tier 0 platform   the core\n"
    "tier 1 libs\n"
    "tier 2 app\n"
    "tier 2 plugins\n"
    "# rank folder libraries\n"
    "0 model  low_lib\n"
    "1 edit   mid_lib\n"
    "1 edit/tools\n"
    "2 shell  top_lib\n";

// src-relative path (root-relative when it starts with "/"; a file under "/build/" makes the check
// read that build folder), text ("@ROOT@" stands for the tree's folder).
using Files = std::vector<std::pair<QString, QString>>;

// Files every case starts from: the shell uses the edit modes, which use the model; "util.h"
// exists twice and each includer gets its own folder's. The program and the plug-in use the
// library, which uses the core.
const Files kClean = {
    {"app/model/house.h", "#pragma once\n#include \"util.h\"\n"},
    {"app/model/util.h", "#pragma once\n"},
    {"app/model/geometry/polygon.h", "#pragma once\n#include \"../house.h\"\n"},
    {"app/edit/floor_plan.cpp", "#include \"model/house.h\"\n#include \"polygon.h\"\n#include <QString>\n"},
    {"app/edit/tools/tool.h", "#pragma once\n#include \"model/util.h\"\n"},
    {"app/edit/mode.cpp", "#include \"tool.h\"\n"},
    {"app/shell/util.h", "#pragma once\n"},
    {"app/shell/main.cpp",
     "#include \"util.h\"\n#include \"floor_plan.cpp\"\n#include \"vorn/types.h\"\n#include \"sky.h\"\n"},
    {"app/model/CMakeLists.txt",
     "add_library(low_lib STATIC house.h)\ntarget_link_libraries(low_lib sky_lib)\n"},
    {"app/edit/CMakeLists.txt",
     "add_library(mid_lib STATIC floor_plan.cpp)\n"
     "target_link_libraries(mid_lib\n  PUBLIC low_lib Qt6::Core)\n"},
    {"app/shell/CMakeLists.txt",
     "add_library(top_lib STATIC main.cpp)\ntarget_link_libraries(top_lib PUBLIC mid_lib)\n"},
    {"platform/core/include/vorn/types.h", "#pragma once\n"},
    {"platform/core/CMakeLists.txt", "add_library(core_lib SHARED types.cpp)\n"},
    {"libs/weather/sky.h", "#pragma once\n#include \"vorn/types.h\"\n"},
    {"libs/weather/CMakeLists.txt",
     "add_library(sky_lib STATIC sky.h)\ntarget_link_libraries(sky_lib PUBLIC core_lib)\n"},
    {"plugins/sun/sun.cpp", "#include \"weather/sky.h\"\n#include \"util.h\"\n"},
    {"plugins/sun/util.h", "#pragma once\n"},
    {"plugins/sun/CMakeLists.txt",
     "solmere_add_plugin(sun_plugin SOURCES sun.cpp)\n"
     "target_link_libraries(sun_plugin PRIVATE \"$<LINK_LIBRARY:WHOLE_ARCHIVE,sky_lib>\")\n"},
};

using CheckRun = script_test::ScriptRun;

// listed: further lines of the table (the circles of files still to take apart).
CheckRun check(const Files& changes, const char* listed) {
    QTemporaryDir root;
    EXPECT_TRUE(root.isValid());
    const QDir dir(root.path());
    auto write = [&](const QString& relative, const QString& text) {
        script_test::write_file(dir.filePath(relative), text.toUtf8());
    };
    write(QStringLiteral("scripts/layers.txt"), QString::fromLatin1(kTable) + QString::fromLatin1(listed));
    bool build = false;
    auto place = [&](const QString& path) {
        if (path.startsWith(QStringLiteral("/build/"))) build = true;
        return path.startsWith(QLatin1Char('/')) ? path.mid(1) : QStringLiteral("src/") + path;
    };
    for (const auto& [path, text] : kClean) write(place(path), text);
    for (const auto& [path, text] : changes)
        write(place(path), QString(text).replace(QStringLiteral("@ROOT@"), root.path()));

    QStringList arguments = {QStringLiteral(SOLMERE_SOURCE_DIR "/scripts/check_layers"), root.path()};
    if (build) arguments << dir.filePath(QStringLiteral("build"));
    return script_test::run_script(QStringLiteral("python3"), arguments);
}

struct Case {
    const char* what;
    Files changes;
    int exit_code;
    std::vector<const char*> expected;  // lines of the output, each a substring
    const char* listed = "";
    std::vector<const char*> absent = {};  // substrings the output must not hold
};

TEST(CheckLayers, NamesEachFaultByFileAndLine) {
    const std::vector<Case> cases = {
        {"clean tree", {}, 0, {"every include and link goes down"}},
        {"upward include",
         {{"app/model/house.cpp", "#include \"house.h\"\n#include \"shell/util.h\"\n"}},
         1,
         {"src/app/model/house.cpp:2: model (rank 0) includes shell (rank 2): shell/util.h"}},
        {"upward include of a bare name found among the files",
         {{"app/edit/tools/tool.h", "#pragma once\n\n#include \"main.cpp\"\n"}},
         1,
         {"src/app/edit/tools/tool.h:3: edit/tools (rank 1) includes shell (rank 2): main.cpp"}},
        {"circle between two units of one rank",
         {{"app/edit/tools/tool.h", "#pragma once\n#include \"mode.h\"\n"},
          {"app/edit/mode.h", "#pragma once\n"}},
         1,
         {"circle between units: edit -> edit/tools -> edit", "  edit -> edit/tools: src/app/edit/mode.cpp:1",
          "  edit/tools -> edit: src/app/edit/tools/tool.h:2"}},
        {"circle of files within a unit",
         {{"app/model/house.cpp", "#include \"house.h\"\n#include \"geometry/polygon.h\"\n"}},
         1,
         {"circle of files in model: model/geometry/polygon -> model/house -> model/geometry/polygon",
          "  model/geometry/polygon -> model/house: src/app/model/geometry/polygon.h:2",
          "  model/house -> model/geometry/polygon: src/app/model/house.cpp:2"}},
        {"listed circle of files",
         {{"app/model/house.cpp", "#include \"house.h\"\n#include \"geometry/polygon.h\"\n"}},
         0,
         {"1 listed circle(s) of files still to take apart"},
         "circle model/house model/geometry/polygon.h\n"},
        {"listed circle of files that grew",
         {{"app/model/house.cpp", "#include \"house.h\"\n#include \"geometry/polygon.h\"\n"},
          {"app/model/util.h", "#pragma once\n#include \"geometry/polygon.h\"\n"}},
         1,
         {"circle of files in model: model/geometry/polygon -> model/house -> model/geometry/polygon",
          "scripts/layers.txt:10: the listed circle of model/geometry/polygon, model/house is no longer one"},
         "circle model/house model/geometry/polygon\n"},
        {"listed circle of files that went",
         {},
         1,
         {"scripts/layers.txt:10: the listed circle of model/geometry/polygon, model/house is no longer one"},
         "circle model/house model/geometry/polygon\n"},
        {"upward link",
         {{"app/model/CMakeLists.txt",
           "# the model\nadd_library(low_lib STATIC house.h)\n\n"
           "target_link_libraries(low_lib PUBLIC Qt6::Core\n  top_lib)\n"}},
         1,
         {"src/app/model/CMakeLists.txt:4: low_lib (model, rank 0) links top_lib (shell, rank 2)"}},
        {"file outside the table",
         {{"app/tools/probe.cpp", "\n"}},
         1,
         {"src/app/tools/probe.cpp: lies in no folder"}},
        {"include into a higher tier",
         {{"libs/weather/sky.cpp", "#include \"sky.h\"\n#include \"model/house.h\"\n"}},
         1,
         {"src/libs/weather/sky.cpp:2: libs (tier 1) includes app (tier 2): model/house.h"}},
        {"include into a tier beside",
         {{"plugins/sun/sun.cpp", "#include \"util.h\"\n#include \"shell/util.h\"\n"}},
         1,
         {"src/plugins/sun/sun.cpp:2: plugins (tier 2) includes app (tier 2, beside it): shell/util.h"}},
        {"link into a higher tier",
         {{"platform/core/CMakeLists.txt",
           "add_library(core_lib SHARED types.cpp)\n\ntarget_link_libraries(core_lib PRIVATE sky_lib)\n"}},
         1,
         {"src/platform/core/CMakeLists.txt:3: core_lib (platform, tier 0) links sky_lib (libs, tier 1)"}},
        {"link into a tier beside",
         {{"plugins/sun/CMakeLists.txt",
           "solmere_add_plugin(sun_plugin SOURCES sun.cpp)\n"
           "target_link_libraries(sun_plugin PRIVATE \"$<LINK_LIBRARY:WHOLE_ARCHIVE,low_lib>\")\n"}},
         1,
         {"src/plugins/sun/CMakeLists.txt:2: sun_plugin (plugins, tier 2) links low_lib (app, tier 2, beside "
          "it)"}},
        {"folder in no tier", {{"extras/probe.cpp", "\n"}}, 1, {"src/extras: lies in no tier"}},
        {"upward include in angle brackets",
         {{"app/model/house.cpp", "#include \"house.h\"\n#include <shell/util.h>\n"}},
         1,
         {"src/app/model/house.cpp:2: model (rank 0) includes shell (rank 2): shell/util.h"}},
        {"include of a CUDA file into a tier beside",
         {{"plugins/sun/kernel.cu", "\n#include \"shell/util.h\"\n"}},
         1,
         {"src/plugins/sun/kernel.cu:2: plugins (tier 2) includes app (tier 2, beside it): shell/util.h"}},
        {"link through a plug-in's LIBS",
         {{"plugins/sun/CMakeLists.txt",
           "solmere_add_plugin(sun_plugin SOURCES sun.cpp\n  LIBS sky_lib low_lib)\n"}},
         1,
         {"src/plugins/sun/CMakeLists.txt:1: sun_plugin (plugins, tier 2) links low_lib (app, tier 2, beside "
          "it)"}},
        {"link through a variable",
         {{"libs/weather/CMakeLists.txt",
           "set(sky_deps core_lib low_lib)\nadd_library(sky_lib STATIC sky.h)\n"
           "target_link_libraries(sky_lib PUBLIC ${sky_deps})\n"}},
         1,
         {"src/libs/weather/CMakeLists.txt:3: sky_lib (libs, tier 1) links low_lib (app, tier 2) through "
          "${sky_deps}"}},
        {"link in the top CMakeLists.txt",
         {{"/CMakeLists.txt", "project(p)\ntarget_link_libraries(core_lib PRIVATE sky_lib)\n"}},
         1,
         {"CMakeLists.txt:2: core_lib (platform, tier 0) links sky_lib (libs, tier 1)"}},
        {"link in cmake/",
         {{"/cmake/Helpers.cmake",
           "function(f)\nendfunction()\ntarget_link_libraries(low_lib PRIVATE top_lib)\n"}},
         1,
         {"cmake/Helpers.cmake:3: low_lib (model, rank 0) links top_lib (shell, rank 2)"}},
        {"include folder of a higher tier",
         {{"libs/weather/CMakeLists.txt",
           "add_library(sky_lib STATIC sky.h)\n"
           "target_include_directories(sky_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/../../app/model)\n"}},
         1,
         {"src/libs/weather/CMakeLists.txt:2: sky_lib (libs, tier 1) takes include folder src/app/model "
          "(app, "
          "tier 2): ${CMAKE_CURRENT_SOURCE_DIR}/../../app/model"}},
        {"include folder holding a higher unit",
         {{"app/model/CMakeLists.txt",
           "add_library(low_lib STATIC house.h)\ntarget_include_directories(low_lib PUBLIC "
           "${CMAKE_CURRENT_SOURCE_DIR}/..)\n"}},
         1,
         {"src/app/model/CMakeLists.txt:2: low_lib (model, rank 0) takes include folder src/app, which holds "
          "shell "
          "(rank 2): ${CMAKE_CURRENT_SOURCE_DIR}/.."}},
        {"listed include export",
         {{"app/model/CMakeLists.txt",
           "add_library(low_lib STATIC house.h)\ntarget_include_directories(low_lib PUBLIC "
           "${CMAKE_CURRENT_SOURCE_DIR}/..)\n"}},
         0,
         {"1 listed include export(s) still to take apart"},
         "export low_lib app\n"},
        {"listed include export that went",
         {},
         1,
         {"scripts/layers.txt:10: the listed export of src/app by low_lib is no longer made"},
         "export low_lib app\n"},
        {"load by file name",
         {{"libs/weather/sky.cpp", "// loads \"sun_plugin.so\"\nconst char* kSun = \"sun_plugin.so\";\n"}},
         1,
         {"src/libs/weather/sky.cpp:2: libs (tier 1) names sun_plugin.so, a file of plugins (tier 2) loaded "
          "by its "
          "name: list it in scripts/layers.txt with its reason"},
         "",
         {"sky.cpp:1:"}},
        {"load by a library's name without its ending",
         {{"libs/weather/sky.cpp",
           "#include <QLibrary>\nQLibrary sun(\"sun_plugin\");\nconst char* kName = \"sun_plugin\";\n"}},
         1,
         {"src/libs/weather/sky.cpp:2: libs (tier 1) names sun_plugin.so, a file of plugins (tier 2) loaded "
          "by its "
          "name"},
         "",
         {"sky.cpp:1:", "sky.cpp:3:"}},
        {"listed load by file name",
         {{"libs/weather/sky.cpp", "const char* kSun = \"sun_plugin.so\";\n"}},
         0,
         {"1 listed load(s) by file name"},
         "load libs/weather/sky.cpp sun_plugin.so  the sky asks the sun's plug-in when it is there\n"},
        {"listed load without its reason",
         {{"libs/weather/sky.cpp", "const char* kSun = \"sun_plugin.so\";\n"}},
         1,
         {"scripts/layers.txt:10: the listed load of sun_plugin.so by src/libs/weather/sky.cpp gives no "
          "reason"},
         "load libs/weather/sky.cpp sun_plugin.so\n"},
        {"listed load that went",
         {},
         1,
         {"scripts/layers.txt:10: the listed load of sun_plugin.so by src/libs/weather/sky.cpp is no longer "
          "made"},
         "load libs/weather/sky.cpp sun_plugin.so  the sky asks the sun's plug-in\n"},
        {"build with its include folders going down",
         {{"/build/compile_commands.json",
           "[{\"directory\": \"@ROOT@/build\", \"file\": \"@ROOT@/src/app/model/house.cpp\",\n"
           "  \"command\": \"c++ -I@ROOT@/src/app/model -isystem @ROOT@/src/platform/core/include -c "
           "house.cpp\"},\n"
           " {\"directory\": \"@ROOT@/build\", \"file\": \"../src/plugins/sun/sun.cpp\",\n"
           "  \"arguments\": [\"c++\", \"-I\", \"@ROOT@/src/libs\", \"-I/usr/include\", \"-c\", "
           "\"sun.cpp\"]}]\n"}},
         0,
         {"2 sources of src/ compiled with include folders of their rank or lower"}},
        {"build compiling a unit with a folder holding a higher one",
         {{"/build/compile_commands.json",
           "[{\"directory\": \"@ROOT@/build\", \"file\": \"@ROOT@/src/app/model/house.cpp\",\n"
           "  \"command\": \"c++ -I@ROOT@/src/app/model/.. -c house.cpp\"},\n"
           " {\"directory\": \"@ROOT@/build\", \"file\": \"@ROOT@/src/app/model/util.cpp\",\n"
           "  \"command\": \"c++ -I@ROOT@/src/app -c util.cpp\"}]\n"}},
         1,
         {"src/app/model/house.cpp: model (rank 0) is compiled with include folder src/app, which holds "
          "shell "
          "(rank 2) (and 1 more of its sources)"}},
        {"build compiling a tier with a folder of a higher one",
         {{"/build/compile_commands.json",
           "[{\"directory\": \"@ROOT@/build\", \"file\": \"@ROOT@/src/libs/weather/sky.cpp\",\n"
           "  \"arguments\": [\"c++\", \"-I@ROOT@/src/plugins/sun\", \"-c\", \"sky.cpp\"]}]\n"}},
         1,
         {"src/libs/weather/sky.cpp: libs (tier 1) is compiled with include folder src/plugins/sun (plugins, "
          "tier 2)"}},
        {"test compiling a source of src/ with its own folders",
         {{"/build/compile_commands.json",
           "[{\"directory\": \"@ROOT@/build\", \"file\": \"@ROOT@/src/app/model/house.cpp\",\n"
           "  \"output\": \"tests/app/model/house.cpp.o\", \"command\": \"c++ -I@ROOT@/src/app -c "
           "house.cpp\"}]\n"}},
         0,
         {"0 sources of src/ compiled"}},
        {"build linking a higher unit or a tier beside",
         {{"/build/compile_commands.json", "[]\n"},
          {"/build/build.ninja",
           "build lib/libtop_lib.a: CXX_STATIC_LIBRARY_LINKER__top_lib_RelWithDebInfo a.o\n"
           "build lib/liblow_lib.a: CXX_STATIC_LIBRARY_LINKER__low_lib_RelWithDebInfo b.o || "
           "lib/libtop_lib.a\n"
           "build bin/sun_plugin.so: CXX_MODULE_LIBRARY_LINKER__sun_plugin_RelWithDebInfo c.o | "
           "lib/libsky_lib.a\n"
           "  LINK_LIBRARIES = lib/libsky_lib.a  lib/liblow_lib.a\n"
           "build lib/libsky_lib.a: CXX_STATIC_LIBRARY_LINKER__sky_lib_RelWithDebInfo d.o\n"
           "build lib/libmade_lib.a: CXX_STATIC_LIBRARY_LINKER__made_lib_RelWithDebInfo "
           "src/libs/weather/CMakeFiles/made_lib.dir/made.cpp.o || lib/liblow_lib.a\n"}},
         1,
         {"build/build.ninja:2: low_lib (model, rank 0) links top_lib (shell, rank 2) as built",
          "build/build.ninja:6: made_lib (libs, tier 1) links low_lib (app, tier 2) as built",
          "build/build.ninja:3: sun_plugin (plugins, tier 2) links low_lib (app, tier 2, beside it) as "
          "built"}},
        {"build without compile_commands.json",
         {{"/build/CMakeCache.txt", "\n"}},
         2,
         {"compile_commands.json is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS on"}},
    };
    for (const Case& c : cases) {
        const CheckRun run = check(c.changes, c.listed);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << "\n" << run.output.toStdString();
        for (const char* text : c.absent)
            EXPECT_FALSE(run.output.contains(QString::fromUtf8(text))) << c.what << ": " << text << "\n"
                                                                       << run.output.toStdString();
        for (const char* line : c.expected)
            EXPECT_TRUE(run.output.contains(QString::fromUtf8(line))) << c.what << ": " << line << "\n"
                                                                      << run.output.toStdString();
    }
}

}  // namespace
