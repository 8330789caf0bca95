// The tree's one writer on regular files, private device nodes, pipes and symbolic links.

#include "atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "small_disk.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A private folder with sub-folders, removed whole at the end.
class Folder {
public:
    Folder() {
        std::string pattern = fs::temp_directory_path().string() + "/atomic-write-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

mode_t type_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A device node of our own (a copy of the null device, or one no driver answers); false where the
// process may not make one.
bool make_device(const std::string& path, mode_t type, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), type | 0600, makedev(major, minor)) == 0;
}

#define NEED_DEVICE(made) \
    if (!(made)) GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno)

// Everything a write would do, in one call, with the message it reported.
struct Save {
    bool ok = false;
    std::string message;
};

Save save(const std::string& target, const std::string& bytes, std::chrono::milliseconds wait = 2s) {
    atomic_write::file f;
    Save s;
    f.set_report([&s](const std::string& m) { s.message += m; });
    f.set_pipe_wait(wait);
    s.ok = f.create(target) && f.append(bytes) && f.commit();
    return s;
}

// Whatever the FIFO's writer sends, read on a thread of its own.
class PipeReader {
public:
    explicit PipeReader(const std::string& pipe)
        : thread_([this, pipe] {
              std::ifstream in(pipe, std::ios::binary);
              received_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
          }) {}
    std::string received() {
        thread_.join();
        return received_;
    }

private:
    std::string received_;
    std::thread thread_;
};

TEST(AtomicWrite, ReplacesAFileWholeKeepsItsModeAndLeavesNothingBeside) {
    Folder dir;
    const std::string target = dir.file("a.vuo");
    ASSERT_TRUE(small_disk::put(target, "old and longer than the new one"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const Save s = save(target, "new");
    EXPECT_TRUE(s.ok) << s.message;
    EXPECT_EQ(small_disk::bytes_of(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"a.vuo"});

    // A new file takes what the umask gives.
    const mode_t mask = ::umask(027);
    EXPECT_TRUE(save(dir.file("b.vuo"), "b").ok);
    ::umask(mask);
    EXPECT_EQ(mode_of(dir.file("b.vuo")), 0640u);
}

// Devices and pipes are written in place: a file renamed onto them would replace the node (as
// root, `-o /dev/null` would replace the machine's null device).
TEST(AtomicWrite, ADeviceIsWrittenInPlaceAndStaysADevice) {
    Folder dir;
    const std::string null = dir.file("null");
    NEED_DEVICE(make_device(null, S_IFCHR, 1, 3));
    const std::string big(3 << 20, 'z');
    const Save s = save(null, big);
    EXPECT_TRUE(s.ok) << s.message;
    EXPECT_EQ(type_of(null), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"null"});
    // Positioned writes go to a device as they are asked.
    atomic_write::file f;
    ASSERT_TRUE(f.create(null));
    EXPECT_TRUE(f.write_at(4096, "abc", 3));
    EXPECT_TRUE(f.commit());
}

TEST(AtomicWrite, APipeWithAReaderGetsTheBytesInOrderAndStaysAPipe) {
    Folder dir;
    const std::string pipe = dir.file("sink");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    PipeReader reader(pipe);
    const std::string big(1 << 20, 'p');
    atomic_write::file f;
    ASSERT_TRUE(f.create(pipe)) << f.message();
    EXPECT_TRUE(f.sequential());
    EXPECT_TRUE(f.append("abc", 3));
    EXPECT_TRUE(f.write_at(3, "def", 3));
    EXPECT_TRUE(f.append(big)) << f.message();
    EXPECT_FALSE(f.write_at(0, "x", 1)) << "a pipe cannot go back";
    EXPECT_NE(f.message().find("a pipe takes its bytes only in their order"), std::string::npos);
    f.discard();
    const std::string received = reader.received();
    EXPECT_EQ(received.size(), 6 + big.size());
    EXPECT_TRUE(received == "abcdef" + big);
    EXPECT_EQ(type_of(pipe), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"sink"});
}

