// The live link and the renderer core in one process: each keeps its own runtime although
// they share many function names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "solmere_test_paths.h"
#include "vorn/memory.h"
#include "vorn_socket.h"
#include "vorn_test_support.h"

namespace {

// The socket class of the loaded library, reached through its exported members.
struct LinkSockets {
    void* library = nullptr;
    void (*construct)(void*) = nullptr;
    void (*destruct)(void*) = nullptr;
    bool (*bind_to)(void*, const char*, int, int, int) = nullptr;
    bool (*listen_to)(void*, int, bool) = nullptr;
    bool (*accept)(void*, bool, int) = nullptr;
    int (*read_n)(const void*, void*, int) = nullptr;
    int (*write_n)(const void*, const unsigned char*, int) = nullptr;
    void (*close)(void*, bool) = nullptr;

    template <typename F>
    void find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(library, name));
        EXPECT_NE(f, nullptr) << name;
    }
    explicit LinkSockets(const std::string& path) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        find(construct, "_ZN10vornSocketC1Ev");
        find(destruct, "_ZN10vornSocketD1Ev");
        find(bind_to, "_ZN10vornSocket7bind_toEPKciii");
        find(listen_to, "_ZN10vornSocket9listen_toEib");
        find(accept, "_ZN10vornSocket17accept_connectionEbi");
        find(read_n, "_ZNK10vornSocket6read_nEPvi");
        find(write_n, "_ZNK10vornSocket7write_nEPKhi");
        find(close, "_ZN10vornSocket5closeEb");
    }
};

// One socket object of the library in storage of the test.
struct LinkSocket {
    LinkSockets& api;
    alignas(vornSocket) unsigned char storage[sizeof(vornSocket)];
    explicit LinkSocket(LinkSockets& a) : api(a) { api.construct(storage); }
    ~LinkSocket() { api.destruct(storage); }
};

TEST(TwoRuntimes, TheLiveLinkKeepsItsOwnRuntimeBesideTheCore) {
    vorn_test::Session session;
    ASSERT_TRUE(session.loaded);
    vorn_test::MessageCapture messages;
    vorn_memory_debug(true);
    const long core_blocks = vorn_memory_live_blocks();

    LinkSockets api(std::string(SOLMERE_BIN_DIR) + "/vornvantorlive_pelk_64.so");
    ASSERT_NE(api.library, nullptr) << dlerror();
    // The names both define: the core's are reachable, the live link's are not.
    for (const char* name : {"_Z11vorn_mallocm", "_Z9vorn_freePv"}) {
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
        EXPECT_EQ(dlsym(api.library, name), nullptr) << "the library defines no " << name;
    }
    for (const char* name : {"_Z13vorn_lock_newv", "_Z17vorn_runtime_initv", "_Z19vorn_report_warningPKcz"})
        EXPECT_EQ(dlsym(api.library, name), nullptr) << name;

    {
        LinkSocket server(api), client(api), refused(api);
        int port = 0;
        for (int candidate = 41000; candidate < 41100 && port == 0; ++candidate)
            if (api.listen_to(server.storage, candidate, true)) port = candidate;
        ASSERT_NE(port, 0);
        std::vector<unsigned char> out(1 << 20), back(1 << 20);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i ^ (i >> 8));
        std::thread peer([&] {
            ASSERT_TRUE(api.accept(server.storage, false, 5000));
            std::vector<unsigned char> got(out.size());
            EXPECT_EQ(api.read_n(server.storage, got.data(), static_cast<int>(got.size())), 1 << 20);
            EXPECT_EQ(api.write_n(server.storage, got.data(), static_cast<int>(got.size())), 1 << 20);
            api.close(server.storage, false);
        });
        ASSERT_TRUE(api.bind_to(client.storage, "127.0.0.1", port, 0, 2000));
        EXPECT_EQ(api.write_n(client.storage, out.data(), 1 << 20), 1 << 20);
        EXPECT_EQ(api.read_n(client.storage, back.data(), 1 << 20), 1 << 20);
        peer.join();
        EXPECT_EQ(back, out);
        api.close(client.storage, false);
        // A failure the live link reports through its own reporter, not the core's messages.
        EXPECT_FALSE(api.bind_to(refused.storage, "127.0.0.1", port, 0, 0));
    }
    EXPECT_TRUE(messages.messages().empty()) << messages.messages().front().second;
    EXPECT_EQ(vorn_memory_live_blocks(), core_blocks) << "the live link took no core memory";
    vorn_memory_debug(false);
    dlclose(api.library);
}

}  // namespace
