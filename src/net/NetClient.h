#pragma once

#include "net/MsgIds.h"
#include "net/NetClientBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_TcpLayer;
class I_Zlibs;
class I_Timer;

class NetClient : public NetClientBase {
public:
    static constexpr int kProtocolVersion = 104;
    static constexpr int kChunkBufferSize = 819200;
    static constexpr int kJsonMaxChars = 255;    // 512-byte payload of 16-bit units, one 0 unit
    static constexpr int kChatMaxText = kChatLineMaxText;
    static constexpr int kRecipeMaxEntries = 21; // 268-byte crafting request
    static constexpr int kBoardMaxText = 479;    // 512-byte sign text record
    static constexpr int kPumpIntervalMs = 20;
    // A frame the link cannot take yet (its queue is full while the server
    // reads slowly) is held back here, in order, and handed over as the link
    // makes room, on every update() and before every later frame: the main
    // thread waits at most kSendWaitMs once per stall, and nothing the player did is lost
    // while the link stands. What is held counts its body and kBacklogFrameCost
    // more; a link that leaves more than kMaxBacklogBytes unread is not being
    // read at all and is closed, and the reconnection takes over.
    static constexpr std::size_t kMaxBacklogBytes = std::size_t(4) << 20;
    static constexpr std::size_t kBacklogFrameCost = 64;
    // The one short wait a burst gets for the link, in steps.
    static constexpr int kSendWaitMs = 100;
    static constexpr int kSendRetryStepMs = 5;
    // Chunk requests, the one kind of frame the map takes back, wait in the
    // client until the server has answered those before them: at most
    // kChunkRequestsInFlight are on their way at any time (sent, not yet
    // answered with a chunk or "no chunk"), so a later place withdraws the
    // rest, and a server that stops reading has no more than that of places
    // left in its buffers. Other frames go first. A request unanswered after
    // kChunkAnswerWaitMs no longer counts: a server that drops requests does
    // not stop the loading for good, and the request is made again (behind
    // those that wait) if the chunk sink still waits for that chunk. The wait
    // is judged only once the client has taken in every frame that came
    // within it: an answer that came in time is never outwaited by the
    // client's own slow frames, and frames that came later hold nothing. Each
    // time requests run out so with no answer in between, the wait doubles
    // (up to kChunkAnswerWaitMaxMs), so a server that reads nothing for long
    // gets a few such rounds, not one every kChunkAnswerWaitMs.
    // The wire carries no request ids: an answer for a chunk is taken as the
    // answer to its oldest request, and a request that ran out stays the
    // oldest until an answer comes for its chunk. So a late answer to it that
    // crosses the request made again does not free a place the server still
    // holds that second request in.
    static constexpr std::size_t kChunkRequestsInFlight = 32;
    static constexpr int kChunkAnswerWaitMs = 10000;
    static constexpr int kChunkAnswerWaitMaxMs = 160000;
    static constexpr int kReconnectDelayMs = 8000;
    static constexpr int kJsonTextChars = 409600;
    // The protocol-mismatch tip shown to the player: head, the server's text, tail.
    static constexpr const wchar_t* kRefusedHead = L"网络协议不匹配！ ";
    static constexpr const wchar_t* kRefusedTail = L" 请重新下载新版!";

    // Where the link stands. Sends are refused once a connection failed for good.
    enum class LinkState { Idle, Connecting, Connected, Lost, Reconnecting, Failed };

