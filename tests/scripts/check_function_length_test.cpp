// scripts/check_function_length on small trees of its own (scripts/test runs it on the source tree):
// short functions pass; a new function over the limit fails, named by file and line, as does a
// listed one that grew past its count; a listed one that shrank passes with a note. Functions in
// anonymous namespaces and overloads keep their list entries however the file around them changes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "script_run.h"
#include "solmere_test_paths.h"

namespace {

// A function of `lines` lines from its head to its closing brace.
QString function(const QString& head, int lines) {
    QString text = head + QStringLiteral(" {\n");
    for (int i = 0; i < lines - 2; ++i) text += QStringLiteral("    ++x;\n");
    return text + QStringLiteral("}\n");
}

using CheckRun = script_test::ScriptRun;

CheckRun check(const std::vector<std::pair<QString, QString>>& files, const QString& list) {
    QTemporaryDir root;
    EXPECT_TRUE(root.isValid());
    const QDir dir(root.path());
    auto write = [&](const QString& relative, const QString& text) {
        script_test::write_file(dir.filePath(relative), text.toUtf8());
    };
    write(QStringLiteral("scripts/long_functions.txt"), list);
    for (const auto& [path, text] : files) write(path, text);
    return script_test::run_script(
        QStringLiteral("python3"),
        {QStringLiteral(SOLMERE_SOURCE_DIR "/scripts/check_function_length"), root.path()});
}

const QString kShort = function(QStringLiteral("int short_one(int x)"), 20);

TEST(CheckFunctionLength, NewLongFunctionsFailAndListedOnesOnlyShrink) {
    struct Case {
        const char* what;
        QString file;  // src/a.cpp
        QString list;
        int exit_code;
        std::vector<const char*> expected;
    };
    const QString anonymous = QStringLiteral("namespace {\nint pad;\n") +
                              function(QStringLiteral("int helper(int x)"), 160) + QStringLiteral("}\n");
    const std::vector<Case> cases = {
        {"short functions", kShort, {}, 0, {"0 fault(s)"}},
        {"a new function over the limit",
         kShort + function(QStringLiteral("int long_one(int x)"), 151),
         {},
         1,
         {"src/a.cpp:21: long_one has 151 lines, more than 150: split it"}},
        {"a method over the limit, in its file's .cu",
         function(QStringLiteral("int box::area(int x)"), 200),
         {},
         1,
         {"src/a.cpp:1: box::area has 200 lines"}},
        {"a listed function within its count",
         function(QStringLiteral("int long_one(int x)"), 170),
         QStringLiteral("# a comment\n170 src/a.cpp long_one\n"),
         0,
         {"0 fault(s)"}},
        {"a listed function grown past its count",
         function(QStringLiteral("int long_one(int x)"), 171),
         QStringLiteral("170 src/a.cpp long_one\n"),
         1,
         {"src/a.cpp:1: long_one has 171 lines, more than the 170"}},
        {"a listed function that shrank",
         function(QStringLiteral("int long_one(int x)"), 100),
         QStringLiteral("170 src/a.cpp long_one\n"),
         0,
         {"note: src/a.cpp:1: long_one is down to 100 lines", "or remove it"}},
        {"a listed function in an anonymous namespace, the file above it changed",
         QStringLiteral("// a new first line\n") + anonymous,
         QStringLiteral("160 src/a.cpp (anonymous)::helper\n"),
         0,
         {"0 fault(s)"}},
        {"the second of two overloads grown",
         function(QStringLiteral("int twice(int x)"), 160) +
             function(QStringLiteral("int twice(float x)"), 162),
         QStringLiteral("160 src/a.cpp twice\n160 src/a.cpp twice 2\n"),
         1,
         {"twice has 162 lines, more than the 160"}},
        {"a listed function that is gone",
         kShort,
         QStringLiteral("170 src/a.cpp long_one\n"),
         0,
         {"note: scripts/long_functions.txt lists long_one in src/a.cpp, which is not found"}},
        {"a malformed list line",
         kShort,
         QStringLiteral("long_one src/a.cpp\n"),
         1,
         {"long_functions.txt:1: expected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QString::fromLatin1(c.what).contains(QStringLiteral(".cu"))
                                 ? QStringLiteral("src/a.cu")
                                 : QStringLiteral("src/a.cpp");
        const CheckRun run = check({{path, c.file}}, c.list);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output.toStdString();
        for (const char* line : c.expected) {
            QString wanted = QString::fromLatin1(line);
            if (path.endsWith(QStringLiteral(".cu")))
                wanted.replace(QStringLiteral("a.cpp"), QStringLiteral("a.cu"));
            EXPECT_TRUE(run.output.contains(wanted)) << line << "\n" << run.output.toStdString();
        }
    }
}

}  // namespace
