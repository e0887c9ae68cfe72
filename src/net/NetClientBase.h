// The registration half of the game-server client: it owns the dispatcher
// that holds every handler other modules register.
#pragma once

#include "net/I_NetClient.h"
#include "net/MsgDispatcher.h"

class NetClientBase : public I_NetClient {
public:
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int id) override;
    void unregNetCallback(const wchar_t* name, int id) override;

protected:
    MsgDispatcher dispatcher_;
};
