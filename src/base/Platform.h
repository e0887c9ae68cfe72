// The Linux edge: where the program finds its resource tree and its writable
// folder, the device queries, and the process-wide resource root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Overrides from the command line (--resources, --data); empty clears them.
void setResourceDirOverride(const std::string& dir);
void setDataDirOverride(const std::string& dir);

// The writable folder (created when missing), UTF-8, no trailing separator:
// --data, else CUBECLIENT_DATA, else $XDG_DATA_HOME/cubeclient, else
// ~/.local/share/cubeclient.
std::string getDocumentsDir();
// The same folder, neither created nor checked.
std::string chosenDocumentsDir();
// The caches folder inside the data folder ("<data>/Caches", created when
// missing), no trailing separator: what a reinstall loses with the data.
std::string getCachesDir();

// The resource tree "Bin", UTF-8, no trailing separator: --resources, else
// CUBECLIENT_RESOURCES, else Bin beside the program, else share/cubeclient/Bin
// beside its folder, else the build's tree.
std::string getResourceDir();

// The configuration files, relative to the resource tree, without which the
// game cannot start.
const std::vector<std::string>& requiredResourceFiles();

// Start-up checks; each answers "" for a usable folder, else why it is not
// usable, in words for the player ("it does not exist"). The resource tree
// must be a readable folder holding requiredResourceFiles(), on a path short
// enough that every file beneath it stays within the engine's path limit.
std::string resourceDirProblem(const std::string& dir);
// The data folder is created when missing, then a file is written in it and
// removed again; nothing else is written.
std::string dataDirProblem(const std::string& dir);

// Physical memory in MiB (integer division).
int getPhysicalMemoryMB();

// Resident memory of this process in MiB; empty when the kernel cannot tell.
std::optional<double> getResidentMemoryMB();

// The process-wide resource root: the resource dir with a trailing "/", set once
// by startUp; "" until then.
const char* resourceRoot();
void setResourceRoot(const std::string& root);

// Writes a file atomically (temporary file in the same folder + rename). A file
// it replaces keeps its permissions; a new one gets the user's umask.
bool writeFileAtomically(const std::string& path, const std::string& bytes);
// The same, but the file gets exactly `mode` (0600 for a private file).
bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode);
bool readWholeFile(const std::string& path, std::string& bytes);
// A write killed before its rename leaves its temporary file
// ("<name>.tmp<pid>") beside the file; the file's next write removes it.
// This removes every such leftover in `dir` at once: only those names, of a
// process that is gone, plain files of the user's own.
void removeStaleTemporaries(const std::string& dir);

} // namespace platform
