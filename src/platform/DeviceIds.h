// The device's identifiers as the system hands them out: a vendor identifier
// and an advertising identifier, random UUIDs (upper-case, 36 characters)
// made on first use and kept in the secure store, so they outlive a
// reinstall. The advertising one can be reset, as a user may reset it.
#pragma once

#include <string>

namespace platform {

// The service and accounts under which the secure store keeps them.
constexpr const char* kDeviceIdService = "cubeclient.device";
constexpr const char* kVendorIdAccount = "vendor-id";
constexpr const char* kAdvertisingIdAccount = "advertising-id";

std::string vendorIdentifier();
std::string advertisingIdentifier();
// Replaces the advertising identifier with a new one and answers it.
std::string resetAdvertisingIdentifier();

// The advertising identifier for the rest of the program; never fails (an id
// that cannot be stored is still answered, and made anew next start).
std::string getAdvertisingId();

} // namespace platform
