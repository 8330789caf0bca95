// The live link's runtime and socket class: loopback throughput of write_n / read_n, and
// allocations plus releases per second of the tracked allocator from one and from eight threads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "link_protocol.h"
#include "link_runtime.h"
#include "scene_link.h"
#include "vorn_socket.h"

namespace {

struct Started {
    Started() { vorn_runtime_init(); }
    ~Started() { vorn_runtime_exit(); }
};
const Started g_runtime;

// Listens on a free loopback port from first on; the port, or 0 (the benchmark is skipped).
int listen_from(vornSocket& server, int first, benchmark::State& state) {
    for (int candidate = first; candidate < first + 200; ++candidate)
        if (server.listen_to(candidate, true)) return candidate;
    state.SkipWithError("no free port");
    return 0;
}

void BM_SocketLoopback(benchmark::State& state) {
    const int chunk = static_cast<int>(state.range(0));
    vornSocket server;
    const int port = listen_from(server, 42000, state);
    if (port == 0) return;
    std::thread peer([&] {
        if (!server.accept_connection(false, 5000)) return;
        std::vector<unsigned char> buffer(chunk);
        while (server.read_n(buffer.data(), chunk) == chunk) {
        }
        server.close(false);
    });
    vornSocket client;
    if (!client.bind_to("127.0.0.1", port, 0, 2000)) {
        state.SkipWithError("no connection");
        peer.join();
        return;
    }
    std::vector<unsigned char> data(chunk, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(client.write_n(data.data(), chunk));
    client.close(false);
    peer.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * chunk);
}
BENCHMARK(BM_SocketLoopback)->Arg(4096)->Arg(1 << 20)->UseRealTime();

void BM_TrackedAllocation(benchmark::State& state) {
    for (auto _ : state) {
        void* p = vorn_malloc(64);
        benchmark::DoNotOptimize(p);
        vorn_free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackedAllocation)->Threads(1)->Threads(8)->UseRealTime();

// Named float-array parameters of 1 MiB through the scene link into a renderer stand-in that
// answers the hello and drains what arrives.
void BM_SceneLinkFloatArrays(benchmark::State& state) {
    vornSocket server;
    const int port = listen_from(server, 42200, state);
    if (port == 0) return;
    std::thread renderer([&] {
        if (!server.accept_connection(false, 5000)) return;
        unsigned char hello[64];
        if (server.read_n(hello, 64) != 64) return;
        unsigned char reply[64] = {34, 0, 0, 0, 24, 0, 0, 0};
        std::memcpy(reply + 8, vorn_link_protocol::kPeerIdentifier, 16);
        reply[24] = 1;
        server.write_n(reply, 64);
        std::vector<unsigned char> sink(1 << 20);
        while (server.read_n(sink.data(), 1 << 16) > 0) {
        }
        server.close(false);
    });
    vornScene_api_link link;
    if (!link.connect("127.0.0.1", port, 0)) {
        state.SkipWithError("no connection");
        renderer.join();
        return;
    }
    std::vector<float> values((1 << 20) / sizeof(float), 0.25f);
    const vornLinkArray array{values.data(), static_cast<int32_t>(values.size())};
    for (auto _ : state) link.parameter("samples", VORN_LINK_FLOAT | VORN_LINK_ARRAY, &array);
    link.disconnect();
    renderer.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneLinkFloatArrays)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
