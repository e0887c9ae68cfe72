// The source of the lifecycle's memory warning on Linux. The system sends no
// warning of its own, so the main loop polls how much memory is left and
// raises the warning when it runs low.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Bytes the process can still get: MemAvailable of <procDir>/meminfo, lowered
// to the room left under every cgroup v2 limit from this process's group (as
// <procDir>/self/cgroup names it) up to <cgroupDir> (memory.max minus
// memory.current, 0 when over). Empty when neither can be read.
std::optional<std::int64_t> readAvailableMemory(const std::string& procDir = "/proc",
                                                const std::string& cgroupDir = "/sys/fs/cgroup");

using MemoryReader = std::function<std::optional<std::int64_t>()>;

// Replaces the reading a default MemoryWatch takes (tests); an empty function
// restores readAvailableMemory. Main thread only.
void setAvailableMemoryReader(MemoryReader reader);
std::optional<std::int64_t> availableMemory();

class MemoryWatch {
public:
    static constexpr std::int64_t kLowBytes = std::int64_t(256) << 20;
    static constexpr std::int64_t kPeriodMs = 5000;

    // Without a reader it takes availableMemory().
    explicit MemoryWatch(MemoryReader reader = {}, std::int64_t lowBytes = kLowBytes,
                         std::int64_t periodMs = kPeriodMs);

    // Reads the memory on the first call and then once a period has passed on
    // the monotonic clock. Raises the memory warning when a reading falls below
    // the threshold, once per low period: the next warning needs a reading at or
    // above it first. An unreadable reading changes nothing. True when it raised.
    bool poll();

private:
    MemoryReader reader_;
    std::int64_t lowBytes_;
    std::int64_t periodMs_;
    bool read_ = false;
    std::int64_t lastReadMs_ = 0;
    bool low_ = false;
};

} // namespace platform
