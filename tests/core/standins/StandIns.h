// Stand-ins for the modules the client driver calls ("GameSDK", "StartUI",
// "URLRequest", "UI", "World", "ChatForm"). Those the program does not have
// yet are registered under their names in the test binary; those it has are
// put in place of the real ones by a StandInScope (the "World" stand-in by a
// WorldStandIn). Every call is written to one journal so tests can check the
// driver's order.
#pragma once

#include "support/ScopedModule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_TimerFactory;

namespace standins {

struct Journal {
    std::vector<std::string> calls;
    // What the stand-ins answer.
    std::wstring announcement;    // URLRequest::request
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

// The module names the stand-ins hold for good in the test binary (modules
// the program does not have yet): none at present.
inline const std::vector<std::string> kRegisteredNames{};

// While it lives, "ChatForm", "GameSDK", "StartUI", "UI" and "URLRequest" are the stand-ins.
class StandInScope {
public:
    StandInScope();
    ~StandInScope();

private:
    std::vector<std::unique_ptr<testsupport::ScopedModule>> modules_;
};

// While it lives, "World" is the stand-in.
class WorldStandIn {
public:
    WorldStandIn();
    ~WorldStandIn();

private:
    std::unique_ptr<testsupport::ScopedModule> module_;
};

} // namespace standins
