// Message digests for the SDK's hashes and request signatures (MD5, SHA-1,
// SHA-256 on OpenSSL's libcrypto) and the random bytes behind identifiers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Digest { Md5, Sha1, Sha256 };

// The raw digest of the bytes (16, 20 or 32 bytes); empty only if libcrypto fails.
std::vector<std::uint8_t> digest(Digest kind, const void* data, std::size_t size);

// Lower-case hex, two digits per byte.
std::string lowerHex(const std::uint8_t* bytes, std::size_t count);

// The digest of the bytes in lower-case hex.
std::string digestHex(Digest kind, std::string_view bytes);

// Bytes from the system's cryptographic random source; false when it fails.
bool randomBytes(void* out, std::size_t count);

// Whether the two texts are equal, taking the same time for texts of the
// same length whatever their bytes (for secrets a caller compares against
// what it was sent).
bool equalInConstantTime(std::string_view a, std::string_view b);

// A new random (version 4) UUID in its canonical upper-case text form,
// 36 characters with four hyphens.
std::string randomUuid();

// True for the canonical form randomUuid makes (any version, either case).
bool isUuidText(std::string_view text);

} // namespace platform
