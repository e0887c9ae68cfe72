/*
 * Keeps named sets of values in property list files. A name becomes a path and the path one shared
 * suite object, which loads its file when built, answers reads from memory and rewrites the file
 * on each change. Each suite guards its values with its own mutex, while a global one guards the
 * table of live suites and the process-wide replacement. The table holds weak pointers, so a suite
 * goes away with its last user and is loaded anew when next asked for.
 */
#include "platform/Preferences.h"

#include "base/Platform.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace {

std::int64_t leadingInteger(const std::string& text)
{
    // "12abc" gives 12 and "abc" gives 0; a number out of range stops at the nearest limit of the
    // type.
    return static_cast<std::int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// One file's values in memory. values_ is a dictionary once the constructor ends, whichever way
// the reading went, and the edits below rely on that.
class FileSuite : public I_PreferenceSuite {
public:
    explicit FileSuite(std::string path) : path_(std::move(path))
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (readPlistFile(path_, values_, PlistValue::Kind::Dictionary)) {
        case PlistRead::Ok:
            break;
        case PlistRead::Absent:
            // Also reached when a damaged file was moved aside: the path is free then, so the
            // suite may write a new file there.
            values_ = PlistValue::dictionary();
            break;
        case PlistRead::Unreadable:
            values_ = PlistValue::dictionary();
            // Leaves what is at the path untouched: changes stay in memory and each save reports
            // false.
            writable_ = false;
            break;
        }
    }

    std::optional<std::string> getString(const std::string& key) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const PlistValue* v = values_.find(key);
        if (!v)
            return std::nullopt;
        if (v->is(PlistValue::Kind::String))
            return v->text();
        // A boolean reads as "1" or "0". Other kinds give no text, although has() still finds the
        // key.
        if (v->is(PlistValue::Kind::Integer) || v->is(PlistValue::Kind::Boolean))
            return std::to_string(v->asInteger());
        return std::nullopt;
    }

    std::int64_t getInteger(const std::string& key) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const PlistValue* v = values_.find(key);
        if (!v)
            return 0;
        return v->is(PlistValue::Kind::String) ? leadingInteger(v->text()) : v->asInteger();
    }

    bool has(const std::string& key) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.find(key) != nullptr;
    }

    bool setString(const std::string& key, const std::string& value) override
    {
        return change([&] { values_.entries()[key] = PlistValue::string(value); });
    }

    bool setInteger(const std::string& key, std::int64_t value) override
    {
        return change([&] { values_.entries()[key] = PlistValue::integer(value); });
    }

    bool remove(const std::string& key) override
    {
        return change([&] { values_.entries().erase(key); });
    }

    bool synchronize() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return save();
    }

private:
    template <class F>
    bool change(F&& edit)
    {
        // Edit and save share one lock, so the file is written in the order of the edits. A failed
        // save does not take the edit back.
        std::lock_guard<std::mutex> lock(mutex_);
        edit();
        return save();
    }

    bool save()
    {
        // Called with mutex_ held; the mutex is not recursive, so it must not be locked here
        // again.
        if (!writable_)
            return false;
        const auto slash = path_.rfind('/');
        // The folder is made at the first save, not when a suite is opened. A file directly under
        // "/" needs none.
        if (slash != std::string::npos && slash > 0 && !ensureDir(path_.substr(0, slash)))
            return false;
        return writePlistFile(path_, values_);
    }

    std::mutex mutex_;
    std::string path_;
    PlistValue values_;
    bool writable_ = true;
};

std::mutex g_suitesMutex;
// Keyed by path, not by name: a plain name and the absolute path of the same file then share one
// object and do not overwrite each other's changes.
std::map<std::string, std::weak_ptr<FileSuite>> g_suites;
std::shared_ptr<I_Preferences> g_override;

} // namespace

std::string FilePreferences::suitePath(const std::string& name)
{
    const std::string data = chosenDocumentsDir();
    if (!name.empty() && name[0] == '/') {
        // Only inside the data folder, and with no step out of it.
        if (name.size() > 1024 || name.compare(0, data.size() + 1, data + "/") != 0 ||
            name.find("/../") != std::string::npos || name.find("/./") != std::string::npos ||
            name.back() == '/' || name.find('\0') != std::string::npos)
            return std::string();
        const std::string rest = name.substr(data.size() + 1);
        // A step up at the very end, as in "a/..", has no slash after it, so the search for "/../"
        // above does not see it.
        if (rest.empty() || rest == ".." || rest.compare(0, 3, "../") == 0 ||
            (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "/..") == 0))
            return std::string();
        return name + ".plist";
    }
    return isPlainFileName(name) ? data + "/Preferences/" + name + ".plist" : std::string();
}

std::shared_ptr<I_PreferenceSuite> FilePreferences::suite(const std::string& name)
{
    const std::string path = suitePath(name);
    if (path.empty())
        return nullptr;
    // Held over both lookup and creation, so two threads asking for one path cannot each build a
    // suite for it.
    std::lock_guard<std::mutex> lock(g_suitesMutex);
    if (auto held = g_suites[path].lock())
        return held;
    auto made = std::make_shared<FileSuite>(path);
    g_suites[path] = made;
    return made;
}

std::shared_ptr<I_Preferences> preferences()
{
    std::lock_guard<std::mutex> lock(g_suitesMutex);
    if (g_override)
        return g_override;
    static auto files = std::make_shared<FilePreferences>();
    return files;
}

void setPreferences(std::shared_ptr<I_Preferences> prefs)
{
    std::lock_guard<std::mutex> lock(g_suitesMutex);
    // Null brings the file-backed preferences back. Suites already handed out stay with their
    // holders.
    g_override = std::move(prefs);
}

} // namespace platform
