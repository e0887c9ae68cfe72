// The world module on its own: a real engine on the null driver, the real
// network client fed server frames by hand (what it would send is recorded),
// the real data store, timers, message bus and option files, and recording
// doubles for the gameplay modules the world creates (registered under their
// names for the test) and the services it finds in the registry.
#pragma once

#include "base/SItem.h"
#include "base/oCube.h"
#include "core/CoreFixtures.h"
#include "core/EngineBlock.h"
#include "core/config/I_Config.h"
#include "core/config/UserOptions.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/msg/LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/camera/I_Camera.h"
#include "engine/gEngine.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "game/World.h"
#include "game/WorldRules.h"
#include "contracts/I_Knapsack.h"
#include "net/I_StartUI.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_FightBase.h"
#include "contracts/I_LocPlayer.h"
#include "contracts/I_PlayerMgr.h"
#include "contracts/I_SpiritMgr.h"
#include "support/ManualClock.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedModule.h"
#include "support/TestSupport.h"
#include "contracts/I_CBUI.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_OptCube.h"
#include "world/I_UpdateInfo.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace worldgame {

using worldtest::ScopedPublish;

// Every call the doubles see, in order, as short texts.
struct Journal {
    // Grows for the whole life of the fixture; nothing here trims it. A test interested in later
    // calls alone has to clear it or compare counts taken before and after.
    std::vector<std::string> calls;
    void add(const std::string& c) { calls.push_back(c); }
    // Matches the whole text, arguments included: "SpiritMgr::addSpirit 20 4" does not count an
    // entry that goes on with a position. Use starting for that.
    int count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }
    bool has(const std::string& c) const { return count(c) > 0; }
    int indexOf(const std::string& c) const
    {
        // Position of the first match, or -1. A missing call therefore sorts before every real
        // one, so an order check such as indexOf(a) < indexOf(b) also needs has(a).
        auto it = std::find(calls.begin(), calls.end(), c);
        return it == calls.end() ? -1 : int(it - calls.begin());
    }
    // Calls that begin with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // The prefix is plain text, not a word: "PlayerMgr::onPlayerLeave 1" also finds the entry
        // for id 12. End the prefix with a space to pin a number that has more arguments after it.
        for (const auto& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
};

inline std::string n(int v) { return std::to_string(v); }
// Journal entries are UTF-8, so a narrow literal compared with one that holds Chinese text must be
// UTF-8 too.
inline std::string w(const std::wstring& s) { return wideToUtf8(s); }

// A map without terrain: digs and bulk inserts succeed and do nothing, and questions are answered
// from the public fields. Polls and digs stay out of the journal, so the entries show set-up,
// single inserts and light changes.
class Map : public testsupport::NullMapLayer {
public:
    explicit Map(Journal& j) : j_(j) {}
    // While this is unset every area counts as not ready. A test that wants the map to finish
    // loading has to assign it.
    std::function<bool(int x, int z)> areaReady;
    std::function<void()> onAreaAsked; // runs inside every isAreaReady
    std::map<int, int> collision;      // by cube type
    // The one cube handed out for all coordinates. A write through the pointer from getCube shows
    // up at every position.
    oCube cube{};
    std::vector<ins_cube> inserted;
    // Stays -1 until setLight is called, which tells "never lit" from light level 0.
    int light = -1;

    // Logs the inherited visibility as it stands at this moment, so the entry shows whether it was
    // set before init ran.
    void init() override { j_.add("MapLayer::init " + n(visibility)); }
    void FirstLeapToPos(pos_t<int> p, int id) override
    {
        j_.add("MapLayer::FirstLeapToPos " + n(p.x) + " " + n(p.y) + " " + n(p.z) + " " + n(id));
    }
    bool digCube(pos_t<int>, bool) override { return true; }
    bool insertCube(const ins_cube* r, bool sound, bool flag) override
    {
        // Stored by value, so the record outlives the caller's ins_cube. The pointer must not be
        // null.
        inserted.push_back(*r);
        // The two switches become suffixes: sound and flag both true give "MapLayer::insertCube
        // sound 12", both false give "MapLayer::insertCube 35".
        j_.add(std::string("MapLayer::insertCube") + (sound ? " sound" : "") + (flag ? " 12" : " 35"));
        return true;
    }
    bool digCubes(const pos_t<int>*, int) override { return true; }
    bool insertCubes(const ins_cube*, int) override { return true; }
    oCube* getCube(int, int, int) override { return &cube; }
    bool modifyCube(pos_t<int>, int, std::uint8_t, int) override { return true; }
    int getCubeCollision(int type) override
    {
        auto it = collision.find(type);
        return it == collision.end() ? 0 : it->second;
    }
    bool isAreaReady(int x, int z) override
    {
        // Runs before areaReady is consulted, so the hook can change the answer to the very call
        // that triggered it.
        if (onAreaAsked)
            onAreaAsked();
        // The first half guards against calling an empty std::function, which would throw
        // std::bad_function_call.
        return areaReady && areaReady(x, z);
    }
    void setLight(int level, bool tinted, int r, int g, int b) override
    {
        light = level;
        j_.add("MapLayer::setLight " + n(level) + (tinted ? " tinted " : " ") + n(r) + " " + n(g) + " " + n(b));
    }
    int getLight() override { return light; }

private:
    Journal& j_;
};

