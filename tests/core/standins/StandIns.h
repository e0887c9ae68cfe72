// Stand-ins for the modules the client driver calls but later work builds
// ("GameSDK", "StartUI", "URLRequest", "UI", "World", "ChatForm").
// Registered under those names in the test binary only; every call is written
// to one journal so tests can check the driver's order.
#pragma once

#include <functional>
#include <string>
#include <vector>

class I_TimerFactory;

namespace standins {

struct Journal {
    std::vector<std::string> calls;
    // What the stand-ins answer.
    std::wstring announcement;   // URLRequest::request
    bool startScreenDraws = true; // StartUI::pumpOnce draws an engine frame
    // What they were given.
    std::wstring lastUrl;
    std::wstring billboardText;
    std::function<void()> billboardDone;
    // Run by GameSDK::initSDK, when the bus exists and the driver has not started.
    std::function<void()> onInitSDK;

    void clear() { *this = Journal{}; }
    bool has(const std::string& call) const;
    // Index of the first call with this text; -1 when absent.
    int indexOf(const std::string& call) const;
};

Journal& journal();

// The module names the stand-ins register.
inline const char* const kRegisteredNames[] = {"GameSDK", "StartUI", "URLRequest", "UI", "World", "ChatForm"};

} // namespace standins
