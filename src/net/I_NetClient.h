// The game-server protocol client: every module talks to the game server
// through it. Senders and registrations are called on the main thread; every
// handler runs on the main thread inside update(), which the map layer calls
// once per frame (and a 20 ms timer while the link is lost).
#pragma once

#include "net/MsgIds.h"
#include "net/NetRecords.h"

#include <functional>
#include <string>

class I_ChunkSink;
class I_TimerFactory;
class I_BACK_PACK;
class I_SHOP;
class I_SCENE;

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
    virtual bool insertCube(const ins_cube* cube, EditSound sound) = 0;
    virtual bool insertCubes(const ins_cube* cubes, int count, EditSound sound) = 0;
    virtual bool digCube(pos_t<int> cube, EditSound sound) = 0;
    virtual bool modifyCube(modif_cube cube) = 0;
    virtual bool operateCube(pos_t<int> cube) = 0;
    virtual bool requestChunk(pos_t<short> chunk) = 0;
    // Chunk requests still held back (the link had no room for them yet) for
    // chunks that `wanted` refuses are not sent after all: the map has moved
    // on from the place they were for.
    virtual void withdrawChunkRequests(const std::function<bool(pos_t<short>)>& wanted) { (void)wanted; }
    // A request for the chunk has been sent and is still awaited (neither
    // answered nor given up on): asking again would only double it.
    virtual bool chunkRequestOnItsWay(pos_t<short> chunk) const
    {
        (void)chunk;
        return false;
    }
    // Message 143 (a cube changed); registrations last for the client's life.
    virtual void regOnCubeChanged(std::function<void(const modif_cube*)> fn) = 0;
    // A JSON command name or a local event name; fn receives the context text.
    virtual void regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn) = 0;
    // What became of the link, as the client itself saw it; a server's text
    // never reaches these. Lost: the link went down (the automatic
    // reconnection follows). Back: the reconnection has a new link. Replaced:
    // the link was let go for a new one made as at the start (the player's
    // retry); whatever the old one carried is lost as with Lost. LoggedIn:
    // the server answered this link's login or relogin ("isLogined").
    enum class LinkEvent { Lost, Back, Replaced, LoggedIn };
    // Registrations last for the client's life.
    virtual void regLinkEvent(std::function<void(LinkEvent)> fn) { (void)fn; }
    virtual bool sendCmd(const wchar_t* name, const wchar_t* text) = 0;
    virtual void update() = 0;
    virtual bool login(const wchar_t* account) = 0;
    // The account the last login named; "" before any.
    virtual std::wstring loginAccount() const { return std::wstring(); }
    virtual bool sendShot(const shootArrowInfo* shot) = 0;
    virtual bool hitPlayer(int playerId) = 0;
    virtual bool hitCreature(int creatureId) = 0;
    virtual bool changeProperty(const wchar_t* key, const wchar_t* val) = 0;
    // The value of a property the server synchronises ("synproperty").
    virtual void regOnPropertyInit(const wchar_t* key, std::function<void(const wchar_t* val)> fn) = 0;
    virtual bool sendChatLine(message_talk* record) = 0;
    // Views for the inventory, the store and the scene; they live as long as the client.
    virtual I_BACK_PACK* getBackPack() = 0;
    virtual I_SHOP* getShop() = 0;
    virtual I_SCENE* getScene() = 0;
    virtual bool completeMainTask(int task) = 0;
    virtual bool addToActivityCopy(int activity) = 0;
    virtual bool selectOpenActivity() = 0;
    virtual bool addScore(int score) = 0;
    virtual bool reduceScore(int score) = 0;
    virtual void setTimerFactory(I_TimerFactory* factory) = 0;
    virtual bool getOnlineReward(int reward) = 0;
    virtual bool selectOnlineReward() = 0;
    // Named messages "注册结果" and "改名结果"; fn gets the data.
    virtual void regOnRegisterPlayer(std::function<void(const void* data)> fn) = 0;
    virtual void regOnChangeName(std::function<void(const void* data)> fn) = 0;
    virtual ~I_NetClient() = default;

    // Where chunk records (129, inflated) and no-chunk answers (130) go; set by
    // the map layer at its start. Without one they are dropped.
    I_ChunkSink* chunkSink = nullptr;

    // Assigned directly by the modules that want them; empty ones are skipped.
    // Pointers handed to them are valid only during the call.
    std::function<void(pos_t<int>, int state)> onFurnaceFire;  // furnace fire
    std::function<void(pos_t<int>)> onCubeRemoved;             // 139
    std::function<void(ins_cube)> onCubeInserted;              // 138
    std::function<void(ins_cube*, int count)> onCubesInserted; // 142
    std::function<void()> onIdOnline;                          // "ID已经在线"
    std::function<void(const ProtectedLot*)> onProtectedLots;
    std::function<void(bool connected)> onConnect;
    std::function<void()> onDisconnect;
    std::function<void()> onReconnect;
    std::function<void()> onReconnectFail;
    std::function<void(pos_t<int>, int playerId)> onPlayerPosSet;
    std::function<void(const wchar_t* key, const wchar_t* val)> onSynProperty;
    std::function<void(ObjStat)> onAvatarState;
    std::function<void(shootArrowInfo)> onShot; // 156
    std::function<void(int playerId)> onPlayerHurt; // a player was hurt
    std::function<void(int id1, int id2)> onHurtByAnim;
    std::function<void(const LocPlyAtt&)> onLocPlyAtt; // never called by the client
    std::function<void(message_talk*)> onTalk;         // 173
    std::function<void(MsgBackCode)> onMsgBack;        // 181
    std::function<void(int)> onPlayerTask;
    std::function<void(int amount)> onExperienceGained; // experience gained
    std::function<void(const void* records, int count)> onUnreadRecords;
    std::function<void(int)> onTotalScore;
    std::function<void(Msg_player_die*)> onPlayerDied;
    std::function<void(OnlineReward*, int count)> onOnlineRewards;
    std::function<void(int rewardKey)> onOnlineRewardGranted;
    std::function<void(int playerId, const wchar_t* familyName, int playerLv)> onOtherPlayerAttr;
};
