/*
 * Passes each diagnostic line to the sink when one is set, else to the network log with an "[sdk]
 * " prefix.
 */
#include "sdk/core/SdkLog.h"

#include "core/text/TextConv.h"
#include "net/NetLog.h"

#include <mutex>

namespace sdk {

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_sink;
} // namespace

void sdkLog(const std::string& line)
{
    // Copied so that the sink runs without the lock and may itself log or replace the sink.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        sink = g_sink;
    }
    if (sink) {
        sink(line);
        return;
    }
    netLog(L"[sdk] " + utf8ToWide(line));
}

void setSdkLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

} // namespace sdk
