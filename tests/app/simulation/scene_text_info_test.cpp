// End to end: with the scene-text copy on (what the program's "-x" option switches on), a still
// rendering of the example house writes its scene text, and the core library's scene-file
// information reads that file as a scene of the version its header line names.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "NMzbInfo.h"
#include "engine_test_support.h"
#include "project_file.h"
#include "render_output.h"
#include "render_session.h"
#include "render_task.h"
#include "solmere_test_paths.h"

namespace {

using engine_test::PluginFolder;

TEST(SceneTextCopy, StillRenderingOfTheExampleHouseReadsAsASceneFile) {
    engine_test::ensure_application();
    PluginFolder folder(PluginFolder::delivered_plugins_present() ? PluginFolder::Kind::delivered
                                                                  : PluginFolder::Kind::stand_in_sky_appm);
    ASSERT_TRUE(folder.valid());
    scene document;
    QString error;
    ASSERT_TRUE(
        project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document, &error))
        << error.toStdString();
    document.render.width = 16;
    document.render.height = 12;
    document.render.quality = 0.0f;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    render::set_scene_text_copy(true);
    auto emitter = std::make_shared<RenderJobOutputEmitter>();
    bool completed = false;
    QObject::connect(emitter.get(), &RenderJobOutputProvider::completedFrame,
                     [&completed](int) { completed = true; });
    {
        RenderTaskImage task(dir.filePath(QStringLiteral("house")), &document, emitter);
        task.run();
    }
    render::set_scene_text_copy(false);
    EXPECT_TRUE(completed);

    const QString path = dir.filePath(QStringLiteral("house.mzl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray firstLine = file.readLine().trimmed();
    EXPECT_EQ(firstLine, "//---tarvell:mzl:20---");
    file.close();

    // The header-line table is tested by prefix in its order: "20" is matched by the entry "2".
    const NMzbInfo info(path);
    EXPECT_TRUE(info.valid());
    EXPECT_EQ(info.version(), 2);
    EXPECT_EQ(info.productVersion(), 2);
    EXPECT_EQ(info.path(), path);
}

}  // namespace
