#include "base/Platform.h"

#include "base/PathLimits.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "BuildPaths.h"  // paths of this build

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string g_resourceOverride;
std::string g_dataOverride;
std::string g_resourceRoot;

bool isDir(const std::string& p)
{
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string errorText(int error) { return std::strerror(error); }

// A resource tree is a few thousand files; a folder with far more is not one.
constexpr std::size_t kMaxWalk = 200000;

std::string stripTrailingSlash(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

void makeDirs(const std::string& path)
{
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    if (!path.empty() && path[0] == '/')
        cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty())
            continue;
        cur += part;
        ::mkdir(cur.c_str(), 0700);
        cur += "/";
    }
}

std::string exeDir()
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    std::string p(buf);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash);
}

const char* envOrNull(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

} // namespace

void setResourceDirOverride(const std::string& dir) { g_resourceOverride = dir; }
void setDataDirOverride(const std::string& dir) { g_dataOverride = dir; }

std::string chosenDocumentsDir()
{
    std::string dir;
    if (!g_dataOverride.empty())
        dir = g_dataOverride;
    else if (const char* env = envOrNull("CUBECLIENT_DATA"))
        dir = env;
    else if (const char* xdg = envOrNull("XDG_DATA_HOME"))
        dir = std::string(xdg) + "/cubeclient";
    else if (const char* home = envOrNull("HOME"))
        dir = std::string(home) + "/.local/share/cubeclient";
    else
        dir = "/tmp/cubeclient-" + std::to_string(::getuid());
    return stripTrailingSlash(dir);
}

std::string getDocumentsDir()
{
    std::string dir = chosenDocumentsDir();
    makeDirs(dir);
    return dir;
}

std::string getCachesDir()
{
    std::string dir = chosenDocumentsDir() + "/Caches";
    makeDirs(dir);
    return dir;
}

std::string getResourceDir()
{
    if (!g_resourceOverride.empty())
        return stripTrailingSlash(g_resourceOverride);
    if (const char* env = envOrNull("CUBECLIENT_RESOURCES"))
        return stripTrailingSlash(env);
    std::string exe = exeDir();
    if (!exe.empty()) {
        if (isDir(exe + "/Bin"))
            return exe + "/Bin";
        if (isDir(exe + "/../share/cubeclient/Bin"))
            return exe + "/../share/cubeclient/Bin";
    }
#ifdef CUBECLIENT_DEFAULT_RESOURCES
    return CUBECLIENT_DEFAULT_RESOURCES;
#else
    return "Bin";
#endif
}

const std::vector<std::string>& requiredResourceFiles()
{
    static const std::vector<std::string> files = {
        "config/global.txt",   "config/strings.txt",  "config/option.xml",  "config/user_option.xml",
        "config/local/cn.xml", "config/local/en.xml", "config/terrain.jml",
    };
    return files;
}

std::string resourceDirProblem(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? "it does not exist" : "it cannot be reached (" + errorText(errno) + ")";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (::access(dir.c_str(), R_OK | X_OK) != 0)
        return "it cannot be read (" + errorText(errno) + ")";
    for (const std::string& name : requiredResourceFiles()) {
        const std::string path = dir + "/" + name;
        if (::stat(path.c_str(), &st) != 0)
            return "it has no " + name + ", so it is not the game's resource folder";
        if (!S_ISREG(st.st_mode))
            return name + " in it is not a file";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return name + " in it cannot be read (" + errorText(errno) + ")";
        ::close(fd);
    }

    // Every path the game opens is the root followed by a file of the tree,
    // and the engine refuses paths longer than its limit: check them all here
    // rather than fail one file at a time later.
    const std::string root = dir + "/";
    std::string longest;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (std::size_t seen = 0; !ec && it != fs::recursive_directory_iterator() && seen < kMaxWalk;
         it.increment(ec), ++seen) {
        const std::string rel = it->path().lexically_relative(dir).string();
        if (rel.size() > longest.size())
            longest = rel;
    }
    if (root.size() + longest.size() > pathlimits::kEnginePathBytes)
        return "its path is too long: '" + root + longest + "' takes " +
               std::to_string(root.size() + longest.size()) + " bytes, and the game opens paths of at most " +
               std::to_string(pathlimits::kEnginePathBytes);
    return "";
}

