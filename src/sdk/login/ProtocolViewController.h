// `ProtocolViewController`: the user agreement, presented over the
// registration screen. The agreement is the page "quenrixProtocol.html" of
// the SDK's resource folder; it opens in the player's browser, and the screen
// shows the agreement's title with a bar whose controls close it. Main
// thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <string>

namespace sdk {

class ProtocolViewController : public BestViewController {
public:
    void viewDidLoad() override;
    void backClick();

    // The agreement page's path in the resource folder.
    static std::string protocolPath();
    // Whether the browser took the page when the screen loaded.
    bool pageOpened() const { return pageOpened_; }

private:
    bool pageOpened_ = false;
};

} // namespace sdk
