/*
 * Builds the predicate that lets a cube edit through on answer 1 alone; the other answers refuse
 * it, and 2 and 3 may first tell the player why. The services are copied into the closure, so it
 * does not depend on the caller's struct.
 */
#include "player/EditFilter.h"

std::function<bool(pos_t<int>)> makeEditFilter(EditFilterServices s)
{
    return [s](pos_t<int> cube) {
        const int r = s.checkPermission ? s.checkPermission(cube) : 0;
        if (r == 1)
            return true;
        if (r == 3) {
            if (s.permissionDialog)
                s.permissionDialog(1);
            return false;
        }
        if (r == 2) {
            int type = 0, owner = 0;
            // A map type other than 1 or 3 refuses without a notice.
            if (s.mapEntry && s.mapEntry(type, owner) && s.notice) {
                const int me = s.localPlayerId ? s.localPlayerId() : 0;
                if (type == 1)
                    s.notice(owner == me ? L"set.没有该区域的修改权限请在家园界面内进行家园扩张"
                                         : L"set.家园主人的土地权限尚未扩张此处",
                             3000);
                else if (type == 3)
                    s.notice(L"set.该区域还没有扩充请在家族页面扩充", 3000);
            }
            return false;
        }
        return false; // no checker: nothing may be edited
    };
}
