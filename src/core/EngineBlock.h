// The one block of shared engine state and driver services. The client driver
// embeds it, zeroes it in init and publishes it as PlugContext::engineBlock;
// every module reaches the engine and the driver's services through it.
#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>
#include <string>
#include <thread>

namespace irr {
class IrrlichtDevice;
namespace scene {
class IMetaTriangleSelector;
}
} // namespace irr

class I_gEngine;
class I_EventReceiver;

using ConfigCache = std::map<std::wstring, boost::property_tree::wptree>;

struct EngineBlock {
    irr::IrrlichtDevice* device = nullptr;
    irr::scene::IMetaTriangleSelector* worldSelector = nullptr;
    I_gEngine* engine = nullptr;
    I_EventReceiver* eventReceiver = nullptr;
    std::function<void(double)> progress;
    std::function<void(std::thread::id, wchar_t*)> logThread;
    std::function<void(const wchar_t*)> log;
    std::function<void(std::function<void()>)> postTask;
    std::function<bool()> runTasks;
    std::function<void()> drawFrame;
    std::function<void(const wchar_t*)> showTip;
    bool autoTesting = false;
    bool skipRender = false;
    bool checkError = false;
    bool localMap = false;
    bool netMode = false;
    bool threadedRender = false;
    int renderMode = 0;
    bool textInputActive = false;
    // True while the player stands in a loaded map: set by the first load and
    // at the end of each leap, cleared while a leap or a map change loads.
    bool mapReady = false;
    ConfigCache* configCache = nullptr;
    int language = 0; // 0 Chinese, 1 English
    wchar_t uiMediaPath[512] = {0};
};
