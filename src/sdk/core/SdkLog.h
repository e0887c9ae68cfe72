// The SDK's diagnostics: one UTF-8 line at a time to the network modules' log.
// Never give it secrets: tokens, passwords, codes and addresses that carry them.
#pragma once

#include <functional>
#include <string>

namespace sdk {

void sdkLog(const std::string& line);
// Tests watch the lines here; null goes back to the log.
void setSdkLogSink(std::function<void(const std::string&)> sink);

} // namespace sdk
