// The fight module and its weapons on a real engine facade over Irrlicht's
// null driver: hittable nodes are real scene nodes with triangle selectors
// in front of the real camera. What the weapons send, set and play goes into
// one journal: the network client records messages 19, 20 and 22, and the
// UI, the position updater, the sound and the bag are recording doubles.
// Timers run on a hand-driven clock.
#pragma once

#include <algorithm>

#include "PlayerFixture.h"

#include "contracts/I_Knapsack.h"
#include "engine/sound/I_Sound.h"
#include "player/FightBase.h"
#include "player/FightScene.h"
#include "player/I_PickTargets.h"
#include "world/I_UpdateInfo.h"

#include <irrlicht.h>

namespace fighttest {

using playertest::ScopedPublish;

// One journal is shared by reference among the recorders below, so lines from the network, the UI
// and the sound keep the order in which they happened and a test can compare that order.
struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    bool has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
    // Swapping leaves the journal empty, so a second call returns just what was added since the
    // first.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

inline std::string n(long long v) { return std::to_string(v); }

class RecNet : public NetClient {
public:
    explicit RecNet(Journal& j) : j_(j) {}
    bool hitPlayer(int id) override
    {
        j_.add("msg20 " + n(id));
        return true;
    }
    bool hitCreature(int id) override
    {
        j_.add("msg22 " + n(id));
        return true;
    }
    // The message is copied because the pointer belongs to the caller. The full record goes into
    // shots and a short line into the journal, one of each per call.
    bool sendShot(const shootArrowInfo* s) override
    {
        shots.push_back(*s);
        j_.add("msg19 ammo " + n(s->ammoType));
        return true;
    }
    std::vector<shootArrowInfo> shots;

private:
    Journal& j_;
};

class RecUpdates : public I_UpdateInfo {
public:
    explicit RecUpdates(Journal& j) : j_(j) {}
    void setState(int) override {}
    void startTimer() override {}
    void stopTimer() override {}
    void setState2(int s) override { j_.add("state " + n(s)); }

private:
    Journal& j_;
};

class RecUI : public playertest::FakeUI {
public:
    explicit RecUI(Journal& j) : j_(j) {}
    bool dead = false;
    bool touchOnUI = false;
    bool isDead() override { return dead; }
    bool cancelEatBar() override
    {
        j_.add("cancelEatBar");
        return false;
    }
    // Aim calls go into their own list, so they do not show up in what take() returns.
    void showAim(bool shown, Rect2D r, int cx, int cy, int fx, int fy) override
    {
        aims.push_back({shown, r, cx, cy, fx, fy});
    }
    bool isTouchOnUI() override { return touchOnUI; }
    struct Aim {
        bool shown;
        Rect2D r;
        int cx, cy, fx, fy;
    };
    std::vector<Aim> aims;

private:
    Journal& j_;
};

class RecSound : public testsupport::NullSound {
public:
    explicit RecSound(Journal& j) : j_(j) {}
    void playById(int id) override { j_.add("sound " + n(id)); }

private:
    Journal& j_;
};

// A bag holding the listed items.
class Bag : public testsupport::NullBag {
public:
    std::vector<int> items;
    int getItemCount(int id) override { return int(std::count(items.begin(), items.end(), id)); }
    // The bag's order decides, not the order of ids: with items {5, 7} and ids {7, 5} the answer
    // is 5. When nothing matches, out is left as it was.
    bool findItem(const int* ids, int count, int* out) override
    {
        for (int item : items)
            for (int i = 0; i < count; ++i)
                if (ids[i] == item) {
                    *out = item;
                    return true;
                }
        return false;
    }
};

// A creature as the weapons reach it.
class Creature : public I_PickTarget {
public:
    // The object registers its own address, so it must stay in place until the destructor releases
    // the handle.
    Creature(Journal& j, int id, int kind = pick::KindCreature) : j_(j), id_(id), handle(pick::add(kind, this)) {}
    ~Creature() { pick::release(handle); }
    int pickId() override { return id_; }
    void playAction(const wchar_t* name) override { j_.add("creature " + n(id_) + " " + wideToUtf8(name)); }
    // The name carries the handle from pick::add, not id_: a handle of 12 gives
    // "type:standard,obj:12".
    std::string nodeName() const { return "type:standard,obj:" + n(handle); }

private:
    Journal& j_;
    int id_;

public:
    const long long handle;
};

class Fight : public playertest::Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        // Player::SetUp() has to run first, since it makes the engine and the camera used here.
        camera->setPosition(0, 0, 0);
        camera->setTarget(0, 0, 100); // looking along +z
        fight = std::make_unique<FightBase>();
        // A reference to held is returned, so a later hold() is seen without wiring the callback
        // again.
        fight->getCurItem = [this]() -> SItem& { return held; };
        fight->playHandAction = [this](wchar_t* a) { journal.add("hand " + wideToUtf8(a)); };
        fight->isOutOfSafeZone = [this] { return outside; };
    }
    void TearDown() override
    {
        // The weapons go first, while the engine and the camera still exist.
        fight.reset();
        Player::TearDown();
    }

    // A table under "config/Tools/", packed as the build packs it.
    void table(const std::string& name, const std::string& root, const std::string& rows)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + root + ">" + rows + "</" + root + ">";
        jml::transform(xml);
        file("config/Tools/" + name, xml);
    }
    irr::scene::ISceneManager* smgr() { return engine->device()->getSceneManager(); }
    // A hittable box of 100 units named `name`, centred at (x, y, z).
    irr::scene::ISceneNode* box(const std::string& name, float x, float y, float z, int id = 1)
    {
        // The size is the edge length, so a box centred at z = 200 has its near face at z = 150
        // for the camera at the origin.
        irr::scene::IMeshSceneNode* node = smgr()->addCubeSceneNode(100.f, nullptr, id, {x, y, z});
        node->setName(name.c_str());
        irr::scene::ITriangleSelector* sel = smgr()->createTriangleSelector(node->getMesh(), node);
        node->setTriangleSelector(sel);
        // The node has taken its own reference to the selector, so the one from creation is given
        // up here.
        sel->drop();
        // No frame is drawn here to refresh the node's absolute transformation, so it is done by
        // hand before a ray is tested against the box.
        node->updateAbsolutePosition();
        return node;
    }
    void hold(int type, int id)
    {
        // A fresh SItem clears the fields left from the item held before.
        held = SItem{};
        held.type = type;
        held.id = id;
    }
    bool mouse(int event, int x = 0, int y = 0)
    {
        xEvent::xMouseInput m;
        m.Event = event;
        m.X = x;
        m.Y = y;
        return fight->eventMouse(m);
    }
    bool press() { return mouse(0); }
    bool release() { return mouse(3); }

    // It has to come before the recorders, which bind to it as they are constructed.
    Journal journal;
    RecNet recNet{journal};
    // The base fixture has already published its own client under this name. Base members are
    // built first and destroyed last, so this one takes over for the test and is withdrawn before
    // the base's is. The UI below works the same way.
    ScopedPublish publishRecNet{svc::NetClient, static_cast<I_NetClient*>(&recNet)};
    RecUpdates updates{journal};
    ScopedPublish publishUpdates{svc::UpdateInfo, static_cast<I_UpdateInfo*>(&updates)};
    RecUI fightUI{journal};
    ScopedPublish publishFightUI{svc::UI, static_cast<I_UI*>(&fightUI)};
    RecSound sound{journal};
    ScopedPublish publishSound{svc::Sound, static_cast<I_Sound*>(&sound)};
    Bag bag;
    ScopedPublish publishBag{svc::Knapsack, static_cast<I_Knapsack*>(&bag)};
    SItem held;
    bool outside = true;
    std::unique_ptr<FightBase> fight;
};

} // namespace fighttest
