// The text-input hook the chat window creates and publishes as "TxtInput":
// holds the process-wide typed-text callback and clears the engine block's
// text-input flag when the chat input closes.
#pragma once

#include <functional>

class I_TxtInput {
public:
    virtual int init() = 0;
    virtual void setOnInput(std::function<void(const wchar_t*)> onInput) = 0;
    virtual void clearInputFlag() = 0;
    virtual ~I_TxtInput() = default;
};