std::string dataDirProblem(const std::string& dir)
{
    if (dir.empty())
        return "no folder was named";
    std::string cur = dir[0] == '/' ? "/" : "";
    std::stringstream parts(dir);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        cur += part;
        if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) {
            // Some file systems answer otherwise for a folder that is there.
            const int error = errno;
            struct stat there {};
            if (::stat(cur.c_str(), &there) != 0 || !S_ISDIR(there.st_mode))
                return "it cannot be created (" + errorText(error) + ")";
        }
        cur += "/";
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return "it cannot be reached (" + errorText(errno) + ")";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    // Permissions alone do not tell (read-only mounts, special file systems,
    // root): write a file and take it away again.
    const std::string probe = dir + "/.write-check-" + std::to_string(::getpid());
    ::unlink(probe.c_str()); // left by an earlier process with this id
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return "files cannot be written in it (" + errorText(errno) + ")";
    const bool wrote = ::write(fd, "x", 1) == 1;
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!wrote)
        return "files cannot be written in it (" + errorText(writeError) + ")";
    return "";
}

int getPhysicalMemoryMB()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>((static_cast<unsigned long long>(pages) * pageSize) / 1048576ULL);
}

std::optional<double> getResidentMemoryMB()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return std::nullopt;
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return std::nullopt;
    return static_cast<double>(resident) * pageSize / 1024.0 / 1024.0;
}

const char* resourceRoot() { return g_resourceRoot.c_str(); }
void setResourceRoot(const std::string& root) { g_resourceRoot = root; }

namespace {

// The temporary file a write of `path` by process `pid` makes beside it.
std::string temporaryOf(const std::string& path, pid_t pid) { return path + ".tmp" + std::to_string(pid); }

// A write killed between its temporary file and the rename leaves
// "<name>.tmp<pid>" beside the file. A folder entry is such a leftover when
// its name is exactly one a write makes (the process id in its own decimal
// form: no sign, no leading zero), its process is gone, and it is a plain
// file of the user's own (a link is never followed). `file` limits it to the
// temporaries of one file's writes; empty: of any file in the folder.
bool staleTemporary(int dirFd, const std::string& name, const std::string& file)
{
    const std::size_t mark = file.empty() ? name.rfind(".tmp") : file.size();
    if (mark == std::string::npos || mark == 0 || name.size() < mark + 4 || name.compare(mark, 4, ".tmp") != 0 ||
        (!file.empty() && name.compare(0, file.size(), file) != 0))
        return false;
    const std::string digits = name.substr(mark + 4);
    if (digits.empty() || digits.size() > 10 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long id = std::stoll(digits);
    if (id > std::numeric_limits<pid_t>::max())
        return false;
    const pid_t pid = static_cast<pid_t>(id);
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
        return false; // ours, or a writer that may still run
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::getuid();
}

// Removes the leftovers in `dir` (of `file`'s writes only, when given) by
// their names in the folder.
void removeStale(const std::string& dir, const std::string& file)
{
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* d = ::fdopendir(dirFd);
    if (!d) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d))
        if (staleTemporary(dirFd, e->d_name, file))
            stale.push_back(e->d_name);
    for (const std::string& name : stale)
        ::unlinkat(dirFd, name.c_str(), 0);
    ::closedir(d); // closes dirFd
}

void removeStaleTemporariesOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!file.empty())
        removeStale(dir, file);
}

// Writes a temporary file beside `path` and renames it over it. A negative
// `mode` lets the new file take the old one's permissions (a new file gets the
// user's umask); otherwise the file gets exactly `mode`. On failure the old
// file is whole and errno tells why (ENOSPC: the disk is full).
bool writeAtomically(const std::string& path, const std::string& bytes, int mode)
{
    struct stat old {};
    const bool replacing = mode < 0 && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string tmp = temporaryOf(path, ::getpid());
    ::unlink(tmp.c_str()); // a leftover of an earlier process with this id
    removeStaleTemporariesOf(path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode < 0 ? 0666 : mode);
    if (fd < 0)
        return false;
    // The first failure's errno is what the caller is told: the clean-up
    // below would overwrite it.
    int failure = 0;
    auto failed = [&failure](bool ok) {
        if (!ok && failure == 0)
            failure = errno ? errno : EIO;
        return ok;
    };
    // The umask can only narrow a fixed mode, but an odd one could leave the
    // owner without rights: say exactly what the file gets.
    bool ok = failed(mode >= 0 ? ::fchmod(fd, static_cast<mode_t>(mode)) == 0
                               : !replacing || ::fchmod(fd, old.st_mode & 0777) == 0);
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC; // a write that takes nothing: the device is full
        ok = failed(n > 0);
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && failed(::fsync(fd) == 0);
    ok = failed(::close(fd) == 0) && ok;
    if (!ok || !failed(std::rename(tmp.c_str(), path.c_str()) == 0)) {
        std::remove(tmp.c_str());
        errno = failure;
        return false;
    }
    return true;
}

} // namespace

void removeStaleTemporaries(const std::string& dir) { removeStale(dir, ""); }

bool writeFileAtomically(const std::string& path, const std::string& bytes)
{
    return writeAtomically(path, bytes, -1);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode)
{
    return writeAtomically(path, bytes, static_cast<int>(mode & 0777));
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return !in.bad();
}

} // namespace platform
