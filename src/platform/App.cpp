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

// The data folder this process holds: its lock file stays open (and locked)
// until the process ends or execs (close-on-exec: a new run in its place takes
// the lock again), so a folder a crashed run left is free at once.
struct HeldFolder {
    std::string dir;
    int fd = -1;
};
HeldFolder g_heldFolder;

} // namespace

std::string dataDirInUse(const std::string& dir)
{
    if (g_heldFolder.fd >= 0 && g_heldFolder.dir == dir)
        return "";
    const std::string path = dir + "/" + kDataLockFile;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return "its lock file cannot be opened (" + std::string(std::strerror(errno)) + ")";
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return "another cubeclient is running on it";
        return "its lock file cannot be locked (" + std::string(std::strerror(error)) + ")";
    }
    if (g_heldFolder.fd >= 0)
        ::close(g_heldFolder.fd); // the folder of an earlier start in this process
    g_heldFolder = {dir, fd};
    return "";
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
    problem = dataDirInUse(docs);
    if (!problem.empty())
        return refuse(StartResult::DataDirInUse, "data", docs, problem,
                      "close it first, or choose another folder with --data DIR");
    // The device's identifiers and the signed-in accounts live there: without
    // it every sign-in would be lost at once.
    const std::string keychain = secureStoreDir();
    problem = privateDirProblem(keychain);
    if (!problem.empty())
        return refuse(StartResult::BadKeychainDir, "keychain", keychain, problem,
                      "it is named after the data folder: choose another with --data DIR");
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
    // Nothing of this run goes over but the terminal: every other descriptor
    // closes with the exec.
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
    // The program's own path, so the new run bears its name (a run started
    // through "/proc/self/exe" is named "exe"); that link only when the path
    // cannot be read or no longer starts.
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        execv(self, argv);
    }
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "cubeclient: could not start again (%s); start the game again to go on\n",
                 std::strerror(errno));
}

} // namespace platform
