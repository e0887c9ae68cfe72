#include "platform/SecureStore.h"

#include "base/Platform.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"

#include <mutex>

namespace platform {
namespace {

// One lock for every file store: a change reads, edits and replaces the whole
// service file, and two stores may name the same folder.
std::mutex g_fileMutex;

std::mutex g_storeMutex;
std::shared_ptr<I_SecureStore> g_override;
std::shared_ptr<I_SecureStore> g_fileStore;
std::string g_fileStoreDir;

} // namespace

FileSecureStore::FileSecureStore(std::string dir) : dir_(std::move(dir)) {}

std::string FileSecureStore::servicePath(const std::string& service) const
{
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
    if (readPlistFile(path, items, PlistValue::Kind::Dictionary) != PlistRead::Ok)
        return std::nullopt;
    const PlistValue* item = items.find(account);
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
        items = PlistValue::dictionary();
        break;
    case PlistRead::Unreadable:
        return false; // other items may be in it: never overwrite blindly
    }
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
        return false;
    case PlistRead::Ok:
        break;
    }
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