class Camera : public I_CameraEx {
public:
    explicit Camera(Journal& j) : j_(j) {}
    int mode = MoveWalk;
    std::function<void()> onStart;
    void start() override
    {
        j_.add("CameraEx::start");
        // The hook runs after the journal entry but before the engine camera is created, so it
        // sees the engine as it was when the controller was started.
        if (onStart)
            onStart();
        // The controller makes the engine's camera, as the real one does.
        if (auto* engine = Plug::find(svc::gEngine))
            engine->createCamera();
    }
    void setMoveMode(int m) override
    {
        mode = m;
        j_.add("CameraEx::setMoveMode " + n(m));
    }
    int getMoveMode() override { return mode; }
    void jump() override {}
    void flyDown() override {}
    void flyUp() override {}
    // Leaves mode alone; in this double the mode changes through setMoveMode or by direct
    // assignment.
    int toggleFly() override { return 0; }
    void LeapNewMap(pos_t<int> p) override
    {
        j_.add("CameraEx::LeapNewMap " + n(p.x) + " " + n(p.y) + " " + n(p.z));
    }
    void onLeapMapDone() override { j_.add("CameraEx::onLeapMapDone"); }
    void placeAt(pos_t<int> p) override
    {
        j_.add("CameraEx::placeAt " + n(p.x) + " " + n(p.y) + " " + n(p.z));
    }

private:
    Journal& j_;
};

class LocPlayer : public I_LocPlayer {
public:
    explicit LocPlayer(Journal& j) : j_(j) {}
    bool outOfSafeZone = false;
    std::map<int, std::wstring> items; // id -> name
    SItem current;

    void start() override { j_.add("LocPlayer::start"); }
    void stop() override { j_.add("LocPlayer::stop"); }
    void onMapFirstLoadDone() override { j_.add("LocPlayer::onMapFirstLoadDone"); }
    bool getInsertPos(pos_t<int>&) override { return false; }
    void onItemDrop(DropItem) override {}
    void setCurItem(int id) override
    {
        // Replaces the id alone. Type, name and the other fields of current keep what the test put
        // there, so a test that needs a matching type sets it itself.
        current.id = id;
        j_.add("LocPlayer::setCurItem " + n(id));
    }
    bool getItem(int id, SItem& out) override
    {
        auto it = items.find(id);
        // An unknown id leaves out untouched, so callers must look at the result before using it.
        if (it == items.end())
            return false;
        // Starts from a fresh item so nothing of the caller's old one survives. It matters for the
        // name as well: wcsncpy writes no terminator when a name fills NameChars - 1 characters,
        // and the slot after them keeps its fresh value.
        out = SItem{};
        out.id = id;
        std::wcsncpy(out.name, it->second.c_str(), SItem::NameChars - 1);
        return true;
    }
    int getItemIdByName(const wchar_t*) override { return -1; }
    // Hands out the stored item itself. Changes made through the reference stick and leave no
    // journal entry, unlike setCurItem.
    SItem& getCurItem() override { return current; }
    void playHandAction(const wchar_t* a) override { j_.add("LocPlayer::playHandAction " + w(a)); }
    bool isOutOfSafeZone() override { return outOfSafeZone; }

private:
    Journal& j_;
};

