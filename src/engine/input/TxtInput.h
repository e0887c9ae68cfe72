/*
 * Declares the I_TxtInput implementation; its constructor does the engine set-up, so init has only
 * success to report, and the typed-text callback is reached through a static method.
 */
#pragma once

#include "engine/input/I_TxtInput.h"

#include <functional>

namespace irr {
class IrrlichtDevice;
}

class TxtInput : public I_TxtInput {
public:
    TxtInput();

    int init() override { return 1; }
    void setOnInput(std::function<void(const wchar_t*)> onInput) override;
    void clearInputFlag() override;

    // The process-wide typed-text callback (empty until set).
    static const std::function<void(const wchar_t*)>& onInput();

private:
    void* videoData_ = nullptr;
    irr::IrrlichtDevice* device_ = nullptr;
};