    NetClient();
    ~NetClient() override;
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // I_NetClient
    bool sendNamedMsg(const wchar_t* name, const void* data, int len) override;
    bool init() override;
    bool start(const char* host, int port) override;
    // Drops the link and connects to the same server again as at the start
    // (the player's retry of a server that took the connection and never
    // answered); the outcome arrives through onConnect. False when no
    // connection could start.
    bool connectAgain();
    bool insertCube(const ins_cube* cube, EditSound sound) override;
    bool insertCubes(const ins_cube* cubes, int count, EditSound sound) override;
    bool digCube(pos_t<int> cube, EditSound sound) override;
    bool modifyCube(modif_cube cube) override;
    bool operateCube(pos_t<int> cube) override;
    bool requestChunk(pos_t<short> chunk) override;
    void withdrawChunkRequests(const std::function<bool(pos_t<short>)>& wanted) override;
    bool chunkRequestOnItsWay(pos_t<short> chunk) const override;
    void regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn) override;
    void regLinkEvent(std::function<void(LinkEvent)> fn) override;
    bool sendCmd(const wchar_t* name, const wchar_t* text) override;
    void update() override;
    bool login(const wchar_t* account) override;
    std::wstring loginAccount() const override { return account_; }
    bool sendShot(const shootArrowInfo* shot) override;
    bool hitPlayer(int playerId) override;
    bool hitCreature(int creatureId) override;
    bool changeProperty(const wchar_t* key, const wchar_t* val) override;
    bool sendChatLine(message_talk* record) override;
    bool completeMainTask(int task) override;
    bool addToActivityCopy(int activity) override;
    bool selectOpenActivity() override;
    bool addScore(int score) override;
    bool reduceScore(int score) override;
    void setTimerFactory(I_TimerFactory* factory) override;
    bool getOnlineReward(int reward) override;
    bool selectOnlineReward() override;
    void regOnRegisterPlayer(std::function<void(const void*)> fn) override;
    void regOnChangeName(std::function<void(const void*)> fn) override;

    // Senders that other modules reach through the client's item, store and
    // scene interfaces.
    bool enterMap(const wchar_t* key, const wchar_t* val) override;
    bool sendPlayerState(const void* record) override; // 32 bytes
    bool checkBoxPassword(int boxId, const std::int32_t* code) override;
    bool changeBoxPassword(int boxId, const std::int32_t* oldCode, const std::int32_t* newCode) override;
    bool setStartPos() override;
    bool sendBillBoardContent(pos_t<int> cube, const wchar_t* text) override;
    bool createCopyMap(const void* record) override; // 80-byte CopyMapInfo
    bool enterCopyMap(const void* record) override;
    bool increaseSilver(int amount) override;
    bool totalSilver() override;
    bool openBox(pos_t<int> cube) override;
    bool useProp(int item) override;
    bool useUpHotbarItem(const void* record) override; // 8 bytes
    bool craftItem(int item, int recipe, const void* entries, int n) override;
    bool compoundItem(int a, int b) override;
    bool moveItemStack(ItemPos from, ItemPos to, const std::int32_t* code) override;
    bool moveItemLoose(ItemPos from, ItemPos to, int count, const std::int32_t* code) override;
    bool pickupItem(int dropId) override;
    bool sendGiftCode(const wchar_t* code) override;
    bool askHomePermission(int ownerId) override;
    bool allowedOptMap(int playerId, int value) override;
    bool buyMallProp(int a, int b) override;
    bool buyFamilyItem(int a, int b, int c) override;
    // The map entry is saved first; fn gets the saved copy.
    void regOnEnterMapInfo(std::function<void(const MapInitInfor*)> fn) override;

    // The transport's callbacks.
    void parseMsg(char* data, int total);
    void OnDisconnectDeal();
    // Announces a re-established link to the server and to the local listeners.
    void reconnect();

    LinkState linkState() const { return state_; }
    bool relogin() const { return relogin_; }
    const std::wstring& serverKey() const { return serverKey_; }
    const std::wstring& account() const { return account_; }
    bool running() const { return running_; }
    I_Timer* pumpTimer() const { return pumpTimer_.get(); }
    I_TimerFactory* timerFactory() const { return timerFactory_; }
    // Frames held back until the link takes them, and the bytes they count.
    std::size_t backlogFrames() const { return backlog_.size(); }
    std::size_t backlogBytes() const { return backlogBytes_; }
    // Chunk requests waiting for room among those on their way, and those on their way.
    std::size_t chunkRequestsWaiting() const { return chunkWaiting_.size(); }
    std::size_t chunkRequestsInFlight() const { return chunkInFlight_.size(); }
    bool chunkRequestWaiting(pos_t<short> chunk) const;
    // Requests that ran out unanswered and wait for an answer to take, all chunks together or one chunk's.
    std::size_t chunkRequestsRunOut() const;
    std::size_t chunkRequestsRunOut(pos_t<short> chunk) const;
    // How long a request sent now waits for its answer before it runs out.
    std::int64_t chunkAnswerWaitMs() const { return chunkAnswerWaitMs_; }

