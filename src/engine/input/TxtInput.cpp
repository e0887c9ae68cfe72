/*
 * Connects text input to the engine: construction claims the text-input user event, and one
 * callback slot keeps the function for typed text. The slot belongs to the process, not to an
 * instance, so setOnInput on one object changes what onInput returns for all.
 */
#include "engine/input/TxtInput.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"

PLUG_REGISTER_MODULE(TxtInput, I_TxtInput)

namespace {

// A function-local static is built on first use, so the slot is ready even for calls made during
// static initialisation.
std::function<void(const wchar_t*)>& inputCallback()
{
    static std::function<void(const wchar_t*)> callback;
    return callback;
}

EngineBlock* engineBlock() { return Plug::context() ? Plug::context()->engineBlock : nullptr; }

} // namespace

TxtInput::TxtInput()
{
    // Without a context or an engine block nothing is registered, and the constructor does not try
    // again later.
    EngineBlock* eb = engineBlock();
    if (!eb)
        return;
    device_ = eb->device;
    if (eb->engine)
        videoData_ = eb->engine->getVideoData();
    // User event 888888 is the text-input event: answered here, so that it
    // goes no further.
    if (eb->eventReceiver)
        eb->eventReceiver->regUserEvent([](int id, int) { return id == userevent::TextInput; });
}

void TxtInput::setOnInput(std::function<void(const wchar_t*)> onInput) { inputCallback() = std::move(onInput); }

const std::function<void(const wchar_t*)>& TxtInput::onInput() { return inputCallback(); }

void TxtInput::clearInputFlag()
{
    if (EngineBlock* eb = engineBlock())
        eb->textInputActive = false;
}