class Weapon : public I_WeaponBase {
public:
    explicit Weapon(Journal& j) : j_(j) {}
    void showShot(int ammo, posge s, posge e, posge r) override
    {
        // Logs ammo, then the three points in parameter order. Coordinates lose their fraction
        // towards zero, so 12.9 reads 12 and -0.5 reads 0.
        j_.add("showShot " + n(ammo) + " " + n(int(s.X)) + " " + n(int(s.Y)) + " " + n(int(s.Z)) + " " +
               n(int(e.X)) + " " + n(int(e.Y)) + " " + n(int(e.Z)) + " " + n(int(r.X)) + " " + n(int(r.Y)) + " " +
               n(int(r.Z)));
    }

private:
    Journal& j_;
};

class Fight : public I_FightBase {
public:
    explicit Fight(Journal& j) : j_(j), bow(j) {}
    bool hasBow = true;
    void Start() override { j_.add("FightBase::Start"); }
    I_WeaponBase* selectWeapon(int kind) override
    {
        j_.add("FightBase::selectWeapon " + n(kind));
        // Kind 3 is the one kind that yields a weapon, and clearing hasBow takes that away too.
        // The request is journaled either way, so a test can tell a refused weapon from one never
        // asked for.
        return kind == 3 && hasBow ? &bow : nullptr;
    }
    void registMouseEvent() override { j_.add("FightBase::registMouseEvent"); }
    void stop() override { j_.add("FightBase::stop"); }
    void onFrame() override {}

private:
    Journal& j_;
    Weapon bow;
};

class Spirits : public I_SpiritMgr {
public:
    explicit Spirits(Journal& j) : j_(j) {}
    std::map<int, std::wstring> names;
    void init() override { j_.add("SpiritMgr::init"); }
    void addSpirit(int id, int type, pos_t<int> p) override
    {
        j_.add("SpiritMgr::addSpirit " + n(id) + " " + n(type) + " " + n(p.x) + " " + n(p.y) + " " + n(p.z));
    }
    void moveSpirits(SpriteMove* list, int count) override
    {
        // Adds the id of the first entry when there is one: two moves starting with creature 20
        // give "SpiritMgr::moveSpirits 2 20", an empty list gives "SpiritMgr::moveSpirits 0". The
        // other entries are not logged.
        j_.add("SpiritMgr::moveSpirits " + n(count) + (count > 0 && list ? " " + n(list[0].id) : ""));
    }
    void onSpiritLeave(int id) override { j_.add("SpiritMgr::onSpiritLeave " + n(id)); }
    void onSpiritDied(SpiritDied d) override
    {
        j_.add("SpiritMgr::onSpiritDied " + n(d.id) + " " + n(d.killerId));
    }
    void spiritAttack(int id, float x, float y, float z) override
    {
        j_.add("SpiritMgr::spiritAttack " + n(id) + " " + n(int(x)) + " " + n(int(y)) + " " + n(int(z)));
    }
    void setAllLight(int level) override { j_.add("SpiritMgr::setAllLight " + n(level)); }
    std::wstring getSpiritName(int id) override
    {
        auto it = names.find(id);
        // A creature missing from names still gets a usable text, so a test that checks a
        // particular name must fill the map first.
        return it == names.end() ? L"动物" : it->second;
    }
    void clearSpirits() override { j_.add("SpiritMgr::clearSpirits"); }

private:
    Journal& j_;
};

class Players : public I_PlayerMgr {
public:
    explicit Players(Journal& j) : j_(j) {}
    std::map<int, std::wstring> names;
    std::map<int, posge> where;
    void init() override { j_.add("PlayerMgr::init"); }
    void movePlayer(const playerPos& p) override
    {
        // Logs the id and x but neither y nor z; a test of the full position cannot rely on this
        // entry.
        j_.add("PlayerMgr::movePlayer " + n(p.playerId) + " " + n(p.x));
    }
    void onPlayerEnter(playerEnterInfo i) override { j_.add("PlayerMgr::onPlayerEnter " + n(i.playerId)); }
    void onPlayerLeave(int id) override { j_.add("PlayerMgr::onPlayerLeave " + n(id)); }
    void onPlayerOffline(int id) override { j_.add("PlayerMgr::onPlayerOffline " + n(id)); }
    void onPlayerHold(int id, int slot, int item) override
    {
        j_.add("PlayerMgr::onPlayerHold " + n(id) + " " + n(slot) + " " + n(item));
    }
    void onPlayerInfo(int id, const wchar_t* family, int level) override
    {
        j_.add("PlayerMgr::onPlayerInfo " + n(id) + " " + w(family) + " " + n(level));
    }
    std::wstring getPlayerName(int id) override
    {
        auto it = names.find(id);
        return it == names.end() ? L"set.远方玩家" : it->second;
    }
    posge getPlayerPos(int id) override
    {
        auto it = where.find(id);
        // A player missing from where stands at the origin. Tests in which distance or direction
        // matters must enter a position.
        return it == where.end() ? posge(0, 0, 0) : it->second;
    }
    void onObjStat(ObjStat s) override { j_.add("PlayerMgr::onObjStat " + n(s.playerId) + " " + n(s.current)); }
    void hideAll() override { j_.add("PlayerMgr::hideAll"); }
    void setAllLight(int level) override { j_.add("PlayerMgr::setAllLight " + n(level)); }

private:
    Journal& j_;
};

