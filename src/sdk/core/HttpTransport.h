// The SDK's HTTP transfers: libcurl on a worker thread, each reply handed to
// the main thread through the SDK's dispatch. Only HTTPS with certificate and
// host-name checks goes out, and plain HTTP to loopback test peers; no
// redirects are followed. Addresses may carry secrets: never log them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sdk {

struct HttpRequest {
    bool post = false;
    std::string url;
    std::string body;        // POST only
    std::string contentType; // POST only
    long timeoutMs = 5000;
};

// Error codes in the system's URL error numbering.
enum HttpError : int {
    kHttpUnknown = -1,
    kHttpTimedOut = -1001,
    kHttpBadUrl = -1000,
    kHttpCannotFindHost = -1003,
    kHttpCannotConnect = -1004,
    kHttpBadStatus = -1011,
    kHttpTooLarge = -1103,
    kHttpNotConnected = -1009,
    kHttpSecure = -1202,
};

struct HttpReply {
    bool ok = false;
    int errorCode = 0; // an HttpError when not ok
    std::string errorText;
    long status = 0;
    std::string body;
};

class I_HttpTransport {
public:
    // `done` runs once, on the main thread.
    virtual void send(HttpRequest request, std::function<void(HttpReply)> done) = 0;
    virtual ~I_HttpTransport() = default;
};

// https://..., or http:// to 127.0.0.1, [::1] or localhost.
bool httpUrlAllowed(const std::string& url);

class CurlTransport : public I_HttpTransport {
public:
    static constexpr std::size_t kBodyLimit = 1 << 20;
    CurlTransport();
    ~CurlTransport() override;
    void send(HttpRequest request, std::function<void(HttpReply)> done) override;
    // The transfer itself, on the calling thread.
    static HttpReply perform(const HttpRequest& request);

private:
    void run();
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<HttpRequest, std::function<void(HttpReply)>>> queue_;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace sdk