// A pipe nobody reads fails after the wait instead of keeping the save waiting for ever; so does a
// reader that stops reading, and one that closes the pipe does not end the writing process.
TEST(AtomicWrite, APipeWithoutAWorkingReaderFailsWithAMessage) {
    Folder dir;
    const std::string pipe = dir.file("sink");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string big(1 << 20, 'p');

    Save s = save(pipe, "x", 200ms);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Failed to open '" + pipe + "' for writing: no reader opened the pipe within 0.2 s");

    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the reader closes" : "the reader stops reading");
        std::atomic<bool> done{false};
        std::thread reader([&] {
            const int fd = ::open(pipe.c_str(), O_RDONLY);
            if (closes) {
                char c;
                while (::read(fd, &c, 1) != 1) {
                }
                ::close(fd);
                return;
            }
            while (!done) std::this_thread::sleep_for(5ms);
            ::close(fd);
        });
        // A reader that closes is noticed at once; the wait only has to outlast a busy machine.
        s = save(pipe, big, closes ? 30s : 200ms);
        done = true;
        reader.join();
        EXPECT_FALSE(s.ok);
        const char* says = closes ? "(writing): the reader of the pipe closed it"
                                  : "(writing): the reader of the pipe took nothing for 0.2 s";
        EXPECT_EQ(s.message, "Failed writing '" + pipe + "' " + says);
    }
    EXPECT_EQ(type_of(pipe), static_cast<mode_t>(S_IFIFO));
}

// A link to a regular file writes that file, in its own folder, and stays a link; a link to
// anything else is refused and what it names stays as it was.
TEST(AtomicWrite, ALinkWritesTheFileItNamesAndOnlyThat) {
    Folder dir;
    ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0700), 0);
    const std::string real = dir.file("elsewhere/real.vuo");
    ASSERT_TRUE(small_disk::put(real, "old"));
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("elsewhere/real.vuo", dir.file("link.vuo").c_str()), 0);
    ASSERT_EQ(::symlink("link.vuo", dir.file("link2.vuo").c_str()), 0);
    for (const char* name : {"link.vuo", "link2.vuo"}) {
        const Save s = save(dir.file(name), name);
        EXPECT_TRUE(s.ok) << s.message;
        EXPECT_EQ(small_disk::bytes_of(real), name);
        EXPECT_EQ(type_of(dir.file(name)), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(mode_of(real), 0600u);
    }
    EXPECT_EQ(small_disk::entries(dir.file("elsewhere")), std::vector<std::string>{"real.vuo"});

    const std::string pipe = dir.file("elsewhere/pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Refused {
        std::string target, says;
    };
    std::vector<Refused> refused = {
        {"elsewhere/pipe", "it is a symbolic link to a pipe, not to a regular file"},
        {"elsewhere", "it is a symbolic link to a folder, not to a regular file"},
        {"elsewhere/none", "it is a symbolic link to nothing (No such file or directory)"},
    };
    // Nodes of our own: a copy of the null device and a disk no driver answers.
    if (make_device(dir.file("elsewhere/null"), S_IFCHR, 1, 3))
        refused.push_back(
            {"elsewhere/null", "it is a symbolic link to a character device, not to a regular file"});
    if (make_device(dir.file("elsewhere/disk"), S_IFBLK, 240, 0))
        refused.push_back(
            {"elsewhere/disk", "it is a symbolic link to a block device, not to a regular file"});
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.target);
        const std::string link = dir.file("to-" + fs::path(r.target).filename().string());
        ASSERT_EQ(::symlink(r.target.c_str(), link.c_str()), 0);
        const std::vector<std::string> before = small_disk::entries(dir.file("elsewhere"));
        const Save s = save(link, "picture");
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.message, "Failed to open '" + link + "' for writing: " + r.says);
        EXPECT_EQ(type_of(link), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(small_disk::entries(dir.file("elsewhere")), before);
    }
    EXPECT_EQ(type_of(pipe), static_cast<mode_t>(S_IFIFO));
}

