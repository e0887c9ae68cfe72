// The shared context block every module reaches through the manager: the
// service registry, the writable directory and the engine block.
#pragma once

#include <cwchar>

struct EngineBlock;
namespace Plug {
class PlugSingleton;
}

struct PlugContext {
    wchar_t writableDir[512] = {0};     // with a trailing "/"; written once by start-up
    EngineBlock* engineBlock = nullptr; // written once by xClient::init
    Plug::PlugSingleton* singleton = nullptr;
};
