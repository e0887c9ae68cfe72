/*
 * Looks up the kept device id and advertising identifier and asks the platform for one when no
 * valid copy is found. Reads go through one check of the identifier's form, so a damaged copy
 * sends the lookup on to the next source, whose value replaces it. The write results are not
 * looked at: an identifier is returned even when it could not be kept.
 */
#include "sdk/core/DeviceIDTool.h"

#include "base/Platform.h"
#include "platform/Crypto.h"
#include "platform/DeviceIds.h"

namespace sdk {
namespace {

// A copy that is not an identifier (an edited file) counts as missing.
std::optional<std::string> identifierOrNothing(std::optional<std::string> v)
{
    if (v && platform::isUuidText(*v))
        return v;
    return std::nullopt;
}

} // namespace

DeviceIDTool::DeviceIDTool() : DeviceIDTool(platform::secureStore(), platform::preferences()) {}

// Either may be null: reads then find nothing and writes return false.
DeviceIDTool::DeviceIDTool(std::shared_ptr<platform::I_SecureStore> store,
                           std::shared_ptr<platform::I_Preferences> prefs)
    : store_(std::move(store)), prefs_(std::move(prefs))
{
}

std::string DeviceIDTool::fileSuiteName() { return platform::getCachesDir() + "statcfg.ini"; }

std::string DeviceIDTool::getIDFA()
{
    // Static, so it builds its own tool on the platform's stores; stores handed to another
    // instance have no part in it.
    DeviceIDTool tool;
    if (auto kept = tool.readIDFAFromKeyChain())
        return *kept;
    const std::string idfa = platform::advertisingIdentifier();
    tool.writeIDFAToKeyChain(idfa);
    return idfa;
}

std::string DeviceIDTool::getDeviceID()
{
    // The file answers first; a hit leaves the store unread.
    if (auto file = readUUIDFromFile())
        return *file;
    if (auto key = readUUIDFrameKey()) {
        writeUUIDToFile(*key);
        return *key;
    }
    const std::string made = createDeviceID();
    // Both copies are written, so either one alone can answer the next call.
    writeUUIDToFile(made);
    writeUUIDToKey(made);
    return made;
}

std::string DeviceIDTool::createDeviceID() { return platform::vendorIdentifier(); }

std::optional<std::string> DeviceIDTool::readUUIDFromFile()
{
    auto suite = prefs_ ? prefs_->suite(fileSuiteName()) : nullptr;
    return suite ? identifierOrNothing(suite->getString(kFileKey)) : std::nullopt;
}

bool DeviceIDTool::writeUUIDToFile(const std::string& uuid)
{
    auto suite = prefs_ ? prefs_->suite(fileSuiteName()) : nullptr;
    return suite && suite->setString(kFileKey, uuid);
}

std::optional<std::string> DeviceIDTool::readUUIDFrameKey()
{
    return store_ ? identifierOrNothing(store_->read(kKeychainService, kDeviceIdAccount)) : std::nullopt;
}

bool DeviceIDTool::writeUUIDToKey(const std::string& uuid)
{
    return store_ && store_->write(kKeychainService, kDeviceIdAccount, uuid);
}

std::optional<std::string> DeviceIDTool::readIDFAFromKeyChain()
{
    return store_ ? identifierOrNothing(store_->read(kKeychainService, kIdfaAccount)) : std::nullopt;
}

bool DeviceIDTool::writeIDFAToKeyChain(const std::string& idfa)
{
    return store_ && store_->write(kKeychainService, kIdfaAccount, idfa);
}

} // namespace sdk
