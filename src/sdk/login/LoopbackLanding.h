// The landing of a browser sign-in on this machine: while a third-party
// sign-in page is open the client listens on the loopback address of the
// configured landing URL ("http://127.0.0.1:PORT/", port 0: any free one).
// A GET of one of the landing paths is answered with a short page that sends
// the player back to the game; its full address goes to the main thread and
// the listener closes. Other requests get 404 and it keeps listening. Only
// loopback http landing URLs are served. Requests are read with a size and a
// time limit; nothing of them is logged (they carry grant codes).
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
    static constexpr std::size_t kMaxConnections = 16;

    using OnLanding = std::function<void(const std::string& url)>;

    LoopbackLanding() = default;
    ~LoopbackLanding();
    LoopbackLanding(const LoopbackLanding&) = delete;
    LoopbackLanding& operator=(const LoopbackLanding&) = delete;

    // Listens on the base URL's loopback host and port for the paths; false
    // when the URL is not a loopback http one or the port cannot be had.
    bool start(const std::string& baseUrl, std::vector<std::string> paths, OnLanding onLanding);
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
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> listening_{false};
    std::atomic<bool> landed_{false};
    std::thread thread_;
};

} // namespace sdk
