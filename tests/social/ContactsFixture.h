// The contacts and team screens as the UI makes them, on the null driver,
// with the family fixture's recording network client and key texts: helpers
// that build the server's friend and team records and drag where a finger would.
#pragma once

#include "FamilyFixture.h"

#include "contracts/I_Friend.h"
#include "contracts/I_Team.h"
#include "social/Friend.h"
#include "social/Team.h"

namespace contactstest {

using familytest::gbk;
using familytest::le32;

inline std::string friendRecord(int id, const std::wstring& name, int level, bool online = true, int sex = 1,
                                int place = 0)
{
    return std::string(1, online ? '\1' : '\0') + le32(id) + le32(sex) + le32(level) + le32(place) + gbk(name, 32);
}

// A rectangle as four numbers, to compare.
inline std::vector<int> v(const Rect2D& r) { return {r.x1, r.y1, r.x2, r.y2}; }

inline std::string applyRecord(int id, const std::wstring& name) { return le32(id) + gbk(name, 32); }

// A team: leader id, then up to five (id, name) slots; the rest empty.
inline std::string teamRecord(int leader, std::vector<std::pair<int, std::wstring>> members)
{
    std::string s = le32(leader) + le32(0) + le32(0);
    members.resize(5, {-1, L""});
    for (const auto& m : members)
        s += le32(m.first) + gbk(m.second, 32);
    return s;
}

class ContactsTest : public familytest::FamilyTest {
protected:
    Friend& contacts() { return *static_cast<Friend*>(ui_->contacts()); }
    Team& team() { return *static_cast<Team*>(ui_->team()); }

    // Press at y0, move in steps to y1, lift there; x fixed.
    void drag(int x, int y0, int y1)
    {
        ui_->eventTouch(touch(x, y0, xEvent::TOUCH_PRESSED_DOWN));
        const int step = y1 > y0 ? 5 : -5;
        for (int y = y0 + step; step > 0 ? y < y1 : y > y1; y += step)
            ui_->eventTouch(touch(x, y, xEvent::TOUCH_MOVED));
        ui_->eventTouch(touch(x, y1, xEvent::TOUCH_MOVED));
        ui_->eventTouch(touch(x, y1, xEvent::TOUCH_LEFT_UP));
    }
    static Rect2D abs(PanelImg* widget) { return widget && widget->getImage() ? widget->getImage()->getAbsoluteRect() : Rect2D{}; }
    static int midX(const Rect2D& r) { return (r.x1 + r.x2) / 2; }
    static int midY(const Rect2D& r) { return (r.y1 + r.y2) / 2; }
    std::vector<std::wstring> sent() const { return fnet_.sentNames(); }
    void clearSent() { fnet_.sent.clear(); }
};

} // namespace contactstest
