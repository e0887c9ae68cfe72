// The landing of a browser sign-in on this machine: while a third-party
// sign-in page is open the client listens on the loopback address of the
// configured landing URL ("http://127.0.0.1:PORT/", port 0: any free one).
// A GET of one of the landing paths that the caller's check takes (the
// sign-in's own state) is answered with a short page that sends the player
// back to the game; its full address goes to the main thread and the
// listener closes. A landing the check refuses gets an error page, other
// requests 404, and it keeps listening. Any process on the machine can
// connect: connections are served side by side, one that sends nothing
// within kIdleMs is closed, a request must be whole within kReadTimeoutMs,
// and when kMaxConnections are open the oldest makes room for a new one.
// Only loopback http landing URLs are served. Nothing of the requests is
// logged (they carry grant codes).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sdk {

// The parts of an address that decide what it points to.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case, without brackets
    int port = 0;       // the scheme's when not written
    std::string path;   // before "?" and "#"; "/" when empty
    bool valid = false;
};
UrlParts parseUrlParts(const std::string& url);
// Whether `url` is `base` with the path `path` (scheme, host, port and whole
// path compared; the base's own path joined in front).
bool isLandingUrl(const std::string& url, const std::string& base, const std::string& path);

class LoopbackLanding {
public:
    static constexpr std::size_t kRequestLimit = 16 * 1024;
    static constexpr int kReadTimeoutMs = 5000;
    static constexpr int kIdleMs = 500;
    static constexpr std::size_t kMaxConnections = 64;

    using OnLanding = std::function<void(const std::string& url)>;
    // Whether a landing address is the one awaited; called on the listener's
    // thread, so it may only read what it holds itself.
    using Accept = std::function<bool(const std::string& url)>;

    LoopbackLanding() = default;
    ~LoopbackLanding();
    LoopbackLanding(const LoopbackLanding&) = delete;
    LoopbackLanding& operator=(const LoopbackLanding&) = delete;

    // Listens on the base URL's loopback host and port for the paths; false
    // when the URL is not a loopback http one or the port cannot be had.
    // Without `accept` every landing is taken.
    bool start(const std::string& baseUrl, std::vector<std::string> paths, OnLanding onLanding,
               Accept accept = {});
    void stop();
    bool listening() const { return listening_; }
    // The landing URL with the port in use ("http://HOST:PORT" and its path).
    std::string base() const { return origin_ + basePath_; }
    int port() const { return port_; }

private:
    void run();
    void serve(int fd, const std::string& request);

    std::string origin_, basePath_;
    std::vector<std::string> paths_;
    OnLanding onLanding_;
    Accept accept_;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> listening_{false};
    std::atomic<bool> landed_{false};
    std::thread thread_;
};

} // namespace sdk
