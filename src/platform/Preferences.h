// Preference suites: small named sets of texts and integers that the SDK keeps
// between starts (the signed-in account, the file copy of the device id).
// Every change writes the suite's file whole and atomically, mode 0600.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class I_PreferenceSuite {
public:
    // A text, or an integer as its decimal text; nothing for a missing key.
    virtual std::optional<std::string> getString(const std::string& key) = 0;
    // An integer, or the leading integer of a text; 0 for a missing key.
    virtual std::int64_t getInteger(const std::string& key) = 0;
    virtual bool has(const std::string& key) = 0;
    // Each change is written at once; false when the file could not be
    // written (the value is then kept only until the process ends).
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    virtual bool setInteger(const std::string& key, std::int64_t value) = 0;
    virtual bool remove(const std::string& key) = 0;
    // Writes the suite again; false when it cannot be written.
    virtual bool synchronize() = 0;
    virtual ~I_PreferenceSuite() = default;
};

class I_Preferences {
public:
    // The suite of that name (the same object for the same name while it is
    // held), or null for a name that cannot name a suite.
    virtual std::shared_ptr<I_PreferenceSuite> suite(const std::string& name) = 0;
    virtual ~I_Preferences() = default;
};

// Suites kept in files: a name that is an absolute path inside the data
// folder names the file at that path with ".plist" appended; a plain name
// (letters, digits, ".", "_", "-", at most 128) is "<data>/Preferences/<name>.plist".
// A file that is there but cannot be read reads as an empty suite and is
// never replaced.
class FilePreferences : public I_Preferences {
public:
    std::shared_ptr<I_PreferenceSuite> suite(const std::string& name) override;
    // The file of a suite name; "" when the name is refused.
    static std::string suitePath(const std::string& name);
};

// The process's preferences: the ones set by setPreferences, else files.
std::shared_ptr<I_Preferences> preferences();
void setPreferences(std::shared_ptr<I_Preferences> prefs);

} // namespace platform
