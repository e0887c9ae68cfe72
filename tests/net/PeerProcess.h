// Runs the protocol test peer (tests/peer/peer.py) as a child process on a free
// loopback port: commands go to its standard input, its JSON events come back
// from its standard output.
#pragma once

#include "net/NetTestUtil.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testpeer {

class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& extraArgs = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // The ports of the central and the announcement server (0 when not asked for).
    int centralPort() const { return listening_.value("central", 0); }
    int webPort() const { return listening_.value("web", 0); }
    // The publisher's web API (with --publisher).
    int publisherPort() const { return listening_.value("publisher", 0); }
    // The game's middleware (with --publisher --middleware).
    int middlewarePort() const { return listening_.value("middleware", 0); }

    void command(const std::string& line);
    // The command, taken: true once the peer has run it (its answer to a
    // "ping" sent after it has come). A test takes a command this way before
    // the client's step it shapes. The events before the answer stay for
    // later waits.
    bool take(const std::string& line, int timeoutMs = nettest::kWaitMs, const std::function<void()>& idle = {});

    // The next event (after the last one returned) that matches, reading the
    // peer's output until the deadline. `idle` runs between reads: tests pump
    // the client's main-thread delivery there.
    std::optional<nlohmann::json> waitFor(const std::function<bool(const nlohmann::json&)>& match,
                                          int timeoutMs = nettest::kWaitMs,
                                          const std::function<void()>& idle = {});
    std::optional<nlohmann::json> waitEvent(const std::string& ev, int timeoutMs = nettest::kWaitMs,
                                            const std::function<void()>& idle = {});
    // Every frame event from the cursor on, up to and including the first one
    // that matches (the client sends a marker frame last: frames keep their order).
    std::vector<nlohmann::json> framesUntil(const std::function<bool(const nlohmann::json&)>& last,
                                            int timeoutMs = nettest::kWaitMs,
                                            const std::function<void()>& idle = {});

    // Reads what the peer has written so far, without waiting; the events
    // stay for later waits. A test that runs long between waits calls it: the
    // peer stops once its output pipe is full.
    void drain()
    {
        while (readSome(0)) {
        }
    }

private:
    bool readSome(int waitMs);

    int pid_ = -1;
    int in_ = -1;  // the peer's standard input
    int out_ = -1; // the peer's standard output
    int port_ = 0;
    nlohmann::json listening_ = nlohmann::json::object();
    std::string partial_;
    std::vector<nlohmann::json> events_;
    std::size_t cursor_ = 0;
    int pings_ = 0; // tags of take()'s pings
};

// Body bytes as lowercase hex, the peer's notation.
std::string hex(const void* data, std::size_t len);
std::string hex(const std::string& bytes);

} // namespace testpeer
