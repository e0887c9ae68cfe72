// The game-server protocol client: every module talks to the game server
// through it. Senders and registrations are called on the main thread; every
// handler runs on the main thread inside update(), which the map layer calls
// once per frame (and a 20 ms timer while the link is lost).
#pragma once

#include "net/NetRecords.h"

#include <functional>

class I_TimerFactory;

// Raw handlers of named server messages (message 38).
class I_RegNetCallback {
public:
    // id <= 0: appended for the client's life; id > 0: stored under (name, id),
    // replacing what was there. Called with (data, data length).
    virtual void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int id) = 0;
    virtual void unregNetCallback(const wchar_t* name, int id) = 0;

protected:
    ~I_RegNetCallback() = default;
};

// Every sender returns true once the transport has taken its frame, false when
// the frame was refused (bad arguments, a text too long for its field) or
// dropped (link lost, or the send queue stayed full too long).
class I_NetClient : public I_RegNetCallback {
public:
    virtual bool sendNamedMsg(const wchar_t* name, const void* data, int len) = 0;
    virtual bool init() = 0;
    virtual bool start(const char* host, int port) = 0;
    virtual bool insertCube(const ins_cube* cube, bool flag) = 0;
    virtual bool insertCubes(const ins_cube* cubes, int count, bool flag) = 0;
    virtual bool digCube(pos_t<int> cube, bool flag) = 0;
    virtual bool modifyCube(modif_cube cube) = 0;
    virtual bool operateCube(pos_t<int> cube) = 0;
    virtual bool requestChunk(pos_t<short> chunk) = 0;
    // A JSON command name or a local event name; fn receives the context text.
    virtual void regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn) = 0;
    virtual bool sendCmd(const wchar_t* name, const wchar_t* text) = 0;
    virtual void update() = 0;
    virtual bool login(const wchar_t* account) = 0;
    virtual bool sendShot(const shootArrowInfo* shot) = 0;
    virtual bool sendMsg20(int playerId) = 0;
    virtual bool sendMsg22(int creatureId) = 0;
    virtual bool changeProperty(const wchar_t* key, const wchar_t* val) = 0;
    virtual bool sendRecord30(message_talk* record) = 0;
    virtual bool completeMainTask(int task) = 0;
    virtual bool addToActivityCopy(int activity) = 0;
    virtual bool selectOpenActivity() = 0;
    virtual bool addScore(int score) = 0;
    virtual bool reduceScore(int score) = 0;
    virtual void setTimerFactory(I_TimerFactory* factory) = 0;
    virtual bool getOnlineReward(int reward) = 0;
    virtual bool selectOnlineReward() = 0;
    virtual ~I_NetClient() = default;

    // Assigned directly by the modules that want them; empty ones are skipped.
    std::function<void(bool connected)> onConnect;
    std::function<void()> onDisconnect;
    std::function<void()> onReconnect;
    std::function<void()> onReconnectFail;
};
