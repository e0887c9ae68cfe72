#include "platform/App.h"

#include "core/config/DataFiles.h"
#include "core/config/UserOptions.h"
#include "core/I_GameMain.h"
#include "core/I_xClient.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"
#include "platform/MemoryWatch.h"
#include "platform/PrivateFile.h"
#include "platform/SecureStore.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<bool> g_active{true};
std::atomic<bool> g_memoryWarning{false};
std::atomic<bool> g_quit{false};
std::atomic<int> g_exitStatus{0};
std::atomic<bool> g_restart{false};

std::mutex g_eventMutex;
std::condition_variable g_eventCv;
std::deque<std::function<void()>> g_events;

// Activity changes under a mutex of their own, so that waitUntilInactive
// cannot miss one between its check and its wait. Never destroyed: a thread
// of a module that is never freed may still wait on it when the process ends.
struct Activity {
    std::mutex mutex;
    std::condition_variable changed;
};

Activity& activity()
{
    static Activity* a = new Activity();
    return *a;
}

void changeActive(bool active)
{
    {
        std::lock_guard<std::mutex> lock(activity().mutex);
        g_active = active;
    }
    activity().changed.notify_all();
}

} // namespace

void applicationWillResignActive() { changeActive(false); }

// Coming back from a system alert without a trip to the background must not
// leave the game frozen, so becoming active always resumes frames.
void applicationDidBecomeActive() { changeActive(true); }

void applicationDidEnterBackground() {}

void applicationWillEnterForeground() { changeActive(true); }

void applicationDidReceiveMemoryWarning() { g_memoryWarning = true; }

void applicationWillTerminate() {}

bool isActive() { return g_active; }
void setActive(bool active) { changeActive(active); }

bool waitUntilInactive(const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(activity().mutex);
    activity().changed.wait(lock, [&] { return !g_active || (stop && stop()); });
    return !(stop && stop());
}

void wakeActivityWaiters()
{
    {
        std::lock_guard<std::mutex> lock(activity().mutex);
    }
    activity().changed.notify_all();
}
bool memoryWarning() { return g_memoryWarning; }
void clearMemoryWarning() { g_memoryWarning = false; }

void postPlatformEvent(std::function<void()> event)
{
    {
        std::lock_guard<std::mutex> lock(g_eventMutex);
        g_events.push_back(std::move(event));
    }
    g_eventCv.notify_one();
}

void pumpRunLoop()
{
    for (;;) {
        std::function<void()> event;
        {
            std::unique_lock<std::mutex> lock(g_eventMutex);
            if (!g_eventCv.wait_for(lock, std::chrono::milliseconds(2), [] { return !g_events.empty(); }))
                return;
            event = std::move(g_events.front());
            g_events.pop_front();
        }
        if (event)
            event();
    }
}

bool copyDefaultUserOptions(const std::string& bundleFile, const std::string& documentsFile)
{
    if (::access(documentsFile.c_str(), F_OK) == 0)
        return true;
    std::string bytes;
    if (!readWholeFile(bundleFile, bytes))
        return false;
    std::string target;
    const bool dangling = datafiles::danglingLink(documentsFile, target);
    if (!writeFileAtomically(documentsFile, bytes))
        return false;
    // The copy takes the link's place (its target stays missing): said, once.
    if (dangling)
        datafiles::report(utf8ToWide("option file " + documentsFile + " was a link to " + target +
                                     ", which does not exist; the default options now stand in its place"));
    return true;
}

namespace {

// The data folder this process holds: the folder itself and its lock file,
// each open and locked (flock) until the process ends, so a folder a crashed
// run left is free at once. Both are locked so that a lock file removed or
// replaced under a running game does not let a second one in. The exec of
// startAgain hands both descriptors to the new run (kHandedLocks), which
// adopts them: the folder is never free in between.
struct HeldFolder {
    std::string dir;
    int fd = -1;       // the lock file
    int folderFd = -1; // the folder
};
HeldFolder g_heldFolder;

// The program's own file, named as the kernel names it when the process
// starts. The restart runs it by this path; a bare name searched on PATH
// could be another program of that name once this one's file is gone.
std::string programFileAtStart()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, std::size_t(n)) : std::string();
}
const std::string g_programFile = programFileAtStart();