class Updates : public I_UpdateInfo {
public:
    explicit Updates(Journal& j) : j_(j) {}
    void setState(int s) override { j_.add("UpdateInfo::setState " + n(s)); }
    void startTimer() override { j_.add("UpdateInfo::startTimer"); }
    void stopTimer() override {}
    void setState2(int s) override { j_.add("UpdateInfo::setState2 " + n(s)); }

private:
    Journal& j_;
};

// Reports success for every edit without making one: nothing reaches Map::inserted or the journal.
// The selected cube type is the one thing it remembers, starting at 1.
class Cubes : public I_OptCube {
public:
    explicit Cubes(Journal& j) : j_(j) {}
    int type = 1;
    bool init(OptCubeContext*) override { return true; }
    bool delCube(pos_t<int>) override { return true; }
    void delCubeArea(pos_t<int>, int) override {}
    bool delCubeList(pos_t<int>*, int) override { return true; }
    bool insertCube(int, int, int, ins_cube*) override { return true; }
    bool insertCubeAtWorld(pos_t<int>) override { return true; }
    bool insertCubeList(ins_cube*, int) override { return true; }
    void setCurCubeType(int t) override
    {
        type = t;
        j_.add("OptCube::setCurCubeType " + n(t));
    }
    int getCurCubeType() override { return type; }

private:
    Journal& j_;
};

class UI : public testsupport::NullUI {
public:
    explicit UI(Journal& j) : j_(j) {}
    bool dead = false;
    std::vector<std::wstring> tips;
    std::wstring deathText;
    void showBillboard(std::wstring, std::function<void()> done) override
    {
        // Finishes the billboard at once, inside the call. Whatever the caller chained to its end
        // has already run when showBillboard returns.
        if (done)
            done();
    }
    void showTip(const wchar_t* text, int ms, const std::uint32_t* argb) override
    {
        // A null text is kept as an empty tip, so tips has one element per call. The journal notes
        // that a colour was given but not which.
        tips.push_back(text ? text : L"");
        j_.add("UI::showTip " + w(text ? text : L"") + " " + n(ms) + (argb ? " colour" : ""));
    }
    bool isDead() override { return dead; }
    void setHunger(int v) override { j_.add("UI::setHunger " + n(v)); }
    void setDeathText(const wchar_t* t) override
    {
        deathText = t ? t : L"";
        j_.add("UI::setDeathText");
    }
    void onRevive() override { j_.add("UI::onRevive"); }
    void showHurt() override { j_.add("UI::showHurt"); }
    bool cancelEatBar() override
    {
        j_.add("UI::cancelEatBar");
        return false;
    }
    void changeThirst(int d) override { j_.add("UI::changeThirst " + n(d)); }

private:
    Journal& j_;
};

class StartScreen : public I_StartUI {
public:
    explicit StartScreen(Journal& j) : j_(j) {}
    int number = 10086;
    bool numberThrows = false; // the stored text was no number
    void start() override {}
    void showWelcome(bool show) override { j_.add(std::string("StartUI::showWelcome ") + (show ? "1" : "0")); }
    void showConnectState(bool c) override { j_.add(std::string("StartUI::showConnectState ") + (c ? "1" : "0")); }
    bool pumpOnce() override { return true; }
    void finishStart(bool) override {}
    int getServerNo() override
    {
        // The exception type is the one std::stoi throws for text that holds no number, so a
        // caller's handling of a bad stored number can be exercised without storing one.
        if (numberThrows)
            throw std::invalid_argument("stoi");
        return number;
    }

private:
    Journal& j_;
};

