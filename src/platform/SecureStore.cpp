/*
 * Keeps each service's items as one dictionary in a property list file, with the account as the
 * key. Reading, writing and removing take the same path: check the service name, take the file
 * lock, make sure of the folder, load the whole file, then look up or edit one entry. Edits
 * replace the whole file, so the lock is held from load to write. The process-wide accessors at
 * the end choose between a store set from outside and a file store cached for the current folder,
 * under a lock of their own.
 */
#include "platform/SecureStore.h"

#include "base/Platform.h"
#include "core/config/DataFiles.h"
#include "core/text/TextConv.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"

#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// One lock for every file store: a change reads, edits and replaces the whole
// service file, and two stores may name the same folder.
std::mutex g_fileMutex;

// Guards the three variables below. It is separate from g_fileMutex, so picking a store does not
// wait for another thread's file work.
std::mutex g_storeMutex;
std::shared_ptr<I_SecureStore> g_override;
std::shared_ptr<I_SecureStore> g_fileStore;
std::string g_fileStoreDir;

// The service files already said to be unusable (under g_fileMutex): each is
// said once a run.
std::set<std::string> g_saidUnusable;

// A service file that is there but cannot be used: says on the terminal what
// is in its place and that nothing is kept in it.
void sayUnusable(const std::string& path)
{
    if (!g_saidUnusable.insert(path).second)
        return;
    // lstat looks at the path itself, so a link is named as a link and not as whatever it points
    // to. When lstat fails, the general wording stands.
    struct stat st {};
    std::string what = "cannot be read";
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            what = "is a symbolic link";
        else if (S_ISDIR(st.st_mode))
            what = "is a folder";
        else if (!S_ISREG(st.st_mode))
            what = "is not a plain file";
        else if (st.st_uid != ::getuid())
            what = "belongs to another user";
        else
            what = "is too large or cannot be read";
    }
    datafiles::report(utf8ToWide("keychain file " + path + " " + what +
                                 "; it is left as it is, and nothing is stored in it (accounts and sign-ins "
                                 "are not kept) until it is removed"));
}

} // namespace

FileSecureStore::FileSecureStore(std::string dir) : dir_(std::move(dir)) {}

std::string FileSecureStore::servicePath(const std::string& service) const
{
    // With dir_ "/d", service "a.b" gives "/d/a.b.plist". A refused name gives "", which the
    // callers turn into failure before they lock or touch the disk.
    return isPlainFileName(service) ? dir_ + "/" + service + ".plist" : std::string();
}

std::optional<std::string> FileSecureStore::read(const std::string& service, const std::string& account)
{
    const std::string path = servicePath(service);
    if (path.empty())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (!ensurePrivateDir(dir_))
        return std::nullopt;
    PlistValue items;
    switch (readPlistFile(path, items, PlistValue::Kind::Dictionary)) {
    case PlistRead::Ok:
        break;
    case PlistRead::Unreadable:
        sayUnusable(path);
        return std::nullopt;
    case PlistRead::Absent:
        // Also reached after a damaged file was moved aside, so its items read as missing.
        return std::nullopt;
    }
    const PlistValue* item = items.find(account);
    // write() stores Data, but a String entry is accepted too. The kind is checked because text()
    // is "" for other kinds, which would pass for a stored empty value.
    if (!item || !(item->is(PlistValue::Kind::Data) || item->is(PlistValue::Kind::String)))
        return std::nullopt;
    return item->text();
}

bool FileSecureStore::write(const std::string& service, const std::string& account, const std::string& value)
{
    const std::string path = servicePath(service);
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (!ensurePrivateDir(dir_))
        return false;
    PlistValue items = PlistValue::dictionary();
    switch (readPlistFile(path, items, PlistValue::Kind::Dictionary)) {
    case PlistRead::Ok:
        break;
    case PlistRead::Absent:
        // Starts again from an empty dictionary, whatever the failed read left in items.
        items = PlistValue::dictionary();
        break;
    case PlistRead::Unreadable:
        sayUnusable(path);
        return false; // other items may be in it: never overwrite blindly
    }
    // Adds or replaces this one entry and keeps the others. Data is used since a String is cut at
    // a NUL or a byte that is not UTF-8.
    items.entries()[account] = PlistValue::data(value);
    return writePlistFile(path, items);
}

bool FileSecureStore::remove(const std::string& service, const std::string& account)
{
    const std::string path = servicePath(service);
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (!ensurePrivateDir(dir_))
        return false;
    PlistValue items;
    switch (readPlistFile(path, items, PlistValue::Kind::Dictionary)) {
    case PlistRead::Absent:
        return true;
    case PlistRead::Unreadable:
        sayUnusable(path);
        return false;
    case PlistRead::Ok:
        break;
    }
    // Nothing was erased, so the file needs no rewrite.
    if (items.entries().erase(account) == 0)
        return true;
    return writePlistFile(path, items);
}

std::string secureStoreDir() { return chosenDocumentsDir() + "-keychain"; }

std::shared_ptr<I_SecureStore> secureStore()
{
    std::lock_guard<std::mutex> lock(g_storeMutex);
    if (g_override)
        return g_override;
    const std::string dir = secureStoreDir();
    // The folder is worked out on every call. When it changes, a new store replaces the cached
    // one, while callers holding the old pointer keep a working store for the old folder.
    if (!g_fileStore || dir != g_fileStoreDir) {
        g_fileStore = std::make_shared<FileSecureStore>(dir);
        g_fileStoreDir = dir;
    }
    return g_fileStore;
}

void setSecureStore(std::shared_ptr<I_SecureStore> store)
{
    std::lock_guard<std::mutex> lock(g_storeMutex);
    g_override = std::move(store);
}

} // namespace platform
