// Small helpers of the network tests.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace nettest {

// The longest a test waits for a condition: a minute, as a loaded machine
// (or one running the sanitizers) may take many seconds for what an idle one
// does at once. Waits end as soon as their condition holds.
constexpr int kWaitMs = 60000;

// Runs `pump` until `done` holds or the deadline passes (the link's I/O thread
// works meanwhile); a deadline, not a timing decision.
inline bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& pump = {},
                      int timeoutMs = kWaitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pump)
            pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Starts a client on a loopback port (0: none) and pumps it until it is
// connected. The outcome lands in a flag its callback shares: a failed
// reconnection calls onConnect again long after this returned.
template <class Client>
bool connectTo(Client& client, int port)
{
    const auto up = std::make_shared<bool>(false);
    client.onConnect = [up](bool ok) { *up = ok; };
    return port > 0 && client.start("127.0.0.1", port) &&
           pumpUntil([up] { return *up; }, [&client] { client.update(); });
}

// A loopback port with no listener behind it.
int closedPort();

// A frame size that cannot fit into the sender's socket buffer and a stalled
// peer's window together, whatever the machine's TCP buffer limits are.
std::size_t stallingFrameSize();
// The peer's fixed receive window for stall tests (above one loopback segment,
// so that reading resumes at full speed).
inline const char* smallWindow() { return "262144"; }

// Little-endian building blocks for expected frames.
std::string le32(int v);
std::string le16(int v);
std::string bytesOf(const void* p, std::size_t n);
// A wide text as UTF-16LE units followed by one 0 unit (the JSON command payload).
std::string utf16z(const std::wstring& text);
// A client message body: id, payload length, payload.
std::string body(int id, const std::string& payload);

} // namespace nettest
