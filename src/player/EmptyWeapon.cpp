/*
 * Punches by casting a swing and passing the name of whatever it meets to the hit test; a hit then
 * clears the ready flag until a delayed call sets it again. init() and release() can each be
 * repeated, since text slots are filled only while null and nulled once removed.
 */
#include "player/EmptyWeapon.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_Text.h"

#include <string>

EmptyWeapon::~EmptyWeapon() { release(); }

void EmptyWeapon::init()
{
    auto* engine = Plug::find(svc::gEngine);
    auto* lang = Plug::find(svc::MultiLanguage);
    if (!engine)
        return;
    // The hint to make a sword; made with an empty rectangle, so it shows nothing yet.
    const wchar_t* text = lang ? lang->getText(L"set.少侠制作一把剑试试") : nullptr;
    const std::wstring hint = text ? text : L"";
    for (I_Text*& t : texts_) {
        if (t)
            continue;
        t = engine->createText(hint.c_str(), Rect2D{}, nullptr);
        if (t)
            t->setOverrideColor(255, 255, 0, 0);
    }
}

void EmptyWeapon::release()
{
    for (I_Text*& t : texts_) {
        if (t)
            t->remove();
        t = nullptr;
    }
    cancelLater();
}

bool EmptyWeapon::attack(int value, posge start, posge end, posge)
{
    // Cleared first, so a swing that meets nothing does not leave the previous hit standing for
    // hasHit().
    hit_ = false;
    std::string name;
    if (!swing(start, end, name))
        return false;
    hit_ = hitTest(name, Column::Hand, value);
    return true;
}

bool EmptyWeapon::useWeaponDown(int, posge target)
{
    // Answers true without punching, so a press during a drag or the rest still counts as handled.
    if (dragging() || !ready_)
        return true;
    attack(1, posge(), target, posge());
    sendShot();
    playSound();
    if (hasHit()) {
        later(1000, [this] { ready_ = true; });
        ready_ = false;
    }
    handAction(L"Wave");
    setState(4);
    return hit_;
}
