/*
 * Starts the peer script with a pipe on each side and turns its output lines into a growing list
 * of events. The waits share one cursor into that list: waitFor() moves it past each event it
 * looks at, and waitEvent(), framesUntil() and take() are built on it. Reading happens only inside
 * a wait or a drain, on the caller's thread. The constructor itself waits for the "listening"
 * event, so the ports are known once it returns.
 */
#include "net/PeerProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include "BuildPaths.h"  // paths of this build

namespace testpeer {

PeerProcess::PeerProcess(const std::vector<std::string>& extraArgs)
{
    // A peer that died must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps the original pipe ends out of the new program. The dup2() copies made
    // below do not inherit the flag, so they survive as its standard input and output.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    const std::string script = std::string(CUBECLIENT_TEST_SOURCE_DIR) + "/peer/peer.py";
    const std::string log = std::string(CUBECLIENT_TEST_OUTPUT_DIR) + "/peer.log";
    std::system(("mkdir -p '" + std::string(CUBECLIENT_TEST_OUTPUT_DIR) + "'").c_str());
    std::vector<std::string> args = {CUBECLIENT_PYTHON, script, "game", "--log", log};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        // The pointers refer to the strings in args, which must stay unchanged until execv(). That
        // call searches no PATH and needs the closing null.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // Stored before the fork result is checked, so that the destructor closes both ends even when
    // no child was started.
    in_ = toChild[1];
    out_ = fromChild[0];
    if (pid_ < 0)
        return;
    if (auto ev = waitEvent("listening", nettest::kWaitMs)) {
        listening_ = *ev;
        port_ = (*ev)["port"].get<int>();
    }
}

PeerProcess::~PeerProcess()
{
    if (in_ >= 0) {
        command("quit");
        ::close(in_);
    }
    if (pid_ > 0) {
        // Give it a moment to end by itself, then end it.
        int status = 0;
        // Up to 200 polls of 10 ms, about two seconds. Setting pid_ to -1 marks the child as
        // reaped, so the kill below is skipped.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::poll(nullptr, 0, 10);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (out_ >= 0)
        ::close(out_);
}

void PeerProcess::command(const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t done = 0;
    // A pipe may accept only part of the text, so the rest is sent in further writes. A failed
    // write drops the command silently; take() is the way to learn that it arrived.
    while (done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

bool PeerProcess::take(const std::string& line, int timeoutMs, const std::function<void()>& idle)
{
    // A fresh number per call keeps a late answer to an earlier, timed-out ping from being
    // mistaken for this one.
    const std::string tag = "taken-" + std::to_string(++pings_);
    command(line);
    command("ping " + tag);
    const std::size_t from = cursor_;
    const bool taken = waitFor([&](const nlohmann::json& e) { return e.value("ev", "") == "pong" && e.value("tag", "") == tag; },
                               timeoutMs, idle)
                           .has_value();
    // waitFor() left the cursor just after the answer. With the cursor at 3 before and the answer
    // at index 5, it is now 6: entry 5 goes, and the reset to 3 leaves events 3 and 4 unread.
    if (taken)
        events_.erase(events_.begin() + std::ptrdiff_t(cursor_ - 1)); // the answer itself is nobody's event
    cursor_ = from;
    return taken;
}

// Does one read of at most 64 KiB; false means nothing came in time, the output ended or an error
// occurred.
bool PeerProcess::readSome(int waitMs)
{
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char buf[65536];
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0)
        return false;
    partial_.append(buf, std::size_t(n));
    std::size_t nl;
    // A read can end in the middle of a line; that tail stays in partial_ until its newline
    // arrives.
    while ((nl = partial_.find('\n')) != std::string::npos) {
        const std::string line = partial_.substr(0, nl);
        partial_.erase(0, nl + 1);
        // Parsing without exceptions lets output that is not JSON be skipped.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded())
            events_.push_back(std::move(j));
    }
    return true;
}

std::optional<nlohmann::json> PeerProcess::waitFor(const std::function<bool(const nlohmann::json&)>& match,
                                                   int timeoutMs, const std::function<void()>& idle)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Events already held are checked before the deadline, so even a timeout of 0 finds them.
        // Those that do not match are passed over for later waits too.
        while (cursor_ < events_.size()) {
            const nlohmann::json& ev = events_[cursor_++];
            if (match(ev))
                return ev;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        if (idle)
            idle();
        // With an idle callback the read waits only 1 ms, so that the callback runs often.
        readSome(idle ? 1 : 20);
    }
}

std::optional<nlohmann::json> PeerProcess::waitEvent(const std::string& ev, int timeoutMs,
                                                     const std::function<void()>& idle)
{
    return waitFor([&](const nlohmann::json& j) { return j.value("ev", "") == ev; }, timeoutMs, idle);
}

std::vector<nlohmann::json> PeerProcess::framesUntil(const std::function<bool(const nlohmann::json&)>& last,
                                                     int timeoutMs, const std::function<void()>& idle)
{
    std::vector<nlohmann::json> frames;
    // The result is ignored: on a timeout the frames gathered so far are returned, possibly
    // without the one that `last` looks for.
    waitFor(
        [&](const nlohmann::json& j) {
            if (j.value("ev", "") != "frame")
                return false;
            frames.push_back(j);
            return last(j);
        },
        timeoutMs, idle);
    return frames;
}

std::string hex(const void* data, std::size_t len)
{
    static const char digits[] = "0123456789abcdef";
    // Unsigned bytes keep both digit indexes within 0 to 15: 0xA7 gives "a7".
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(len * 2);
    for (std::size_t i = 0; i < len; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string hex(const std::string& bytes) { return hex(bytes.data(), bytes.size()); }

} // namespace testpeer