// Records what gets registered and fires nothing by itself. A test triggers a command with run and
// a combination by calling its fn.
class Keys : public I_KeyState {
public:
    explicit Keys(Journal& j) : j_(j) {}
    struct Combo {
        std::function<void()> fn;
        bool enabled;
        int key1, key2, key3, key4;
        bool down1, down2;
        double interval;
    };
    // One name may have several handlers; run calls them in the order they were registered.
    std::map<std::wstring, std::vector<std::function<void(const wchar_t*)>>> commands;
    std::vector<Combo> combos;
    std::vector<std::wstring> sent;
    void init() override {}
    bool isKeyDown(int) override { return false; }
    void regKeyCmd(const wchar_t* name, std::function<void(const wchar_t*)> h) override
    {
        commands[name].push_back(std::move(h));
    }
    void sendKeyCmd(const wchar_t* text) override
    {
        sent.push_back(text);
        j_.add("KeyState::sendKeyCmd " + w(text));
    }
    void regKeyCombo(std::function<void()> cb, bool enabled, int k1, bool d1, int k2, bool d2, int k3, bool,
                     int k4, bool, double interval) override
    {
        // The fields are grouped, keys first and then flags, so the arguments are reordered here.
        // The down flags of the third and fourth keys are not kept.
        combos.push_back({std::move(cb), enabled, k1, k2, k3, k4, d1, d2, interval});
    }
    void regDoubleKey(std::function<void()>, int) override {}
    bool sendTypedCmd(const wchar_t*) override { return false; }
    // Runs a registered command as KeyState would: the text after the comma.
    void run(const std::wstring& name, const wchar_t* args = L"")
    {
        // A name nobody registered gets an empty list, so running it does nothing. A handler must
        // not register the same name again while it runs, since that could reallocate the list
        // being walked.
        for (auto& h : commands[name])
            h(args);
    }

private:
    Journal& j_;
};

class Bag : public testsupport::NullBag {
public:
    explicit Bag(Journal& j) : j_(j) {}
    std::vector<int> items; // what the bag holds
    bool findItem(const int* ids, int count, int* out) override
    {
        // The order of the bag decides, not the order of ids: with items 6302, 6301 and a search
        // for 6301, 6302, the answer is 6302. Without a match out is left as it was.
        for (int item : items)
            for (int i = 0; i < count; ++i)
                if (ids[i] == item) {
                    *out = item;
                    return true;
                }
        return false;
    }
    void RegisterEvent() override { j_.add("Knapsack::RegisterEvent"); }

private:
    Journal& j_;
};

class Sound : public testsupport::NullSound {
public:
    explicit Sound(Journal& j) : j_(j) {}
    void playBgm() override { j_.add("Sound::playBgm"); }
    void setSoundVolume(int v) override { j_.add("Sound::setSoundVolume " + n(v)); }
    void setMusicVolume(int v) override { j_.add("Sound::setMusicVolume " + n(v)); }

private:
    Journal& j_;
};

// Texts are their keys without "set.", so tests read them plainly.
using Lang = testsupport::KeyTexts;

class Conf : public I_Config {
public:
    // The world gets a pointer to this object, so a value the test changes here is seen at the
    // next read without reloading.
    ConfInfo info;
    void load() override {}
    int getLanguage() override { return 0; }
    // Echoes the id with both texts empty, so a caller can be checked for which string it asked
    // for but not for its wording.
    ConfString getString(int id) override { return {id, L"", L""}; }
    ConfString getString2(int id) override { return {id, L"", L""}; }
    ConfInfo* getConf() override { return &info; }
    const wchar_t* getLocation() override { return L"cn"; }
    void setFlag(int) override {}
};

class PurchasePage : public I_CBUI {
public:
    // Game leaves svc::CBUI null, so links are recorded here after a test has published the page
    // itself.
    std::vector<std::wstring> opened;
    void openLink(const wchar_t* url) override { opened.push_back(url); }
};

