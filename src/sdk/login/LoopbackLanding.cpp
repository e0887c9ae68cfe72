/*
 * Runs a small HTTP server on the loopback interface that waits for a browser to arrive at one of
 * the expected paths, then reports the full address on the main thread. start() checks the base
 * address, binds the port and starts a thread; run() multiplexes the connections with poll(), and
 * serve() answers each request. The first accepted landing ends the thread's loop. stop() wakes
 * the thread through a pipe and joins it before it closes the descriptors, and both start() and
 * the destructor go through it.
 */
#include "sdk/login/LoopbackLanding.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/SdkLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cctype>
#include <cstring>

namespace sdk {

namespace {

std::string lower(std::string s)
{
    // The cast matters: tolower() is undefined for negative values, which a plain char can have
    // for bytes above 127.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimSlash(std::string p)
{
    // "/sdk//" becomes "/sdk" and "/" becomes empty, so a path starting with a slash can be
    // appended without doubling it.
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    return p;
}

void sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; otherwise SIGPIPE could end the whole process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// The landing's address can carry sign-in data, so the headers keep the page out of caches and its
// address out of referrers. Content-Length counts bytes, as size() does, not characters.
void answer(int fd, const char* status, const std::string& body)
{
    sendAll(fd, std::string("HTTP/1.1 ") + status +
                    "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                    "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
}

const char* const kBackToGame =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>授权完成</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<p>授权完成，请返回游戏。</p><p>Signed in: you can go back to the game now.</p>"
    "<script>window.close()</script></body></html>";

const char* const kNotThisSignIn =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>授权无效</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<p>这不是游戏正在等待的授权结果，请回到游戏重新登录。</p>"
    "<p>This is not the sign-in the game is waiting for: go back to the game and sign in there.</p>"
    "</body></html>";

} // namespace

UrlParts parseUrlParts(const std::string& url)
{
    UrlParts u;
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return u;
    u.scheme = lower(url.substr(0, colon));
    if (!std::all_of(u.scheme.begin(), u.scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return u;
    const std::size_t start = colon + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Whatever stands before the last '@' is user information, not the host, and must not take
    // part in the comparison of hosts.
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string portText;
    // An IPv6 host contains colons itself, so the port is looked for only behind the closing
    // bracket.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return u;
        u.host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return u;
            portText = rest.substr(1);
        }
    } else {
        const std::size_t c = authority.rfind(':');
        u.host = authority.substr(0, c);
        if (c != std::string::npos)
            portText = authority.substr(c + 1);
    }
    u.host = lower(u.host);
    if (u.host.empty())
        return u;
    if (!portText.empty()) {
        // Five digits at most keep stoi() within range; a value such as 70000 passes here and is
        // refused by the check against 65535.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](char c) {
                return c >= '0' && c <= '9';
            }))
            return u;
        u.port = std::stoi(portText);
        if (u.port > 65535)
            return u;
    } else {
        // Filling in the default lets an http address without a port equal the same one with
        // ":80". Other schemes get 0.
        u.port = u.scheme == "https" ? 443 : u.scheme == "http" ? 80 : 0;
    }
    // The path ends before the query or fragment; an address with none gets "/", so "no path" and
    // "/" compare equal.
    if (end != std::string::npos && url[end] == '/') {
        const std::size_t stop = url.find_first_of("?#", end);
        u.path = url.substr(end, stop == std::string::npos ? std::string::npos : stop - end);
    }
    if (u.path.empty())
        u.path = "/";
    u.valid = true;
    return u;
}

// Compares whole parts, not a text prefix: with base path "/sdk/" and path "/cb" only "/sdk/cb"
// matches, not "/sdk/cb2". The query is ignored, and the path is case-sensitive.
bool isLandingUrl(const std::string& url, const std::string& base, const std::string& path)
{
    const UrlParts u = parseUrlParts(url);
    const UrlParts b = parseUrlParts(base);
    return u.valid && b.valid && u.scheme == b.scheme && u.host == b.host && u.port == b.port &&
           u.path == trimSlash(b.path) + path;
}

LoopbackLanding::~LoopbackLanding() { stop(); }

