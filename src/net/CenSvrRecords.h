// Wire records of the central server: the SDK sign-in record the client sends
// (message 3), the sign-in answer (66) and one game server of the list (65).
// Packed little-endian layouts; texts are NUL-terminated inside their fields.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

struct _login3sdkRequest {
    char ip[64];       // the device's IPv4 address, dotted
    char deviceId[64]; // the install's advertising id followed by "_ios"
    char gameCode[64]; // the game's code at the account service
    char session[512]; // the session text of the signed-in SDK account (Base64)
};

struct _login3sdkCallBack {
    std::int32_t result; // non-zero: the account was accepted
    char account[1];     // GBK text, NUL-terminated, as long as the payload allows
};

struct GSinfo {
    char name[64]; // GBK
    char host[32]; // host name or dotted IPv4
    std::int32_t port;
    std::int32_t state; // 1 idle, 2 normal, 3 busy, 4 full, 5 maintenance, 6 hidden
    char unused[12];
};

#pragma pack(pop)

static_assert(sizeof(_login3sdkRequest) == 704, "message 3 carries 704 bytes");
static_assert(sizeof(GSinfo) == 116, "a server record is 116 bytes");

// Game-server load states of GSinfo::state.
enum GameServerState {
    kServerIdle = 1,
    kServerNormal,
    kServerBusy,
    kServerFull,
    kServerMaintenance,
    kServerHidden
};

#include <cstring>
#include <string>

// The text of a fixed field: up to its first NUL, never past its end.
template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    const void* nul = std::memchr(field, 0, N);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : N);
}