// The network client as the world uses it: frames go in by hand, and the
// senders the world calls are recorded instead of sent.
class Net : public NetClient {
public:
    explicit Net(Journal& j) : j_(j) {}
    bool live = false; // also send, to a real server
    bool start(const char* host, int port) override
    {
        j_.add("NetClient::start " + std::string(host ? host : "") + " " + n(port));
        // Unless live, this reports success without opening anything, and no connection event
        // follows; the test calls onConnect itself, as Game::placed does. The senders below use
        // the same rule: journal first, then true or the real client's result.
        return !live || NetClient::start(host, port);
    }
    bool login(const wchar_t* text) override
    {
        j_.add("NetClient::login " + w(text));
        return !live || NetClient::login(text);
    }
    bool sendCmd(const wchar_t* name, const wchar_t* text) override
    {
        // A null text drops the last part altogether, while an empty one leaves a trailing space,
        // so the two can be told apart in the journal.
        j_.add("NetClient::sendCmd " + w(name) + (text ? " " + w(text) : ""));
        return !live || NetClient::sendCmd(name, text);
    }
    bool hitPlayer(int id) override
    {
        j_.add("NetClient::hitPlayer " + n(id));
        return !live || NetClient::hitPlayer(id);
    }
    bool changeProperty(const wchar_t* key, const wchar_t* val) override
    {
        j_.add("NetClient::changeProperty " + w(key) + " " + w(val));
        return !live || NetClient::changeProperty(key, val);
    }
    bool init() override
    {
        j_.add("NetClient::init");
        // Unlike the senders, this goes to the real client whether or not live is set.
        return NetClient::init();
    }
    // One server message: id and payload.
    void deliver(int id, const std::string& payload)
    {
        // The frame lives in a local buffer that is gone when deliver returns; anything a handler
        // wants to keep has to be copied while parseMsg runs.
        std::string b = nettest::body(id, payload);
        parseMsg(b.data(), int(b.size()));
    }
    // A JSON command (message 160) with a plain context.
    void json(const std::wstring& cmd, const std::wstring& context)
    {
        std::string units;
        // Sends one 16-bit unit per character and does no JSON escaping, so quotes and backslashes
        // in cmd or context must arrive already escaped. For cmd "a" and context "b" that is 29
        // units, and the zero added after the loop makes 30.
        for (wchar_t c : L"{\"cmdType\":\"" + cmd + L"\",\"context\":\"" + context + L"\"}")
            units += nettest::le16(int(c));
        units += nettest::le16(0);
        deliver(160, units);
    }
    // Message 132: the server places the local player (engine units).
    void place(int id, int x, int y, int z)
    {
        // The payload is the id, a field left at zero, then x, y and z.
        deliver(132,
                nettest::le32(id) + nettest::le32(0) + nettest::le32(x) + nettest::le32(y) + nettest::le32(z));
    }
    // Message 133: a revival.
    void revive(int id, int x, int y, int z)
    {
        deliver(133,
                nettest::le32(id) + nettest::le32(0) + nettest::le32(x) + nettest::le32(y) + nettest::le32(z));
    }

private:
    Journal& j_;
};

// Every double of one test, and the module registrations that hand them out.
struct Doubles {
    // Declared first because the doubles below hold references to it: it is built before them and
    // destroyed after them.
    Journal journal;
    Map map{journal};
    Camera camera{journal};
    LocPlayer player{journal};
    Fight fight{journal};
    Spirits spirits{journal};
    Players players{journal};
    Updates updates{journal};
    Cubes cubes{journal};
    UI ui{journal};
    StartScreen startScreen{journal};
    Keys keys{journal};
    Bag bag{journal};
    Sound sound{journal};
    Lang lang;
    Conf conf;
    PurchasePage purchase;
    // Makes the FightBase create function return null. It is read when the module is created, so
    // it has to be set before that.
    bool fightMissing = false;

    // Module create functions are plain functions without captures, so they reach the test's
    // doubles through this one slot. It returns a reference to the pointer so that Game can swap
    // it and put it back.
    static Doubles*& current()
    {
        static Doubles* d = nullptr;
        return d;
    }
};

// A module whose create function hands out the current test's double; the
// test owns it, so freeing it does nothing.
template <class Iface, class T, T Doubles::*member>
std::unique_ptr<testsupport::ScopedModule> lend(const char* name)
{
    // The cast to Iface comes before the one to void because the pointer is later used as an
    // Iface; a base class can sit at another address than the whole object. The slot is read at
    // creation time, not at registration.
    return std::make_unique<testsupport::ScopedModule>(
        name, [] { return static_cast<void*>(static_cast<Iface*>(&(Doubles::current()->*member))); },
        [](void*) {});
}

