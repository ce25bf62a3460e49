// The debug server under load and the bodies it builds.
//   BM_VariablesBody: GET /var's body for 10,000 variables (sorting included).
//   BM_DebugServerLoad: 64 keep-alive clients asking GET /var/NAME for as long
//     as the benchmark runs, the server polled once per 1/60 s frame as the
//     engine does; reports requests per second, the 99th-percentile latency
//     and the longest poll (the frame time the server costs).
#include "net/debug/debug_actor.h"
#include "net/http_response.h"
#include "net/server/server_socket.h"
#include "os/network.h"
#include "vars/velnora_variables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velnora {
namespace {

using CLOCK = std::chrono::steady_clock;

void BM_VariablesBody(benchmark::State& state)
{
    CVelnoraVariables variables(ENCODING_UTF8);
    // Each value holds a backslash and a newline, characters that a JSON string must escape.
    for (int i = 0; i < 10000; ++i)
        variables.setString("game.variable" + std::to_string(i), "value\\with\nline " + std::to_string(i));
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> entries;
        entries.reserve(variables.map().size());
        // Each pass copies all 10,000 name and value pairs out of the map into a vector, the form
        // variablesJson takes.
        for (const auto& [name, value] : variables.map())
            entries.emplace_back(name, value.getString());
        // Pairs sort by name first; the map's names are distinct, so the values never decide the
        // order.
        std::sort(entries.begin(), entries.end());
        benchmark::DoNotOptimize(CDebugActor::variablesJson(entries));
    }
}
BENCHMARK(BM_VariablesBody)->Unit(benchmark::kMillisecond);

class CTarget : public IDebugTarget {
public:
    std::vector<std::pair<std::string, std::string>> variables() override { return {}; }
    // Every name resolves to a value, so no request fails for want of a variable.
    std::optional<std::string> variable(const std::string& name) override { return "value of " + name; }
    std::vector<std::pair<std::string, int32_t>> trace() override { return {}; }
    std::string memoryLayer() override { return {}; }
    std::optional<std::string> readFile(const std::string&) override { return std::nullopt; }
    std::string runLua(const std::string&, const std::string&) override { return {}; }
    int64_t unixTime() override { return 946684800; }
};

// One blocking keep-alive client; each latency in microseconds.
void client(uint16_t port, const std::atomic<bool>& stop, std::vector<int64_t>& latencies, std::atomic<int>& failures)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    // TCP_NODELAY sends each small request at once instead of holding it back to join later bytes.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ++failures;
        close(fd);
        return;
    }
    const std::string request = "GET /var/score HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    char buffer[4096];
    while (!stop) {
        const auto start = CLOCK::now();
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
        // SIGPIPE; a short send also counts as a failure.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            ++failures;
            break;
        }
        CHttpResponse response;
        CHttpResponse::RESULT result = CHttpResponse::RESULT_MORE;
        // Reads until the parser has a whole response; a closed or failed read leaves RESULT_MORE
        // and is counted as a failure below.
        while (result == CHttpResponse::RESULT_MORE) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            result = response.feed(std::string_view(buffer, static_cast<size_t>(got)));
        }
        if (result != CHttpResponse::RESULT_COMPLETE || response.status() != 200) {
            ++failures;
            break;
        }
        // The latency runs from before the send to the complete response; each thread appends only
        // to its own vector, so no lock is needed.
        latencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(CLOCK::now() - start).count());
    }
    close(fd);
}

void BM_DebugServerLoad(benchmark::State& state)
{
    // The arguments are the client count and the seconds of load, 64 and 10 as registered.
    const int clients = static_cast<int>(state.range(0));
    const auto duration = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        os::CNetwork network;
        CTarget target;
        CServerSocket server(network, std::make_shared<CDebugActorFactory>(target, ""));
        // The clients connect to whatever port the server reports through port().
        if (server.start(0)) {
            state.SkipWithError("cannot listen");
            return;
        }
        std::atomic<bool> stop { false };
        std::atomic<int> failures { 0 };
        std::vector<std::vector<int64_t>> latencies(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back(client, server.port(), std::cref(stop), std::ref(latencies[static_cast<size_t>(i)]),
                                 std::ref(failures));
        const auto begin = CLOCK::now();
        int64_t longestPoll = 0;
        int64_t frames = 0;
        // frames at 60 per second, as the engine polls
        while (CLOCK::now() - begin < duration) {
            const auto frameStart = CLOCK::now();
            server.poll();
            longestPoll = std::max<int64_t>(
                longestPoll, std::chrono::duration_cast<std::chrono::microseconds>(CLOCK::now() - frameStart).count());
            ++frames;
            // The deadlines are absolute from begin, so a long poll shortens the next sleep
            // instead of delaying every later frame: frame 60 ends at begin plus 1,000,020 µs.
            std::this_thread::sleep_until(begin + frames * std::chrono::microseconds(16667));
        }
        stop = true;
        // the clients' last requests are answered so they can leave
        const auto end = CLOCK::now();
        // Each pass polls once, so pending requests get answers, then joins one client; the loop
        // ends when every thread has been joined.
        while (std::any_of(threads.begin(), threads.end(), [](std::thread& t) { return t.joinable(); })) {
            server.poll();
            for (std::thread& t : threads)
                if (t.joinable()) {
                    t.join();
                    break;
                }
        }
        std::vector<int64_t> all;
        for (const auto& list : latencies)
            all.insert(all.end(), list.begin(), list.end());
        std::sort(all.begin(), all.end());
        const double seconds = std::chrono::duration<double>(end - begin).count();
        state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
        // The rate if every client got one answer per 1/60 s frame: 3,840 for 64 clients.
        state.counters["bound_per_s"] = clients * 60.0;
        // Index size × 99 / 100 of the sorted latencies, so 10,000 samples give element 9,900;
        // microseconds become milliseconds.
        state.counters["p99_latency_ms"] = all.empty() ? 0.0 : all[all.size() * 99 / 100] / 1000.0;
        state.counters["longest_poll_ms"] = longestPoll / 1000.0;
        state.counters["failures"] = failures.load();
    }
}
// One iteration: a single 10-second run with 64 clients, reported in seconds.
BENCHMARK(BM_DebugServerLoad)->Args({ 64, 10 })->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace velnora
