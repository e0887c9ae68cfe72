// A fresh data folder for one test, and with it a fresh secure store beside
// it; the process's stores and preferences go back to the files.
#pragma once

#include "base/Platform.h"
#include "platform/Preferences.h"
#include "platform/SecureStore.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <string>

namespace testsupport {

class ScopedDataDir {
public:
    ScopedDataDir() : root_(makeTempDir()), data_(root_ + "/data")
    {
        platform::setDataDirOverride(data_);
        platform::setSecureStore(nullptr);
        platform::setPreferences(nullptr);
    }
    ~ScopedDataDir()
    {
        platform::setDataDirOverride("");
        const std::string cmd = "chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    ScopedDataDir(const ScopedDataDir&) = delete;
    ScopedDataDir& operator=(const ScopedDataDir&) = delete;

    const std::string& data() const { return data_; }
    std::string keychain() const { return data_ + "-keychain"; }
    // A reinstall: the data folder goes, the secure store beside it stays.
    void removeDataFolder() const
    {
        const std::string cmd = "rm -rf '" + data_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }

private:
    std::string root_;
    std::string data_;
};

} // namespace testsupport
