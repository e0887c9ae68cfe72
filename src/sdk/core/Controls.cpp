#include "sdk/core/Controls.h"

namespace sdk {

std::string Button::title(ControlState state) const
{
    auto it = titles_.find(state);
    if (it == titles_.end())
        it = titles_.find(ControlState::Normal);
    return it == titles_.end() ? std::string() : it->second;
}

std::optional<Color> Button::titleColor(ControlState state) const
{
    auto it = titleColors_.find(state);
    if (it == titleColors_.end())
        it = titleColors_.find(ControlState::Normal);
    return it == titleColors_.end() ? std::nullopt : std::optional<Color>(it->second);
}

ImagePtr Button::backgroundImage(ControlState state) const
{
    auto it = backgrounds_.find(state);
    if (it == backgrounds_.end())
        it = backgrounds_.find(ControlState::Normal);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void Button::touchUpInside()
{
    if (!userInteractionEnabled || hidden)
        return;
    // A copy: the handler may replace itself.
    auto handler = onTouchUpInside;
    if (handler)
        handler(*this);
}

} // namespace sdk
