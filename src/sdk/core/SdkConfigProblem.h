// Why the SDK's configuration file cannot be used: "" when it can. With a
// problem the configuration (sdkConfig) is empty, so no request goes
// anywhere, and the SDK's initialisation tells the player instead of asking
// the web API. The file is refused when it is missing, over 64 KiB, no JSON
// object, a key holds another kind of value than its own, there is no web API
// address, or an address is neither https nor http to this machine (the
// landing address: http to this machine only).
#pragma once

#include <string>

namespace sdk {

// Reads the configuration first when it has not been read yet.
std::string sdkConfigProblem();
// Replaces the problem of the configuration in use (tests; setSdkConfig clears it).
void setSdkConfigProblem(std::string problem);
// The checks of the file's text alone: "" when it can be used.
std::string sdkConfigTextProblem(const std::string& json);

} // namespace sdk
