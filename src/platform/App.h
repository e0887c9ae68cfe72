// Start-up, the main loop and the application's lifecycle on Linux. The main
// loop owns the main thread; window and system events reach the game from
// inside pumpRunLoop, which the engine's frame also calls.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Lifecycle: the engine reports window focus and iconify here; tests call these
// directly. They only change the loop's flags.
void applicationWillResignActive();
void applicationDidBecomeActive();
void applicationDidEnterBackground();
void applicationWillEnterForeground();
void applicationDidReceiveMemoryWarning();
void applicationWillTerminate();

bool isActive();
void setActive(bool active);
// Blocks while the program is active. True once it is inactive; false when
// `stop` holds, which is asked whenever the activity changes and whenever
// wakeActivityWaiters is called. Any thread.
bool waitUntilInactive(const std::function<bool()>& stop);
void wakeActivityWaiters();
// Read and cleared by the map updater.
bool memoryWarning();
void clearMemoryWarning();

// Hands an event to the main thread; it runs inside the next pumpRunLoop.
// Callable from any thread.
void postPlatformEvent(std::function<void()> event);

// Runs platform events: waits at most 2 ms for one, and keeps going while
// events keep arriving.
void pumpRunLoop();

// Outcome of start-up; anything but Ok means no game runs. InitFailed: the game
// could not start (no window, say) and has already told the player why.
// DataDirInUse: another process of the program holds the data folder.
enum class StartResult { Ok, BadResourceDir, BadDocumentsDir, DataDirInUse, BadKeychainDir, NoGameMain, InitFailed };
// Checks the resource, data and keychain folders and installs the first two as
// the resource root and the writable folder; takes the data folder's lock
// (dataDirInUse) and writes nothing but the data and keychain folders
// themselves when they are missing, and the lock file. For an unusable folder
// `why` (when given) says which and why.
StartResult prepareFolders(std::string* why = nullptr);
// The data folder's lock: the folder itself and its lock file
// ("<data>/.cubeclient.lock", never opened through a link), both locked with
// flock. "" when this process holds it now (taken, or held since an earlier
// check of the same folder), else why not (kDataDirTaken: another program
// holds it). A file system without locks runs with a warning on the
// terminal. The lock goes with the process; an exec into a new run
// (startAgain) hands it over, and the new run adopts it here.
inline constexpr const char* kDataLockFile = ".cubeclient.lock";
inline constexpr const char* kDataDirTaken = "another cubeclient is running on it";
std::string dataDirInUse(const std::string& dir);
// prepareFolders, the first-start copy of the user options, then the game.
StartResult startUp(std::string* why = nullptr);

// Turns the loop until quit is requested (the phone's loop never ends; on a
// desktop closing the window ends it). `keepRunning`, when set, is asked before
// every turn (tests).
void mainLoop(const std::function<bool()>& keepRunning = {});
// The end of the program: frees every module, the newest first (each joins its
// threads and closes its devices), after the main loop has stopped.
void shutDown();
void requestQuit();
bool quitRequested();
void resetQuit();
// Ends the loop like requestQuit; the program then exits with this status.
void requestExit(int status);
int exitStatus();
// Ends the loop like requestQuit; the program then starts again from its
// start screen (startAgain) instead of ending.
void requestRestart();
bool restartRequested();
// Replaces this process with a new run of the program with the same command
// line and environment, holding the data folder throughout; the program file
// as it is now at the path the program was started from (an update since the
// start runs), or, with none there, the running program's own file; never a
// program found by a search of PATH.
// Returns only when that failed (said on the terminal).
void startAgain(char** argv);

// Where the first-start copy of the user options goes, and from where.
bool copyDefaultUserOptions(const std::string& bundleFile, const std::string& documentsFile);

} // namespace platform
