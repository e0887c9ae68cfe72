// The two identifiers the publisher's web API knows a device by: the device
// id (the system's vendor identifier, kept once made) and the advertising
// identifier (kept once read, even when the system's is reset later). Each is
// kept in the secure store, which outlives a reinstall; the device id also in
// a preference suite beside the caches folder, restored from the store after
// a reinstall. Main thread; nothing is held between calls.
#pragma once

#include "platform/Preferences.h"
#include "platform/SecureStore.h"

#include <memory>
#include <optional>
#include <string>

namespace sdk {

class DeviceIDTool {
public:
    static constexpr const char* kKeychainService = "YOUR_BUNDLE_SEED.com.quenrix.sdk.userinfo";
    static constexpr const char* kDeviceIdAccount = "LGUUID";
    static constexpr const char* kIdfaAccount = "IDFA";
    static constexpr const char* kFileKey = "UUID";

    DeviceIDTool();
    DeviceIDTool(std::shared_ptr<platform::I_SecureStore> store, std::shared_ptr<platform::I_Preferences> prefs);

    // The kept advertising identifier.
    static std::string getIDFA();
    // The kept device id: the file copy, else the store's (copied back to the
    // file), else a new one written to both.
    std::string getDeviceID();
    std::string createDeviceID();

    std::optional<std::string> readUUIDFromFile();
    bool writeUUIDToFile(const std::string& uuid);
    std::optional<std::string> readUUIDFrameKey();
    bool writeUUIDToKey(const std::string& uuid);
    std::optional<std::string> readIDFAFromKeyChain();
    bool writeIDFAToKeyChain(const std::string& idfa);

    // The suite of the file copy: the caches folder's path with "statcfg.ini"
    // appended directly.
    static std::string fileSuiteName();

private:
    std::shared_ptr<platform::I_SecureStore> store_;
    std::shared_ptr<platform::I_Preferences> prefs_;
};

} // namespace sdk
