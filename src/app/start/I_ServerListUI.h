// The server-list window of the start screen: one row per game server.
#pragma once

#include <string>

class I_ServerListUI {
public:
    // Adds row `index` showing `text`; the flag is not used.
    virtual void setItem(int index, bool flag, std::wstring text) = 0;
    virtual ~I_ServerListUI() = default;
};