TEST(AtomicWrite, FoldersAndSocketsAreRefused) {
    Folder dir;
    const Save s = save(dir.path(), "x");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Failed to open '" + dir.path() + "' for writing: it is a folder");
    EXPECT_FALSE(save(dir.file("no/such/folder/x"), "x").ok);
    EXPECT_TRUE(small_disk::entries(dir.path()).empty());

    const std::string socket_path = dir.file("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const Save s2 = save(socket_path, "x");
    ::close(sock);
    EXPECT_FALSE(s2.ok);
    EXPECT_EQ(s2.message, "Failed to open '" + socket_path + "' for writing: it is a socket");
    EXPECT_EQ(type_of(socket_path), static_cast<mode_t>(S_IFSOCK));
}

// Files replaced together are all finished before the first is committed: one that fails leaves
// every older one as it was.
TEST(AtomicWrite, AFileThatFailsToFinishLeavesItsPartnerUncommitted) {
    Folder dir;
    ASSERT_TRUE(small_disk::put(dir.file("a.mtl"), "old mtl"));
    ASSERT_TRUE(small_disk::put(dir.file("a.obj"), "old obj"));
    {
        atomic_write::file mtl, obj;
        ASSERT_TRUE(mtl.create(dir.file("a.mtl")) && mtl.append(std::string("new mtl")) && mtl.finish());
        ASSERT_TRUE(obj.create(dir.file("a.obj")));
        {
            small_disk::file_size_limit limit(4);
            ASSERT_TRUE(limit.active());
            obj.append(std::string("new obj"));
            EXPECT_FALSE(obj.finish());
        }
        EXPECT_EQ(obj.reason(), "File too large");
    }
    EXPECT_EQ(small_disk::bytes_of(dir.file("a.mtl")), "old mtl");
    EXPECT_EQ(small_disk::bytes_of(dir.file("a.obj")), "old obj");
    EXPECT_EQ(small_disk::entries(dir.path()), (std::vector<std::string>{"a.mtl", "a.obj"}));
}

// A replaced file's owner, group and mode hold from the temporary's first moment (a private file's
// bytes are never readable by others on their way), and a file without write permission is
// refused, not replaced through its writable folder.
TEST(AtomicWrite, AReplacedFileKeepsOwnerGroupAndModeAndAReadOnlyOneIsRefused) {
    Folder dir;
    const std::string target = dir.file("p.vuo");
    ASSERT_TRUE(small_disk::put(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    {
        atomic_write::file f;
        ASSERT_TRUE(f.create(target));
        struct stat temporary {};
        ASSERT_EQ(::stat(f.temporary().c_str(), &temporary), 0);
        EXPECT_EQ(temporary.st_mode & 0777, 0600u);
        ASSERT_TRUE(f.append(std::string("new")) && f.commit()) << f.message();
    }
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    if (root) {
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
    }
    EXPECT_EQ(small_disk::bytes_of(target), "new");

    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const Save s = save(target, "newer");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Failed to open '" + target + "' for writing: it is read-only");
    EXPECT_EQ(small_disk::bytes_of(target), "new");
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"p.vuo"});
}

// Bytes given after finish would never be synced or checked: they fail the file, and the older
// file stays.
TEST(AtomicWrite, BytesAfterFinishFailTheFile) {
    Folder dir;
    const std::string target = dir.file("late.vuo");
    ASSERT_TRUE(small_disk::put(target, "old"));
    for (const bool positioned : {false, true}) {
        atomic_write::file f;
        ASSERT_TRUE(f.create(target) && f.append(std::string("abc")) && f.finish());
        EXPECT_FALSE(positioned ? f.write_at(3, "def", 3) : f.append(std::string("def")));
        EXPECT_EQ(f.reason(), "bytes came after the file was finished");
        EXPECT_FALSE(f.commit());
        EXPECT_EQ(small_disk::bytes_of(target), "old");
        EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"late.vuo"});
    }
}

