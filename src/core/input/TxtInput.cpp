/*
 * Connects text input to the engine block and to a single callback slot for the whole process:
 * setting it through one instance replaces it for all.
 */
#include "core/input/TxtInput.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"

PLUG_REGISTER_MODULE(TxtInput, I_TxtInput)

namespace {

// A function-local static is built on first use, so it is ready whenever the first caller arrives.
std::function<void(const wchar_t*)>& inputCallback()
{
    static std::function<void(const wchar_t*)> callback;
    return callback;
}

EngineBlock* engineBlock() { return Plug::context() ? Plug::context()->engineBlock : nullptr; }

} // namespace

TxtInput::TxtInput()
{
    if (EngineBlock* eb = engineBlock())
        m_device = eb->device;
}

void TxtInput::setOnInput(std::function<void(const wchar_t*)> onInput) { inputCallback() = std::move(onInput); }

const std::function<void(const wchar_t*)>& TxtInput::onInput() { return inputCallback(); }

void TxtInput::clearInputFlag()
{
    if (EngineBlock* eb = engineBlock())
        eb->textInputActive = false;
}