bool LoopbackLanding::start(const std::string& baseUrl, std::vector<std::string> paths, OnLanding onLanding,
                            Accept accept)
{
    // Ends an earlier run first, so that no thread is still reading the members set below.
    stop();
    const UrlParts b = parseUrlParts(baseUrl);
    // parseUrlParts() has already taken the brackets off, so "[::1]" appears here as "::1".
    const bool v6 = b.host == "::1";
    if (!b.valid || b.scheme != "http" || (b.host != "127.0.0.1" && b.host != "localhost" && !v6)) {
        sdkLog("the landing address is no loopback http address");
        return false;
    }
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Lets the port be bound again soon after an earlier run, while old connections are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int bound = -1;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        a.sin6_port = htons(static_cast<std::uint16_t>(b.port));
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Bound to the loopback constant, also for "localhost": no name lookup is needed and other
        // machines cannot connect.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(b.port));
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The listener must not block, as run() accepts until nothing is waiting. The pipe comes last,
    // so on failure the socket is the only descriptor to close.
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        sdkLog("the landing port cannot be had");
        ::close(fd);
        return false;
    }
    // With port 0 in the base address the system picks a free one, so the real port is read back
    // and used in origin_.
    sockaddr_storage got{};
    socklen_t len = sizeof got;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&got), &len);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&got)->sin6_port : reinterpret_cast<sockaddr_in*>(&got)->sin_port);
    origin_ = "http://" + (v6 ? std::string("[::1]") : b.host) + ":" + std::to_string(port_);
    basePath_ = trimSlash(b.path);
    paths_ = std::move(paths);
    onLanding_ = std::move(onLanding);
    accept_ = std::move(accept);
    listenFd_ = fd;
    landed_ = false;
    listening_ = true;
    // Started last: the thread reads the members set above, so they must all be in place before it
    // exists.
    thread_ = std::thread([this] { run(); });
    return true;
}

void LoopbackLanding::stop()
{
    // A thread that ended by itself after a landing is still joinable and has to be joined too.
    // The accept callback runs on that thread, so it must not call stop(): a thread cannot join
    // itself.
    if (thread_.joinable()) {
        const char x = 1;
        if (::write(wake_[1], &x, 1) < 0) {
        }
        thread_.join();
    }
    // Closed only after the join, when nothing polls them any more. Setting them to -1 makes a
    // second stop() harmless, and skips a listener that run() has already closed.
    for (int* fd : {&listenFd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    listening_ = false;
}

void LoopbackLanding::run()
{
    // Several connections at once: a browser may open one ahead of time and
    // send nothing on it, and any process here may open many, which must not
    // hold up the one that carries the landing.
    using Clock = std::chrono::steady_clock;
    struct Conn {
        int fd;
        std::string req;
        Clock::time_point opened;
        Clock::time_point deadline; // the first byte's, then the whole request's
    };
    std::vector<Conn> conns; // oldest first
    std::vector<pollfd> p;
    while (!landed_) {
        // Rebuilt each round: entry 0 is the wake pipe, 1 the listener, and connection i sits at i
        // + 2.
        p.assign({{wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}});
        for (const auto& c : conns)
            p.push_back({c.fd, POLLIN, 0});
        int waitMs = 1000; // until the nearest deadline
        const auto before = Clock::now();
        for (const auto& c : conns) {
            // The cast cuts off fractions, so 1 is added: with 0.4 ms left poll() waits 1 ms
            // instead of spinning on 0. A deadline already past is clamped to 0.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - before).count() + 1;
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, waitMs));
        }
        // After an interrupting signal the revents are still the zeros set above, so the round
        // only checks deadlines.
        if (::poll(p.data(), p.size(), waitMs) < 0 && errno != EINTR)
            break;
        if (p[0].revents)
            break;
        const auto now = Clock::now();
        // Runs backwards so that erasing connection i moves only those already handled, and i + 2
        // still points to the right poll entry.
        for (std::size_t i = conns.size(); i-- > 0;) {
            Conn& c = conns[i];
            bool done = false;
            if (p[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[2048];
                const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    // The first bytes replace the idle deadline by the one for the whole request.
                    // It counts from the opening, so sending byte by byte does not extend it.
                    if (c.req.empty())
                        c.deadline = c.opened + std::chrono::milliseconds(kReadTimeoutMs);
                    c.req.append(buf, static_cast<std::size_t>(n));
                }
                const bool again = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
                // Finished when the peer closes or fails, when the blank line after the headers
                // has come, or when the size limit is reached. A mere "try again" keeps the
                // connection.
                done = (n <= 0 && !again) || c.req.find("\r\n\r\n") != std::string::npos ||
                       c.req.size() >= kRequestLimit;
            }
            if (!done && now >= c.deadline)
                done = true; // silent too long, or too slow
            if (done) {
                // A connection that sent nothing is closed without an answer; one cut short is
                // still served with what arrived.
                if (!c.req.empty())
                    serve(c.fd, c.req);
                ::close(c.fd);
                conns.erase(conns.begin() + static_cast<std::ptrdiff_t>(i));
                if (landed_)
                    break;
            }
        }
        if (landed_ || !(p[1].revents & POLLIN))
            continue;
        // What waits is taken in now (a round's worth); when full, the oldest goes.
        for (std::size_t taken = 0; taken < kMaxConnections; ++taken) {
            const int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (conn < 0)
                break;
            // Dropping the oldest keeps the number bounded while newcomers, one of which may carry
            // the landing, still get in.
            if (conns.size() >= kMaxConnections) {
                ::close(conns.front().fd);
                conns.erase(conns.begin());
            }
            conns.push_back({conn, std::string(), now, now + std::chrono::milliseconds(kIdleMs)});
        }
    }
    for (auto& c : conns)
        ::close(c.fd);
    // Landed or stopped: nobody is let in any more.
    ::close(listenFd_);
    listenFd_ = -1;
    listening_ = false;
}