// "fd:dev:ino fd:dev:ino": the lock file's and the folder's descriptors left
// open across the exec, with the file each must be.
constexpr const char* kHandedLocks = "CUBECLIENT_HANDED_LOCKS";
constexpr int kTakeAttempts = 20;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void closeHeld()
{
    for (int* fd : {&g_heldFolder.fd, &g_heldFolder.folderFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    g_heldFolder.dir.clear();
}

struct Handed {
    int fd;
    unsigned long long dev, ino;
};

// What the run before the exec handed over; the variable goes at once, so
// that nothing started from here sees it. Only descriptors that are still the
// files named are returned: a number that is anything else is left alone.
std::vector<Handed> takeHandedLocks()
{
    std::vector<Handed> handed;
    const char* value = std::getenv(kHandedLocks);
    if (!value)
        return handed;
    std::istringstream words{std::string(value)};
    ::unsetenv(kHandedLocks);
    for (std::string word; words >> word;) {
        Handed h{};
        char tail = 0;
        if (std::sscanf(word.c_str(), "%d:%llu:%llu%c", &h.fd, &h.dev, &h.ino, &tail) != 3 || h.fd <= 2)
            continue;
        struct stat st;
        if (::fstat(h.fd, &st) == 0 && st.st_dev == h.dev && st.st_ino == h.ino) {
            ::fcntl(h.fd, F_SETFD, FD_CLOEXEC);
            handed.push_back(h);
        }
    }
    return handed;
}

// The handed descriptor that is `path`'s file now (the link itself for a
// lock file, which is never opened through one) and locked by this process
// (its lock goes on with the descriptor); -1 when none is.
int adopt(std::vector<Handed>& handed, const std::string& path, bool followLink)
{
    struct stat now;
    if ((followLink ? ::stat(path.c_str(), &now) : ::lstat(path.c_str(), &now)) != 0)
        return -1;
    for (auto it = handed.begin(); it != handed.end(); ++it) {
        if (it->dev != now.st_dev || it->ino != now.st_ino)
            continue;
        // Locked again through the same open file: at once, unless another
        // process holds it (then it was never this run's).
        if (::flock(it->fd, LOCK_EX | LOCK_NB) != 0)
            return -1;
        const int fd = it->fd;
        handed.erase(it);
        return fd;
    }
    return -1;
}

// flock's answer: an error that says the file system has no locks, rather
// than that someone holds this one.
bool noLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

// dataDirInUse, with what the player can do when the folder is refused.
std::string takeDataDir(const std::string& dir, std::string& remedy)
{
    remedy = "choose another folder with --data DIR";
    if (g_heldFolder.fd >= 0 && g_heldFolder.dir == dir)
        return "";
    const std::string path = dir + "/" + kDataLockFile;
    // Handed over by the run this process was before its exec (startAgain).
    static std::vector<Handed> handed = takeHandedLocks();
    if (!handed.empty()) {
        const int file = adopt(handed, path, false);
        const int folder = file >= 0 ? adopt(handed, dir, true) : -1;
        for (const Handed& h : handed)
            ::close(h.fd); // another folder's, or no longer its files
        handed.clear();
        if (file >= 0) {
            closeHeld();
            g_heldFolder = {dir, file, folder};
            return "";
        }
        if (folder >= 0)
            ::close(folder);
    }

    // The folder: a lock file removed or replaced does not free it. A file
    // system that cannot lock a folder leaves the lock file alone to guard it.
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(folder);
        folder = -1;
        if (error == EWOULDBLOCK) {
            remedy = "close it first, or choose another folder with --data DIR";
            return kDataDirTaken;
        }
    }
    auto giveUp = [folder](std::string why) {
        if (folder >= 0)
            ::close(folder);
        return why;
    };
    const std::string removeIt = "remove '" + path + "', or choose another folder with --data DIR";
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        // Never through a link: a dangling one would make its target.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error == EISDIR || error == ELOOP) {
                remedy = removeIt;
                return giveUp(std::string("its lock file ") + kDataLockFile + " is " +
                              (error == EISDIR ? "a folder" : "a symbolic link"));
            }
            return giveUp("its lock file cannot be opened (" + std::string(std::strerror(error)) + ")");
        }
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            remedy = removeIt;
            return giveUp(std::string("its lock file ") + kDataLockFile + " is not a plain file");
        }
        bool locked = true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (!noLocksHere(error)) {
                ::close(fd);
                if (error == EWOULDBLOCK) {
                    remedy = "close it first, or choose another folder with --data DIR";
                    return giveUp(kDataDirTaken);
                }
                return giveUp("its lock file cannot be locked (" + std::string(std::strerror(error)) + ")");
            }
            // Played as before locks came: said, and the game goes on.
            locked = false;
            std::fprintf(stderr,
                         "cubeclient: warning: the data folder '%s' cannot be locked (%s): nothing keeps a "
                         "second cubeclient off it while this one runs\n",
                         dir.c_str(), std::strerror(error));
        }
        // Still the path's file? One removed or replaced between the open and
        // the lock guards nothing: the one there now is taken.
        struct stat now;
        if (locked && (::lstat(path.c_str(), &now) != 0 || !sameFile(held, now))) {
            ::close(fd);
            continue;
        }
        closeHeld(); // the folder of an earlier start in this process
        g_heldFolder = {dir, fd, folder};
        return "";
    }
    return giveUp(std::string("its lock file ") + kDataLockFile + " keeps being replaced");
}

} // namespace

std::string dataDirInUse(const std::string& dir)
{
    std::string remedy;
    return takeDataDir(dir, remedy);
}

