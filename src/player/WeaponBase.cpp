/*
 * Gives the weapons their shared close-range ray, hit test and delayed calls. A weapon takes the
 * name of the node its ray met, from swing or from its own path, to hitTest, which decodes it with
 * readMark, tells the server and reports whether the hit counts. Services are looked up at each
 * use, and an absent one is skipped silently. Calls made with later are remembered in delayed_ so
 * that cancelLater can withdraw them before the weapon goes.
 */
#include "player/WeaponBase.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/sound/I_Sound.h"
#include "net/I_NetClient.h"
#include "player/FightScene.h"
#include "player/I_PickTargets.h"
#include "world/I_UpdateInfo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// A decimal number that fills the rest of the name (leading blanks and a sign allowed).
bool readNumber(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared. "12" passes; "12a"
    // and a number out of range fail and leave out untouched.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || *end != '\0')
        return false;
    out = v;
    return true;
}

} // namespace

WeaponBase::~WeaponBase() { cancelLater(); }

WeaponBase::Mark WeaponBase::readMark(const std::string& name)
{
    Mark m;
    if (name.find("type:") == std::string::npos)
        return m;
    long long v = 0;
    if (name.find("standard") != std::string::npos) {
        // The number must start at index 18, or at 15 for a player. A tail that is not purely a
        // number leaves the mark at None.
        if (name.size() > 18 && readNumber(name.substr(18), v))
            m = {Mark::Creature, v};
    } else if (name.find("player") != std::string::npos) {
        // hitTest narrows the id to int, so larger values are refused here.
        if (name.size() > 15 && readNumber(name.substr(15), v) && v >= INT_MIN && v <= INT_MAX)
            m = {Mark::Player, v};
    }
    return m;
}

bool WeaponBase::swing(posge start, posge end, std::string& nodeName)
{
    soundPending_ = true;
    posge s = isZero(start) ? scene_->cameraPosition() : start;
    posge e = isZero(end) ? scene_->cameraTarget() : end;
    posge dir = e - s;
    if (dir.getLengthSQ() != 0.f)
        dir.normalize();
    // end gives only the direction: whether it is 50 or 1000 units away, the segment is 400 long.
    // If both points coincide, dir stays zero and the segment has no length.
    e = s + dir * kReach;
    attackStart_ = s;
    attackEnd_ = e;
    posge point;
    if (!scene_->castRay(s, e, point, nodeName)) {
        soundPending_ = false;
        return false;
    }
    return true;
}

bool WeaponBase::hitTest(const std::string& nodeName, Column column, int value, long long* creature)
{
    const Mark m = readMark(nodeName);
    auto* net = Plug::find(svc::NetClient);
    if (m.kind == Mark::Creature) {
        PickEntry entry;
        if (!pick::find(m.number, entry))
            return false; // no creature of ours behind that number
        // A known handle that is no creature still counts as a hit for bow and sword, but not for
        // the bare hand, and the server is not told.
        if (entry.kind != pick::KindCreature || !entry.target)
            return column != Column::Hand;
        I_PickTarget* target = entry.target;
        // The arrow has yet to fly, so its handle goes back to the caller for the landing; sword
        // and hand make the creature react at once.
        if (column == Column::Bow) {
            if (creature)
                *creature = m.number;
        } else {
            target->playAction(L"被打");
        }
        if (net)
            net->hitCreature(target->pickId());
        return true;
    }
    if (m.kind == Mark::Player) {
        // The hit counts even when it is not sent, so an arrow still ends at that player.
        const bool send = (column != Column::Bow || value != 0) && outOfSafeZone();
        if (send && net)
            net->hitPlayer(static_cast<int>(m.number));
        return true;
    }
    return false;
}

void WeaponBase::later(int ms, std::function<void()> fn)
{
    auto* timers = Plug::find(svc::TimerFactory);
    if (!timers)
        return;
    std::weak_ptr<bool> alive = alive_;
    // The id is known only once addDelayCall returns, so the lambda shares a slot that is filled
    // afterwards and finds its own entry by it.
    auto slot = std::make_shared<int>(0);
    const int id = timers->addDelayCall(
        [this, alive, fn, slot] {
            // This test must precede any use of this, which may be gone by then.
            if (alive.expired())
                return;
            for (auto it = delayed_.begin(); it != delayed_.end(); ++it)
                if (*it == *slot) {
                    delayed_.erase(it);
                    break;
                }
            // Runs after its own entry is erased, so fn may itself call later or cancelLater.
            fn();
        },
        ms);
    *slot = id;
    delayed_.push_back(id);
}

void WeaponBase::cancelLater()
{
    alive_ = std::make_shared<bool>(true); // calls still queued find theirs expired
    if (auto* timers = Plug::find(svc::TimerFactory))
        for (int id : delayed_)
            timers->cancelDelayCall(id);
    delayed_.clear();
}

void WeaponBase::handAction(const wchar_t* name)
{
    if (!playHandAction)
        return;
    // The callback takes writable characters, so the name is copied; the buffer lasts only until
    // the callback returns.
    std::wstring copy = name;
    playHandAction(copy.data());
}

void WeaponBase::setState(int state)
{
    if (auto* updates = Plug::find(svc::UpdateInfo))
        updates->setState2(state);
}

void WeaponBase::playSoundId(int id)
{
    if (auto* sound = Plug::find(svc::Sound))
        sound->playById(id);
}