void LoopbackLanding::serve(int fd, const std::string& req)
{
    // The answer goes out blocking, with a limit.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // serve() runs on the polling thread, so a peer that does not read would hold up all others
    // without this limit. A timeout of 2500 ms would be split into 2 s and 500000 µs.
    timeval tv{kReadTimeoutMs / 1000, (kReadTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const std::size_t lineEnd = req.find("\r\n");
    if (lineEnd == std::string::npos) {
        answer(fd, "400 Bad Request", "");
        return;
    }
    // For "GET /cb?code=1 HTTP/1.1" the spaces are at 3 and 14, so the target is the 10 characters
    // from position 4.
    const std::string line = req.substr(0, lineEnd);
    const std::size_t s1 = line.find(' ');
    const std::size_t s2 = s1 == std::string::npos ? std::string::npos : line.find(' ', s1 + 1);
    if (s2 == std::string::npos) {
        answer(fd, "400 Bad Request", "");
        return;
    }
    const std::string method = line.substr(0, s1);
    const std::string target = line.substr(s1 + 1, s2 - s1 - 1);
    // The target is appended to origin_ below, so only one that begins with a slash makes a proper
    // address.
    if (target.empty() || target[0] != '/') {
        answer(fd, "400 Bad Request", "");
        return;
    }
    if (method != "GET") {
        answer(fd, "405 Method Not Allowed", "");
        return;
    }
    // Built from our own origin, not from the Host header, so in effect the path decides whether
    // it matches.
    const std::string url = origin_ + target;
    const bool landing = std::any_of(paths_.begin(), paths_.end(), [&](const std::string& p) {
        return isLandingUrl(url, origin_ + basePath_, p);
    });
    if (!landing) {
        answer(fd, "404 Not Found", "");
        return;
    }
    // A refusal leaves landed_ false and the loop goes on; without an accept callback every
    // address on a known path is taken.
    if (accept_ && !accept_(url)) {
        // Not this sign-in's answer: the real one may still come.
        answer(fd, "403 Forbidden", kNotThisSignIn);
        return;
    }
    answer(fd, "200 OK", kBackToGame);
    // Ends the loop in run(), which then closes the other connections and the listener, so at most
    // one landing is reported per start().
    landed_ = true;
    // The task holds its own copies of the callback and the address, so it needs nothing from this
    // object when it runs on the main thread.
    if (onLanding_)
        dispatch()->toMain([cb = onLanding_, url] { cb(url); });
}

} // namespace sdk