StartResult prepareFolders(std::string* why)
{
    if (!std::setlocale(LC_ALL, "zh_CN.UTF-8"))
        std::setlocale(LC_ALL, "C.UTF-8");
    auto refuse = [why](StartResult result, const char* what, const std::string& dir, const std::string& problem,
                        const char* remedy) {
        if (why)
            *why = std::string("the ") + what + " folder '" + dir + "' cannot be used: " + problem + "; " + remedy;
        return result;
    };

    // The resources first: a start that cannot go on writes nothing anywhere.
    const std::string resources = getResourceDir();
    std::string problem = resourceDirProblem(resources);
    if (!problem.empty())
        return refuse(StartResult::BadResourceDir, "resource", resources, problem,
                      "choose another with --resources DIR");
    setResourceRoot(resources + "/");

    const std::string docs = chosenDocumentsDir();
    PlugContext* ctx = Plug::context();
    const std::wstring writable = utf8ToWide(docs) + L"/";
    if (writable.size() >= sizeof(PlugContext::writableDir) / sizeof(wchar_t))
        problem = "its path is too long";
    else if (!ctx)
        problem = "the game has no place to keep it";
    else
        problem = dataDirProblem(docs);
    if (!problem.empty())
        return refuse(StartResult::BadDocumentsDir, "data", docs, problem, "choose another with --data DIR");
    // Two programs on one folder would both credit the store's open purchases
    // and overwrite each other's accounts, options and queue.
    std::string remedy;
    problem = takeDataDir(docs, remedy);
    if (!problem.empty())
        return refuse(StartResult::DataDirInUse, "data", docs, problem, remedy.c_str());
    // The device's identifiers and the signed-in accounts live there: without
    // it every sign-in would be lost at once.
    const std::string keychain = secureStoreDir();
    problem = privateDirProblem(keychain);
    if (!problem.empty())
        return refuse(StartResult::BadKeychainDir, "keychain", keychain, problem,
                      "it is named after the data folder: choose another with --data DIR");
    // A run killed in the middle of a write left its temporary file: the
    // folders are this run's now, and no writer of an earlier run goes on.
    for (const std::string& dir : {docs, docs + "/Preferences", docs + "/Caches", keychain})
        removeStaleTemporaries(dir);
    std::wcsncpy(ctx->writableDir, writable.c_str(), 511);
    ctx->writableDir[511] = L'\0';
    return StartResult::Ok;
}

StartResult startUp(std::string* why)
{
    const StartResult folders = prepareFolders(why);
    if (folders != StartResult::Ok)
        return folders;
    const std::string root = resourceRoot();
    const std::string docs = getDocumentsDir();
    copyDefaultUserOptions(root + "config/user_option.xml", docs + "/user_option.xml");
    // Read once, before any module: every module then shares this copy.
    useroptions::open();

    auto* game = Plug::create(mod::GameMain);
    if (!game)
        return StartResult::NoGameMain;
    if (game->init(0) == 0)
        return StartResult::InitFailed;
    return StartResult::Ok;
}

void mainLoop(const std::function<bool()>& keepRunning)
{
    auto* client = Plug::find(svc::xClient);
    MemoryWatch memory;
    while (!g_quit && (!keepRunning || keepRunning())) {
        pumpRunLoop();
        memory.poll();
        if (g_active) {
            if (client)
                client->tick();
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

void shutDown()
{
    if (Plug::g_manager)
        Plug::g_manager->freeAll();
    useroptions::close();
}

void requestQuit() { g_quit = true; }
bool quitRequested() { return g_quit; }
void resetQuit()
{
    g_quit = false;
    g_exitStatus = 0;
    g_restart = false;
}

void requestExit(int status)
{
    g_exitStatus = status;
    g_quit = true;
}

int exitStatus() { return g_exitStatus; }

void requestRestart()
{
    g_exitStatus = 0;
    g_restart = true;
    g_quit = true;
}

bool restartRequested() { return g_restart; }

void startAgain(char** argv)
{
    // Nothing of this run goes over but the terminal and the data folder's
    // locks: every other descriptor closes with the exec.
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (const dirent* entry = readdir(fds)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own)
                fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        }
        closedir(fds);
    }
    // The locks stay held across the exec, so that no start in between takes
    // the folder; the new run adopts them (dataDirInUse).
    std::string handed;
    for (const int fd : {g_heldFolder.fd, g_heldFolder.folderFd}) {
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || fcntl(fd, F_SETFD, 0) != 0)
            continue;
        handed += (handed.empty() ? "" : " ") + std::to_string(fd) + ":" +
                  std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                  std::to_string(static_cast<unsigned long long>(st.st_ino));
    }
    if (!handed.empty())
        ::setenv(kHandedLocks, handed.c_str(), 1);

    // The program's path as it was at the start, so that the new run bears
    // its name (a run started through "/proc/self/exe" is named "exe"): the
    // file now there is the program, or an update put in its place.
    if (!g_programFile.empty())
        execv(g_programFile.c_str(), argv);
    // Nothing runnable is there any more (the program was removed while it
    // ran): the program's own file still, as this process holds it. Never a
    // search of PATH, which would find whatever else bears the name.
    execv("/proc/self/exe", argv);
    const int error = errno;
    ::unsetenv(kHandedLocks);
    for (const int fd : {g_heldFolder.fd, g_heldFolder.folderFd})
        if (fd >= 0)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::fprintf(stderr, "cubeclient: could not start again (%s); start the game again to go on\n",
                 std::strerror(error));
}

} // namespace platform
