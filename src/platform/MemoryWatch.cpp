/*
 * Measures how much memory the process can still get and turns a low reading into the
 * application's memory warning. A poll asks the watch's own reader, else the replaceable
 * process-wide one, else the kernel's files, where the smaller of the system-wide figure and the
 * room under the cgroup limits counts. A source that cannot be read stays an empty optional
 * through these steps, so it is not mistaken for zero bytes left. The process-wide reader is a
 * shared slot without a lock.
 */
#include "platform/MemoryWatch.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/util/high_resolution_timer.h"
#include "platform/App.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

MemoryReader& readerSlot()
{
    // Built on first use, so setting a reader does not depend on the order in which static objects
    // are initialised.
    static MemoryReader reader;
    return reader;
}

// The first line of a small file, without surrounding blanks; empty when unreadable.
std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    const auto b = line.find_first_not_of(" \t\r");
    const auto e = line.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
}

std::optional<std::int64_t> parseBytes(const std::string& text)
{
    // Only digits pass: strtoull alone would accept "-1" and wrap it to a huge value. The word
    // "max" and the empty text of an unreadable file end here too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoull reports overflow through errno and leaves it alone on success, so an old value must
    // be cleared first.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::optional<std::int64_t> memAvailable(const std::string& procDir)
{
    std::ifstream in(procDir + "/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, unit;
        long long kb = -1;
        if (!(fields >> key >> kb) || key != "MemAvailable:" || kb < 0)
            continue;
        fields >> unit;
        if (!unit.empty() && unit != "kB")
            return std::nullopt;
        // "MemAvailable: 2048 kB" gives 2097152 bytes.
        return static_cast<std::int64_t>(kb) * 1024;
    }
    return std::nullopt;
}

// The v2 group of this process, as "/a/b" ("" for the root); empty optional
// when the process sits in no v2 hierarchy.
std::optional<std::string> ownGroup(const std::string& procDir)
{
    std::ifstream in(procDir + "/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // The v2 line has hierarchy number 0 and no controller names: "0::/a/b" gives "/a/b".
        // Lines of v1 hierarchies are passed over.
        if (line.rfind("0::", 0) != 0)
            continue;
        std::string path = line.substr(3);
        // A group outside our cgroup namespace shows as "/../x": not ours to read.
        if (path.empty() || path[0] != '/' || (path + "/").find("/../") != std::string::npos)
            return std::nullopt;
        // The root "/" becomes "", which is what ends the upward walk in cgroupRoom.
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return path;
    }
    return std::nullopt;
}

// The least room under the limits of the group and its parents.
std::optional<std::int64_t> cgroupRoom(const std::string& procDir, const std::string& cgroupDir)
{
    std::optional<std::string> group = ownGroup(procDir);
    if (!group)
        return std::nullopt;
    std::optional<std::int64_t> room;
    std::string path = *group;
    // For "/a/b" this reads "/a/b", "/a" and then "", the root of the hierarchy, before it stops.
    for (;;) {
        const std::string dir = cgroupDir + path;
        const std::optional<std::int64_t> max = parseBytes(firstLine(dir + "/memory.max")); // "max": no limit
        const std::optional<std::int64_t> current = parseBytes(firstLine(dir + "/memory.current"));
        // A level without a limit, or with either file unreadable, is skipped, but its parents
        // still count.
        if (max && current) {
            const std::int64_t left = std::max<std::int64_t>(0, *max - *current);
            room = room ? std::min(*room, left) : left;
        }
        if (path.empty())
            break;
        path.erase(path.rfind('/'));
    }
    return room;
}

void logLine(const wchar_t* text)
{
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log)
        ctx->engineBlock->log(text);
}

} // namespace

std::optional<std::int64_t> readAvailableMemory(const std::string& procDir, const std::string& cgroupDir)
{
    const std::optional<std::int64_t> system = memAvailable(procDir);
    const std::optional<std::int64_t> group = cgroupRoom(procDir, cgroupDir);
    if (system && group)
        return std::min(*system, *group);
    return system ? system : group;
}

void setAvailableMemoryReader(MemoryReader reader) { readerSlot() = std::move(reader); }

std::optional<std::int64_t> availableMemory()
{
    const MemoryReader& reader = readerSlot();
    return reader ? reader() : readAvailableMemory();
}

MemoryWatch::MemoryWatch(MemoryReader reader, std::int64_t lowBytes, std::int64_t periodMs)
    : reader_(std::move(reader)), lowBytes_(lowBytes), periodMs_(periodMs)
{}

bool MemoryWatch::poll()
{
    const std::int64_t now = util::steadyMillis();
    // read_ lets the first call through whatever the clock says.
    if (read_ && now - lastReadMs_ < periodMs_)
        return false;
    // Noted before the reading, so a source that fails is also asked just once a period.
    read_ = true;
    lastReadMs_ = now;
    const std::optional<std::int64_t> available = reader_ ? reader_() : availableMemory();
    if (!available)
        return false;
    // A reading equal to the threshold counts as enough and arms the warning again.
    if (*available >= lowBytes_) {
        low_ = false;
        return false;
    }
    if (low_)
        return false;
    low_ = true;
    // The shift gives whole MiB, rounded down: 200000000 bytes show as 190.
    const std::wstring text = L"low memory: " + std::to_wstring(*available >> 20) + L" MiB available";
    logLine(text.c_str());
    applicationDidReceiveMemoryWarning();
    return true;
}

} // namespace platform
