#include "sdk/usercenter/FloatButton.h"

#include <algorithm>

namespace sdk {

void FloatButton::handlePanFrom(PanState state, Point location)
{
    if (state != PanState::Ended && state != PanState::Failed) {
        setCenter(location); // no bound: the finger leads
        return;
    }
    if (state != PanState::Ended)
        return;
    auto host = superview.lock();
    if (!host)
        return;
    const Point c = center();
    const float wp = static_cast<float>(host->frame.width), hp = static_cast<float>(host->frame.height);
    const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    // Top, bottom, left, right; a later edge wins only when strictly nearer.
    const float d[4] = {y, hp - y, x, wp - x};
    int order[4] = {0, 1, 2, 3};
    std::stable_sort(order, order + 4, [&d](int a, int b) { return d[a] < d[b]; });
    // The glide is instant here: the button lands where it would come to rest.
    auto restOn = [&](int edge, double along) -> Point {
        switch (edge) {
        case 0:
            return {along, 22};
        case 1:
            return {along, host->frame.height - 22};
        case 2:
            return {22, along};
        default:
            return {host->frame.width - 22, along};
        }
    };
    auto clear = [this](Point p) {
        const Rect at{p.x - frame.width / 2, p.y - frame.height / 2, frame.width, frame.height};
        for (const Rect& r : keepClear)
            if (at.x < r.x + r.width && r.x < at.x + at.width && at.y < r.y + r.height && r.y < at.y + at.height)
                return false;
        return true;
    };
    for (int edge : order) {
        const bool across = edge < 2; // top and bottom: the place moves in x
        const double from = across ? c.x : c.y, length = across ? host->frame.width : host->frame.height;
        const double half = across ? frame.width / 2 : frame.height / 2;
        // The drop's own place first, then outwards both ways, point by point.
        for (double step = 0; step <= length; ++step)
            for (double along : {from - step, from + step}) {
                if (along < half || along > length - half) {
                    if (step == 0 && keepClear.empty()) {
                        setCenter(restOn(edge, from)); // no bounds without places to avoid
                        return;
                    }
                    continue;
                }
                if (clear(restOn(edge, along))) {
                    setCenter(restOn(edge, along));
                    return;
                }
            }
    }
    setCenter(restOn(order[0], order[0] < 2 ? c.x : c.y)); // nowhere clear: as it lands
}

} // namespace sdk