// A name of NAME_MAX bytes is legal: its temporary's name is cut so that it stays legal too, and
// the stale temporaries of such a name are still found.
TEST(AtomicWrite, ALongestLegalNameIsWritten) {
    Folder dir;
    const std::string longest = dir.file(std::string(NAME_MAX - 4, 'n') + ".obj");
    const Save s = save(longest, "v 0 0 0\n");
    EXPECT_TRUE(s.ok) << s.message;
    EXPECT_EQ(small_disk::bytes_of(longest), "v 0 0 0\n");
    EXPECT_TRUE(save(longest, "again\n").ok);
    EXPECT_EQ(small_disk::entries(dir.path()).size(), 1u);
    // Characters of several bytes are not cut in their middle.
    std::string wide;
    while (wide.size() + 2 <= NAME_MAX) wide += "\xc3\xa9";
    EXPECT_TRUE(save(dir.file(wide), "w").ok);
    EXPECT_EQ(small_disk::entries(dir.path()).size(), 2u);

    const Save too_long = save(dir.file(std::string(NAME_MAX + 1, 'n')), "x");
    EXPECT_FALSE(too_long.ok);
    EXPECT_NE(too_long.message.find(std::strerror(ENAMETOOLONG)), std::string::npos) << too_long.message;
}

// The check before a long computation says what create() would say, and leaves nothing behind; a
// pipe is not opened by it (its reader would see the end of its stream).
// A file on a file system mounted read-only is refused with the system's reason, which tells
// that changing the file's permissions would not help; the file stays as it was.
TEST(AtomicWrite, AFileOnAReadOnlyFileSystemIsRefusedWithTheSystemsReason) {
    small_disk::tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    const std::string target = disk.path() + "/kept.vuo";
    ASSERT_TRUE(small_disk::put(target, "old"));
    const auto remount = [&](unsigned long read_only) {
        return ::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | read_only,
                       nullptr) == 0;
    };
    ASSERT_TRUE(remount(MS_RDONLY));
    const std::string reason = std::string("it is read-only (") + std::strerror(EROFS) + ")";
    const Save s = save(target, "new");
    EXPECT_EQ(atomic_write::file::check(target), reason);
    ASSERT_TRUE(remount(0));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Failed to open '" + target + "' for writing: " + reason);
    EXPECT_EQ(small_disk::bytes_of(target), "old");
    EXPECT_EQ(small_disk::entries(disk.path()), std::vector<std::string>{"kept.vuo"});
}

TEST(AtomicWrite, TheCheckFindsWhatTheWriteWouldRefuse) {
    Folder dir;
    EXPECT_EQ(atomic_write::file::check(dir.file("new.zdcm")), "");
    EXPECT_EQ(atomic_write::file::check(dir.path()), "it is a folder");
    EXPECT_EQ(atomic_write::file::check(dir.file("none/x.zdcm")), std::strerror(ENOENT));
    EXPECT_EQ(atomic_write::file::check(""), "not a file name");
    ASSERT_TRUE(small_disk::put(dir.file("kept.zdcm"), "old"));
    ASSERT_EQ(::chmod(dir.file("kept.zdcm").c_str(), 0444), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(atomic_write::file::check(dir.file("kept.zdcm")), "it is read-only");
    }
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    EXPECT_NE(atomic_write::file::check(dir.file("dangling")).find("a symbolic link to nothing"),
              std::string::npos);
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(atomic_write::file::check(pipe), "");
    EXPECT_EQ(small_disk::entries(dir.path()), (std::vector<std::string>{"dangling", "kept.zdcm", "pipe"}));
    EXPECT_EQ(small_disk::bytes_of(dir.file("kept.zdcm")), "old");
}

}  // namespace
