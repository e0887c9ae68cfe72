#include "core/config/UserOptions.h"

#include "core/config/DataFiles.h"
#include "core/config/SaveOption.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

#include <memory>
#include <mutex>
#include <string>

namespace useroptions {

namespace {

// The store is not a manager instance: freeing every module (the end of a
// run, a test's clean-up) must not free it under the modules still reading it,
// nor let a new instance at the same address be taken for it.
struct Store {
    std::mutex mutex;
    std::unique_ptr<SaveOption> options;
    std::wstring dir; // the writable directory it was loaded from
    bool loaded = false;
};

// Never destroyed: modules freed at exit may still ask for it.
Store& store()
{
    static Store* s = new Store();
    return *s;
}

// Empty before the resource root is known: a bare relative path would read
// whatever lies where the process stands.
std::wstring shippedPath()
{
    const std::wstring root = utf8ToWide(platform::resourceRoot());
    return root.empty() ? std::wstring() : root + L"config/user_option.xml";
}

// The shipped options in place of a file that was damaged and set aside, as
// on a first start.
bool replaceWithShipped(const std::wstring& path)
{
    std::string bytes, target;
    return !shippedPath().empty() && datafiles::toUtf8Path(path.c_str(), datafiles::kOptionPathBytes, target) &&
           datafiles::readRegularFile(wideToUtf8(shippedPath()), bytes) &&
           platform::writeFileAtomically(target, bytes);
}

// A whole decimal int (blanks around it allowed), as getInt reads it.
bool readInt(const wchar_t* text, long& value)
{
    wchar_t* end = nullptr;
    errno = 0;
    value = std::wcstol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return false;
    while (std::iswspace(static_cast<wint_t>(*end)))
        ++end;
    return *end == L'\0';
}

// Every key the player's file lacks takes the shipped file's value, and so
// does a value outside the range the game can be played with (a view range of
// 0, a turning speed of 0). Saved at once, so the file on disk is whole too.
void fillFromShipped(SaveOption& options)
{
    SaveOption shipped;
    if (shippedPath().empty() || !shipped.load(shippedPath().c_str()))
        return;
    std::vector<std::string> mended;
    for (const std::wstring& key : shipped.valueKeys()) {
        if (!options.has(key.c_str())) {
            options.setString(key.c_str(), shipped.getString(key.c_str()));
            mended.push_back(wideToUtf8(key) + " (missing)");
        }
    }
    for (const Range& range : ranges()) {
        if (!shipped.has(range.key) || range.maximum < range.minimum)
            continue;
        long value = 0;
        if (readInt(options.getString(range.key), value) && value >= range.minimum && value <= range.maximum)
            continue;
        options.setString(range.key, shipped.getString(range.key));
        mended.push_back(wideToUtf8(range.key) + " (out of range)");
    }
    if (mended.empty())
        return;
    std::string list;
    for (const std::string& key : mended)
        list += (list.empty() ? "" : ", ") + key;
    datafiles::report(utf8ToWide("user options: the shipped values are used for " + list));
    options.save();
}

I_SaveOption* openLocked(Store& s, const PlugContext& ctx)
{
    auto fresh = std::make_unique<SaveOption>();
    fresh->requireRoot(L"set");
    const std::wstring dir = ctx.writableDir;
    const std::wstring path = dir + L"user_option.xml";
    // Without a user folder the options live in memory only, as on a first
    // start: a bare file name would read and write wherever the process stands.
    bool loaded = !dir.empty() && fresh->load(path.c_str());
    // A damaged file was moved aside: the game goes on from the shipped
    // options, as on a first start.
    if (!loaded && fresh->wasSetAside() && replaceWithShipped(path))
        loaded = fresh->load(path.c_str());
    if (loaded)
        fillFromShipped(*fresh);
    I_SaveOption* published = Plug::find(svc::UserOption);
    if (!published || published == s.options.get())
        Plug::publish(svc::UserOption, fresh.get());
    s.options = std::move(fresh); // the old one goes once the new one is published
    s.dir = dir;
    s.loaded = loaded;
    return s.options.get();
}

} // namespace

std::vector<Range> ranges()
{
    int turnMin = 0, turnMax = -1;
    SaveOption bounds;
    if (*platform::resourceRoot() && bounds.load((utf8ToWide(platform::resourceRoot()) + L"config/option.xml").c_str())) {
        turnMin = bounds.getInt(L"set.rotateSpeed.maxout0");
        turnMax = bounds.getInt(L"set.rotateSpeed.maxout1");
    }
    return {{kMusicVolume, 0, 100},
            {kSoundVolume, 0, 100},
            {kVisibility, kVisibilityMin, kVisibilityMax},
            {kViewSpeed, turnMin, turnMax}};
}

I_SaveOption* open()
{
    PlugContext* ctx = Plug::context();
    if (!ctx)
        return nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return openLocked(s, *ctx);
}

I_SaveOption* get()
{
    PlugContext* ctx = Plug::context();
    if (!ctx)
        return nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    I_SaveOption* published = Plug::find(svc::UserOption);
    // Somebody else's store (a test's) is used as it is.
    if (published && published != s.options.get())
        return published;
    if (published && s.dir == ctx->writableDir)
        return published;
    return openLocked(s, *ctx);
}

void close()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.options && Plug::find(svc::UserOption) == s.options.get())
        Plug::publish(svc::UserOption, nullptr);
    s.options.reset();
    s.dir.clear();
    s.loaded = false;
}

bool loaded()
{
    I_SaveOption* options = get();
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return options && (options != s.options.get() || s.loaded);
}

} // namespace useroptions