protected:
    bool sendMsg(ClientMsg id, const void* payload, int len);
    // Hands the held-back frames to the link, oldest first, while it takes
    // them; drops them when the link has failed.
    void flushBacklog();
    void dropBacklog(const wchar_t* why);
    // Sends waiting chunk requests while fewer than the bound are on their way.
    void sendWaitingChunkRequests();
    // The server answered for the chunk (a chunk or "no chunk" there), asked
    // for or not: nothing more is awaited or asked for it.
    void chunkAnswered(pos_t<short> chunk);
    // A new or lost link: nothing waits, nothing is on its way.
    void forgetChunkRequests();
    bool sendJson(const std::wstring& name, const std::wstring& context);
    // Adds the client's own decoder of every message it reads itself to the
    // handler table, once, before the link starts.
    void installDecoders();
    bool initJsonReg();
    void onNamedMessage(void* payload, int len);
    void dispatchJson(void* payload, int len);
    void onRecvChunkData(void* payload, int len);
    // Hands each record of a counted batch to the handlers of its one-record id.
    void deliverBatch(ServerMsg recordId, void* payload, int recordSize);
    void onIsLogined();
    void storeUserId(const wchar_t* context);
    // The server does not take this client's version (or its login): the
    // player is told, and the link stays as it is (no login, no relogin).
    void showMismatch(const std::wstring& serverText);
    void scheduleReconnect();
    void reconnectStep();
    void onReconnectOutcome(bool connected);
    void installConnectCallback();
    void fireLink(LinkEvent event);
    // Lets go of the transport, its callbacks cleared first.
    void dropTransport();

    // Shows a tip to the player (the engine block's tip by default).
    std::function<void(const wchar_t*)> showTip_;

    bool decodersInstalled_ = false;
    std::unique_ptr<char[]> chunkBuffer_;
    std::shared_ptr<I_TcpLayer> transport_;
    std::shared_ptr<I_Zlibs> zlib_;
    int port_ = 0;
    bool running_ = true;
    bool relogin_ = false;
    bool loginAsked_ = false; // a login or relogin of this link waits for "isLogined"
    bool replacing_ = false;  // connectAgain's new link: its connection is told as Back
    std::vector<std::function<void(LinkEvent)>> linkListeners_;
    std::array<unsigned char, 32> lastPlayerState_{};
    std::string host_;
    std::wstring account_;
    I_TimerFactory* timerFactory_ = nullptr;
    std::wstring serverKey_;
    std::shared_ptr<I_Timer> pumpTimer_;
    MapInitInfor savedMapEntry_{};
    std::vector<char> sendBuffer_;
    std::deque<std::vector<char>> backlog_; // whole bodies, oldest first
    std::size_t backlogBytes_ = 0;
    struct SentRequest {
        pos_t<short> chunk;
        std::int64_t atMs; // steady ms
    };
    std::deque<pos_t<short>> chunkWaiting_;    // in the order asked
    std::deque<SentRequest> chunkInFlight_;    // in the order sent
    // By request key (x, y, z as 16-bit fields): how many requests for the
    // chunk ran out unanswered on this link. They take the chunk's next answers.
    std::map<std::uint64_t, int> chunkRunOut_;
    std::int64_t chunkAnswerWaitMs_ = kChunkAnswerWaitMs;
    bool sendStalled_ = false; // the last short wait ran out with frames held
    LinkState state_ = LinkState::Idle;
    int reconnectCallId_ = 0;
    std::wstring jsonText_;
};
