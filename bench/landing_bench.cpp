// The third-party sign-in's loopback landing: how long the browser's landing
// takes to be answered while other connections sit idle on the listener
// (0 or 40 of them, opened just before).
#include "sdk/login/LoopbackLanding.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Opens plain loopback connections and times one request from connecting until the server closes
// the stream. Each round starts its own listener, and the idle connections and the cleanup are
// kept out of the timing. A failed connection is -1, which callers test before use.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void BM_LandingBesideIdleConnections(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sdk::LoopbackLanding landing;
        // Port 0 leaves the choice to the system, so the real port is read from landing.port()
        // after the start.
        if (!landing.start("http://127.0.0.1:0/", {"/land"}, {})) {
            state.SkipWithError("no loopback port");
            break;
        }
        std::vector<int> idle;
        for (int i = 0; i < state.range(0); ++i)
            idle.push_back(connectTo(landing.port()));
        state.ResumeTiming();
        const int fd = connectTo(landing.port());
        const std::string req = "GET /land?code=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
        // would end the process.
        if (fd >= 0 && ::send(fd, req.data(), req.size(), MSG_NOSIGNAL) > 0) {
            char buf[4096];
            // Reads until the server closes or an error occurs; the content is not needed.
            while (::recv(fd, buf, sizeof buf, 0) > 0) {
            }
        }
        state.PauseTiming();
        if (fd >= 0)
            ::close(fd);
        for (int f : idle)
            if (f >= 0)
                ::close(f);
        landing.stop();
        state.ResumeTiming();
    }
}
// Real time is used because waiting in recv uses almost no CPU time.
BENCHMARK(BM_LandingBesideIdleConnections)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
