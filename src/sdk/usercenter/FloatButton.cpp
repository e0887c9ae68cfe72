#include "sdk/usercenter/FloatButton.h"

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
    int nearest = 0;
    for (int i = 1; i < 4; ++i)
        if (d[i] < d[nearest])
            nearest = i;
    // The glide is instant here: the button lands where it would come to rest.
    switch (nearest) {
    case 0:
        setCenter({c.x, 22});
        break;
    case 1:
        setCenter({c.x, host->frame.height - 22});
        break;
    case 2:
        setCenter({22, c.y});
        break;
    default:
        setCenter({host->frame.width - 22, c.y});
        break;
    }
}

} // namespace sdk