// One world with everything around it, for one test or one case of a table.
class Game {
public:
    Game()
    {
        // Remembered so that one Game can be built inside another, as for the cases of a table;
        // the destructor hands the slot back to the outer one.
        savedDoubles_ = Doubles::current();
        Doubles::current() = &d;
        modules_.push_back(lend<I_MapLayer, Map, &Doubles::map>("MapLayer"));
        modules_.push_back(lend<I_CameraEx, Camera, &Doubles::camera>("CameraEx"));
        modules_.push_back(lend<I_LocPlayer, LocPlayer, &Doubles::player>("LocPlayer"));
        modules_.push_back(lend<I_SpiritMgr, Spirits, &Doubles::spirits>("SpiritMgr"));
        modules_.push_back(lend<I_PlayerMgr, Players, &Doubles::players>("PlayerMgr"));
        modules_.push_back(lend<I_UpdateInfo, Updates, &Doubles::updates>("UpdateInfo"));
        modules_.push_back(lend<I_OptCube, Cubes, &Doubles::cubes>("OptCube"));
        // Written out instead of going through lend because this create function must be able to
        // fail.
        modules_.push_back(std::make_unique<testsupport::ScopedModule>(
            "FightBase",
            [] {
                Doubles* x = Doubles::current();
                return x->fightMissing ? nullptr : static_cast<void*>(static_cast<I_FightBase*>(&x->fight));
            },
            [](void*) {}));

        // The slash is part of docs_ because file names are simply appended to it.
        docs_ = testsupport::makeTempDir() + "/";
        PlugContext* ctx = Plug::context();
        // Copies at most 511 characters into a zero-filled array of 512, so the saved path stays
        // terminated. The folder is switched before userOptions below, whose open() is given no
        // path.
        std::wcsncpy(savedWritable_, ctx->writableDir, 511);
        std::wcsncpy(ctx->writableDir, utf8ToWide(docs_).c_str(), 511);
        // Defaults for a test that does not care. A later userOptions call rewrites the whole file
        // rather than merging, so it has to repeat every option it still needs.
        userOptions("<角色名>小明</角色名><main_account>player1</main_account><visibility>9</visibility>"
                    "<is_local_map>0</is_local_map><背景声音>40</背景声音><游戏声音>30</游戏声音>");

        savedBlock_ = ctx->engineBlock;
        ctx->engineBlock = &block;
        // The driver choice is a static setting, so it is made before the engine exists and the
        // destructor sets it back to OpenGL.
        gEngine::useDriver(irr::video::EDT_NULL);
        engine = std::make_unique<gEngine>();
        engine->setRunLoopPump([] {});
        // EXPECT rather than ASSERT, which cannot be used in a constructor. A failed init is
        // reported and the set-up carries on.
        EXPECT_TRUE(engine->init(0, 0, L"world", false));
        block.engine = engine.get();
        block.runTasks = [this] {
            ++taskRuns;
            return false;
        };
        block.log = [this](const wchar_t* t) { logged.push_back(t); };
        // The client shares the timers that frames() updates, so its timing follows the test's
        // clock rounds too.
        client.setTimerFactory(&timers);
        published_.push_back(std::make_unique<ScopedPublish>(svc::gEngine, static_cast<I_gEngine*>(engine.get())));
        published_.push_back(std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client)));
        published_.push_back(
            std::make_unique<ScopedPublish>(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)));
        published_.push_back(std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus)));
        published_.push_back(std::make_unique<ScopedPublish>(svc::UI, static_cast<I_UI*>(&d.ui)));
        published_.push_back(
            std::make_unique<ScopedPublish>(svc::StartUI, static_cast<I_StartUI*>(&d.startScreen)));
        published_.push_back(std::make_unique<ScopedPublish>(svc::KeyState, static_cast<I_KeyState*>(&d.keys)));
        published_.push_back(std::make_unique<ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&d.bag)));
        published_.push_back(std::make_unique<ScopedPublish>(svc::Sound, static_cast<I_Sound*>(&d.sound)));
        published_.push_back(
            std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&d.lang)));
        published_.push_back(std::make_unique<ScopedPublish>(svc::Config, static_cast<I_Config*>(&d.conf)));
        // What the world publishes (and the purchase page) starts empty.
        auto empty = [this](auto... keys) {
            (published_.push_back(std::make_unique<ScopedPublish>(keys, nullptr)), ...);
        };
        empty(svc::DataCenter, svc::MapLayer, svc::UpdateInfo, svc::CameraEx, svc::OptCube, svc::LocPlayer,
              svc::CBUI);
        // Built last, when the engine, the services and the module registrations it may look up
        // are all in place.
        world = std::make_unique<World>();
    }

    ~Game()
    {
        // Goes first, while the services, the engine and the modules it may still call exist. The
        // registry entries go next, before the engine, so that no entry points to a freed engine.
        world.reset();
        published_.clear();
        engine.reset();
        gEngine::useDriver(irr::video::EDT_OPENGL);
        PlugContext* ctx = Plug::context();
        ctx->engineBlock = savedBlock_;
        delete block.configCache; // tables a module loaded through the block
        std::wcsncpy(ctx->writableDir, savedWritable_, 511);
        modules_.clear();
        Doubles::current() = savedDoubles_;
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void userOptions(const std::string& inner)
    {
        coretest::writeFile(docs_ + "user_option.xml", "<set>" + inner + "</set>");
        // Reopening also lets a second call within one test replace the defaults from the
        // constructor.
        useroptions::open(); // start-up reads the file once, before any module
    }
    void writeDoc(const std::string& name, const std::string& bytes) { coretest::writeFile(docs_ + name, bytes); }

    void start(const char* host = "game.test", int port = 4321)
    {
        // The world gets a writable copy of the host that lasts for this call. A name of 64
        // characters or more is cut to 63, and the terminator is set by hand because strncpy adds
        // none in that case.
        char h[64];
        std::strncpy(h, host, sizeof h - 1);
        h[sizeof h - 1] = '\0';
        world->start(h, port);
    }
    // Started, connected and placed as the player with id 77 in map type `mapType`.
    void placed(int mapType = 0, int x = 12000, int y = 8000, int z = 13000)
    {
        // The order matters: start comes first because dataCenter() finds nothing until the world
        // has published its store, and the map entry is stored before message 132 so that its
        // handler can find it.
        start();
        client.onConnect(true);
        // The local player keeps the map entry in the shared store.
        MapInitInfor entry{};
        // Every other field of the entry stays zero. With a cube being 100 units wide, the default
        // position is cube 120, 80, 130.
        entry.mapType = mapType;
        dataCenter()->setMapInitInfo(&entry);
        client.place(77, x, y, z);
    }
    // Time passes as the game frames would let it: the world's own timers run
    // from user event 9, the shared ones beside them.
    void frames(int ms, int step = 10)
    {
        // Whole steps only: frames(30) makes three rounds, and frames(25) also makes three and
        // moves the clock by 30 ms. The step must be positive or the loop does not end.
        for (int t = 0; t < ms; t += step) {
            // The clock moves before the timers are served, so a timer falling due at the end of a
            // step fires in that same round.
            clock.advanceMs(step);
            engine->postUserEvent(9, 0);
            timers.update();
        }
    }
    // Null until the world publishes its store, since the constructor registers an empty entry
    // under this key.
    I_DataCenter* dataCenter() { return Plug::find(svc::DataCenter); }
    irr::scene::ICameraSceneNode* activeCamera() { return engine->device()->getSceneManager()->getActiveCamera(); }

    testsupport::ManualClock clock; // before any stopwatch is made
    // The built resources: the cube-kind table, the sky pictures.
    coretest::ScopedResourceRoot root{testsupport::resourceDir() + "/"};
    Doubles d;
    EngineBlock block;
    std::unique_ptr<gEngine> engine;
    TimerFactory timers;
    LiteMsg bus;
    // Takes the journal from d, which therefore has to be declared above it.
    Net client{d.journal};
    // Declared after the engine, timers, bus and client, so even plain member destruction would
    // take the world down before them.
    std::unique_ptr<World> world;
    int taskRuns = 0;
    std::vector<std::wstring> logged;
    std::string docs_;

private:
    Doubles* savedDoubles_ = nullptr;
    std::vector<std::unique_ptr<testsupport::ScopedModule>> modules_;
    std::vector<std::unique_ptr<ScopedPublish>> published_;
    EngineBlock* savedBlock_ = nullptr;
    wchar_t savedWritable_[512] = {0};
};

// GoogleTest makes a new fixture object for every test, so each one gets its own Game, complete
// before SetUp runs and torn down after TearDown.
class WorldTest : public ::testing::Test, public Game {};

} // namespace worldgame
