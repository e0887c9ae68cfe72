// "CBUI": the purchase page that the world's "buy" command hands its link to.
// No module of this client publishes it; "buy" does nothing without one.
#pragma once

class I_CBUI {
public:
    // An https link, checked by the caller.
    virtual void openLink(const wchar_t* url) = 0;
    virtual ~I_CBUI() = default;
};
