// scripts/check_format on a small tree of its own with the source tree's .clang-format (scripts/test
// runs it on the source tree): files as clang-format writes them pass; a file that differs fails
// and is named; --fix formats it, after which the tree passes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "script_run.h"
#include "solmere_test_paths.h"

namespace {

using Result = script_test::ScriptRun;

Result check_format(const QStringList& arguments) {
    return script_test::run_script(QStringLiteral(SOLMERE_SOURCE_DIR "/scripts/check_format"), arguments);
}

void write(const QString& path, const char* text) {
    script_test::write_file(path, text);
}

TEST(CheckFormat, NamesTheFilesThatDifferAndFixesThem) {
    if (QStandardPaths::findExecutable(QStringLiteral("clang-format")).isEmpty())
        GTEST_SKIP() << "clang-format is not installed";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/.clang-format"), root.filePath(".clang-format")));
    write(root.filePath("src/good.cpp"), "int answer() {\n    return 42;\n}\n");
    write(root.filePath("tests/good_test.h"), "#pragma once\n\nint answer();\n");
    // Outside src, tests and bench nothing is read.
    write(root.filePath("build/generated.cpp"), "int   x ;\n");

    Result r = check_format({root.path()});
    EXPECT_EQ(r.exit_code, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("2 files as .clang-format writes them")) << r.output.toStdString();

    write(root.filePath("bench/bad_bench.cpp"), "int  answer( ) { return 42 ; }\n");
    write(root.filePath("src/deep/bad.h"), "#include <vector>\n#include <map>\n");
    r = check_format({root.path()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.output.contains("2 of 4 files differ")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("bench/bad_bench.cpp")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("src/deep/bad.h")) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains("good")) << r.output.toStdString();

    r = check_format({"--fix", root.path()});
    EXPECT_EQ(r.exit_code, 0) << r.output.toStdString();
    r = check_format({root.path()});
    EXPECT_EQ(r.exit_code, 0) << r.output.toStdString();
    QFile fixed(root.filePath("src/deep/bad.h"));
    ASSERT_TRUE(fixed.open(QIODevice::ReadOnly));
    EXPECT_EQ(fixed.readAll(), QByteArray("#include <map>\n#include <vector>\n"));
}

}  // namespace
