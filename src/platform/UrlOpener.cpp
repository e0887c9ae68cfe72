/*
 * Decides which addresses and local pages may be shown, and hands accepted ones to xdg-open as a
 * child process. Both open calls run their check again before spawning, so a caller need not have
 * asked first. urlOpener() gives the opener set from outside, or else one shared XdgOpener.
 */
#include "platform/UrlOpener.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

std::mutex g_mutex;
std::shared_ptr<I_UrlOpener> g_override;

std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Tries each PATH folder in turn, falling back to two usual ones when PATH is unset. Empty parts
// are skipped, so the current folder is not searched for them.
bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return false;
}

class XdgOpener : public I_UrlOpener {
public:
    bool canOpen(const std::string& url) override { return isOpenableUrl(url) && onPath("xdg-open"); }

    bool open(const std::string& url) override
    {
        if (!canOpen(url))
            return false;
        return spawn(url);
    }

    bool openFile(const std::string& path) override
    {
        if (!isOpenableFile(path) || !onPath("xdg-open"))
            return false;
        return spawn(path);
    }

private:
    static bool spawn(const std::string& target)
    {
        char prog[] = "xdg-open";
        std::string arg = target;
        // argv needs writable char pointers, hence the local copies of the name and the target.
        char* argv[] = {prog, arg.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0)
            return false;
        // Reap it without holding up the caller.
        std::thread([pid] {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }).detach();
        // True means only that a child was started; its exit status is collected but not looked
        // at.
        return true;
    }
};

} // namespace

bool isOpenableUrl(const std::string& url)
{
    if (url.size() > 8192)
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    const std::string l = lower(url);
    if (l.rfind("https://", 0) == 0)
        return l.size() > 8 && l[8] != '/';
    if (l.rfind("http://", 0) != 0)
        return false;
    std::string rest = l.substr(7);
    const std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    // Text before an "@" is user information, not the host: "localhost:1@other" would look local
    // here but lead to "other".
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    if (!host.empty() && host[0] == '[') {
        // A bracketed host holds colons itself, so it is cut after "]": "[::1]:80" gives "[::1]".
        // Without a closing bracket the host is empty and is refused below.
        const std::size_t close = host.find(']');
        host = close == std::string::npos ? std::string() : host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool isOpenableFile(const std::string& path)
{
    if (path.size() < 2 || path.size() > 4096 || path[0] != '/')
        return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return false;
    std::size_t start = 1;
    // The bound includes size() so that a trailing slash yields one last empty part, which is
    // refused like the one in "/a//b".
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    const std::string l = lower(path);
    // The length test comes first because size() - 5 would wrap round on a shorter text.
    if (l.size() < 6 || l.compare(l.size() - 5, 5, ".html") != 0)
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::shared_ptr<I_UrlOpener> urlOpener()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override)
        return g_override;
    // Made on the first call that finds no override and then kept, so clearing an override brings
    // back the same opener.
    static auto xdg = std::make_shared<XdgOpener>();
    return xdg;
}

void setUrlOpener(std::shared_ptr<I_UrlOpener> opener)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = std::move(opener);
}

} // namespace platform
