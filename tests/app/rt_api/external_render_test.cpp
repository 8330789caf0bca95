// The external render process: argument list, waiting rule, paths with blanks and quotes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "rt_external_render.h"
#include "rt_request.h"
#include "scene_file_support.h"
#include "vorn/memory.h"
#include "vorn/threads.h"

namespace {

using namespace rt_files_test;

// A stand-in program that waits for "go" (when asked to) and then writes its arguments, one a line.
std::string stand_in(const TempDir& dir) {
    // The blank in the name is deliberate: the program path itself must survive being started, not
    // only its arguments.
    const std::string script = dir.file("render child.sh");
    // The script finds its marker files beside itself through $0, and gives up waiting for "go"
    // after 600 * 0.05 s = 30 s. It writes to args.tmp and renames it at the end, so once "args"
    // exists it is complete and can be read at once.
    write_all(script,
              "#!/bin/sh\n"
              "dir=\"$(dirname \"$0\")\"\n"
              "if [ ! -e \"$dir/no-wait-for-go\" ]; then\n"
              "  i=0; while [ ! -e \"$dir/go\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
              "fi\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/args.tmp\"\n"
              "mv \"$dir/args.tmp\" \"$dir/args\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

// Polls a limited number of times, so a child that never writes fails the test instead of hanging
// it. The last check decides the result, which also covers a file that appears during the final
// sleep.
bool wait_for(const std::string& path) {
    for (int i = 0; i < 1200 && !fs::exists(path); ++i) vorn_sleep(25);
    return fs::exists(path);
}

// The child cannot write "args" before "go" exists, so its absence right after the start shows
// that the call did not wait for the child to end.
TEST(RtExternalRender, WithoutWaitReturnsWhileTheChildRuns) {
    TempDir dir;
    const std::string program = stand_in(dir);
    // Quotes and blanks in the name must reach the child as one unchanged argument; a split name
    // would show up as extra lines in "args".
    const std::string scene = dir.file("job \"one\" scene.mzb");
    ASSERT_TRUE(rt_external::external_render_start(scene.c_str(), false, program));
    EXPECT_FALSE(fs::exists(dir.file("args")));  // still waiting for "go"
    write_all(dir.file("go"), "");
    ASSERT_TRUE(wait_for(dir.file("args")));
    EXPECT_EQ(read_all(dir.file("args")), "-render\n-remove\n" + scene + "\n");
}

TEST(RtExternalRender, WithWaitReturnsAfterTheChildEnded) {
    TempDir dir;
    const std::string program = stand_in(dir);
    // Must exist before the start: nobody could write "go" while the call is waiting, and the
    // child would idle for its full 30 s.
    write_all(dir.file("no-wait-for-go"), "");
    const std::string scene = dir.file("job scene.mzb");
    ASSERT_TRUE(rt_external::external_render_start(scene.c_str(), true, program));
    // Checked without polling, since the child must already have ended when the call returns.
    // Waiting also adds -nowait to the argument list.
    ASSERT_TRUE(fs::exists(dir.file("args")));
    EXPECT_EQ(read_all(dir.file("args")), "-render\n-remove\n-nowait\n" + scene + "\n");
}

// A null scene path together with a missing program must give false as well, not a crash.
TEST(RtExternalRender, MissingProgramIsAFalseResult) {
    TempDir dir;
    EXPECT_FALSE(rt_external::external_render_start("x.mzb", true, dir.file("no such program")));
    EXPECT_FALSE(rt_external::external_render_start(nullptr, true, dir.file("no such program")));
}

}  // namespace

namespace {

using namespace rt_files_test;

// The path is stored as a bare pointer, so the callers hand over heap copies and not the buffer of
// a local string.
rt_request* request(rt_thread_state& state, int32_t kind, char* path) {
    rt_request* r = state.new_request();
    r->kind = kind;
    r->payload.save.path = path;
    return r;
}

TEST(RtExternalRender, RenderThreadWritesTheJobSceneAndStartsTheProgram) {
    SmallScene s({"floor"}, {"above"});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    write_all(dir.file("no-wait-for-go"), "");
    rt_thread_state& st = s.state();
    st.external_program = stand_in(dir);
    const std::string scene = dir.file("job scene.mzb");
    // Set before posting, as a caller would have it while a job is pending; after the run the
    // session must no longer be busy.
    st.external_job.store(true);
    s.o.s().post_request(request(st, RT_render_image_external_process, vorn_string_dup(scene.c_str())));
    s.run();
    EXPECT_FALSE(s.o.session->is_busy());
    EXPECT_TRUE(st.paused.load());
    EXPECT_EQ(read_all(scene).substr(0, 23), "//---tarvell:mzl:020---");
    // The job is started without waiting, as the missing -nowait below shows, so the child's
    // output has to be polled for.
    ASSERT_TRUE(wait_for(dir.file("args")));
    EXPECT_EQ(read_all(dir.file("args")), "-render\n-remove\n" + scene + "\n");
    // The job scene opens again.
    SmallScene other({}, {});
    // This scene is set up with no objects, so a "floor" found after opening can only come from
    // the job file.
    ASSERT_TRUE(other.ready);
    EXPECT_EQ(other.o.session->scene_open(scene.c_str()), 0);
    EXPECT_NE(vorn_object_find(other.scene(), "floor"), nullptr);
}

// Queueing writes the scene file and an entry naming it, but does not pause rendering as the
// external process does. The whole queue file is compared, so a second entry would fail the test.
TEST(RtExternalRender, RenderQueueGetsOneEntryPerJob) {
    SmallScene s({"floor"}, {"above"});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    rt_thread_state& st = s.state();
    st.render_queue_folder = dir.path.string();
    const std::string scene = dir.file("queued.mzb");
    s.o.s().post_request(request(st, RT_render_queue_add, vorn_string_dup(scene.c_str())));
    s.run();
    EXPECT_FALSE(st.paused.load());
    EXPECT_TRUE(fs::exists(scene));
    EXPECT_EQ(read_all(dir.file("q.ext")), "name: " + scene + "\n");
}

TEST(RtExternalRender, ObjExportRunsOnTheRenderThread) {
    SmallScene s({"floor"}, {"above"});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    const std::string path = dir.file("export.obj");
    s.state().external_job.store(true);
    s.o.s().post_request(request(s.state(), RT_export_obj, strdup(path.c_str())));
    s.run();
    EXPECT_FALSE(s.o.session->is_busy());
    EXPECT_NE(read_all(path).find("usemtl grey\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.file("export.mtl")));
}

}  // namespace
