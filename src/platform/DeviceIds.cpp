/*
 * Answers two identifiers from the secure store, making a random UUID when no valid one is kept. A
 * request for the advertising identifier first tries to move one from the old plain file into the
 * store, where keptOrNew then finds it.
 */
#include "platform/DeviceIds.h"

#include "base/Platform.h"
#include "platform/Crypto.h"
#include "platform/SecureStore.h"

#include <unistd.h>

namespace platform {
namespace {

std::string keptOrNew(const char* account)
{
    auto store = secureStore();
    // A kept value that is not UUID text counts as missing and is replaced.
    if (auto kept = store->read(kDeviceIdService, account); kept && isUuidText(*kept))
        return *kept;
    const std::string made = randomUuid();
    store->write(kDeviceIdService, account, made);
    return made;
}

// Before the secure store existed the advertising identifier was a plain file
// in the data folder; an install that has one keeps its identifier.
void adoptOldAdvertisingId()
{
    const std::string oldPath = chosenDocumentsDir() + "/advertising_id";
    std::string old;
    if (!readWholeFile(oldPath, old))
        return;
    // isUuidText wants exactly 36 characters, so a trailing line end would make it reject the id.
    while (!old.empty() && (old.back() == '\n' || old.back() == '\r'))
        old.pop_back();
    auto store = secureStore();
    if (store->read(kDeviceIdService, kAdvertisingIdAccount))
        return;
    // The file is removed only once the store has accepted its id; after a failed write it stays
    // for a later call.
    if (isUuidText(old) && store->write(kDeviceIdService, kAdvertisingIdAccount, old))
        ::unlink(oldPath.c_str());
}

} // namespace

std::string vendorIdentifier() { return keptOrNew(kVendorIdAccount); }

std::string advertisingIdentifier()
{
    adoptOldAdvertisingId();
    return keptOrNew(kAdvertisingIdAccount);
}

std::string resetAdvertisingIdentifier()
{
    const std::string made = randomUuid();
    secureStore()->write(kDeviceIdService, kAdvertisingIdAccount, made);
    return made;
}

std::string getAdvertisingId() { return advertisingIdentifier(); }

} // namespace platform
