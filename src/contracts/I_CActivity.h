// The activities window "CActivity" (key H, the side bar's copy button): a
// horizontal strip of activity cards from "activity.jml" with the times and
// remaining entries the server reports ("select_open_activity" answered by
// "获取所有活动"); the local clock decides whether a card's button says not
// started, enter or ended, and enter asks the server for the activity's copy
// ("add_to_activity_copy"). The UI makes the one instance, fills the hooks,
// calls start once, routes keys and touches to it and tells it when the
// player is inside an instance. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"
#include "contracts/I_PropsPurchase.h"

#include <functional>

class I_CActivity : public I_HudPanel {
public:
    // Hooks the UI fills; an empty hook is not called.
    std::function<void(bool panelOpen)> cameraLock;
    std::function<void(bool visible)> hudVisible;
    // Opens the store on a page (the points button's page).
    std::function<void(storePageType page)> openStore;

    // Scales and the reply handler; once.
    virtual void start() = 0;
    // The current map is an instance: the window does not open there.
    virtual void setInInstance(bool inside) = 0;
};
