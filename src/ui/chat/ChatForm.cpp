/*
 * Keeps six channels of chat lines in list boxes that share one rectangle, and decides whether a
 * typed text may be sent. createChannels sets up timers, labels and input handlers, while the
 * first init that finds a GUI environment makes the lists. Received lines go through addText,
 * which prefixes the channel's label, to addPieces, which stores the whole line in lines_ and its
 * wrapped pieces in the list box. Outgoing text goes through sendText, which checks selected_, the
 * cooldown and the horn count before sendHook gets it.
 */
#include "ui/chat/ChatForm.h"

#include "core/EngineBlock.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"
#include "engine/font/TextWrap.h"
#include "engine/input/I_TxtInput.h"
#include "contracts/I_Knapsack.h"

#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IGUIListBox.h>
#include <IGUISkin.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>

PLUG_REGISTER_MODULE(ChatForm, I_ChatForm)

using namespace irr;

namespace {

// Must agree with kCooldownSeconds entry by entry: this value drives the timer that ends the
// cooldown, the other the number shown in the tip. World has 15000 here and 15 there.
constexpr int kCooldownMs[4] = {15000, 5000, 5000, 5000};
constexpr int kCooldownSeconds[4] = {15, 5, 5, 5};
const wchar_t* const kLabelKeys[6] = {L"set.世界", L"set.家族", L"set.团队",
                                      L"set.当前", L"set.系统", L"set.综合"};
constexpr int kReturnKey = 13;

EngineBlock* engineBlock() { return Plug::context() ? Plug::context()->engineBlock : nullptr; }

// Without a language service, or when it returns null for the key, the result is an empty string,
// so callers can join it to other text without a check.
std::wstring localised(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

} // namespace

ChatForm::ChatForm() : labels_(ChannelCount), lines_(ChannelCount) {}

ChatForm::~ChatForm()
{
    *alive_ = false;
    for (auto& timer : cooldownTimers_)
        timer.reset();
    countdownTimer_.reset();
    // The lists go with the GUI they were made in; remove them only while the
    // device that made them is still the engine block's.
    EngineBlock* block = engineBlock();
    if (block && block->device && block->device == device_)
        for (gui::IGUIListBox* l : lists_)
            l->remove();
}

void ChatForm::createChannels()
{
    if (channelsCreated_)
        return;
    channelsCreated_ = true;
    // An input service that is already published is kept; one is created only when the lookup
    // finds none.
    if (!Plug::find(svc::TxtInput))
        Plug::publish(svc::TxtInput, Plug::create(mod::TxtInput));
    selected_ = Current;
    if (auto* timers = Plug::find(svc::TimerFactory)) {
        // The callbacks hold this weak pointer beside the raw this and check it first, because a
        // timer or the event receiver may keep a function longer than the form lives.
        std::weak_ptr<bool> life = alive_;
        for (int c = 0; c < 4; ++c) {
            auto timer = timers->createTimer();
            timer->setInterval(kCooldownMs[c]);
            timer->setCallback(
                [this, life, c] {
                    if (life.expired())
                        return;
                    cooldownTimers_[c]->stop();
                    cooling_[c] = false;
                },
                "chat cooldown");
            cooldownTimers_[c] = timer;
        }
        // One timer serves all four channels: it starts here and takes one off every counter each
        // second, below zero too. An allowed send writes a fresh start value, and only cooling_
        // decides whether sending is blocked.
        countdownTimer_ = timers->createTimer();
        countdownTimer_->setInterval(1000);
        countdownTimer_->setCallback(
            [this, life] {
                if (life.expired())
                    return;
                for (int& n : countdown_)
                    --n;
            },
            "chat countdown");
        countdownTimer_->start();
    }
    for (int c = 0; c < ChannelCount; ++c)
        labels_[c] = localised(kLabelKeys[c]) + L" ";
    EngineBlock* block = engineBlock();
    if (block && !block->localMap && block->eventReceiver) {
        std::weak_ptr<bool> life = alive_;
        block->eventReceiver->regKeyEvent(
            [this, life](const xEvent::xKeyInput& k) { return !life.expired() && eventKey(k); });
        block->eventReceiver->regUserEvent(
            [this, life](int id, int value) { return !life.expired() && onUserEvent(id, value); });
    }
}

// On a 1280x720 screen this gives x 5 to 359 (1280 / 7 = 182, doubled, less 5) and y 625 to 715,
// since 625 is greater than three quarters of the height, 540. A rightLimit of 300 pulls the right
// edge in to 295; a limit of 105 or less is ignored, so the lists keep a usable width.
void ChatForm::defaultRect(int& x1, int& y1, int& x2, int& y2) const
{
    int w = 1280, h = 720;
    if (device_ && device_->getVideoDriver()) {
        const auto size = device_->getVideoDriver()->getScreenSize();
        w = static_cast<int>(size.Width);
        h = static_cast<int>(size.Height);
    }
    // Under the arrow pad, whose lowest button ends 100 design units above
    // the screen's bottom edge: the lines never lie over the pad's buttons.
    x1 = 5;
    y1 = std::max(h / 4 * 3, h - h * 100 / 720 + 5);
    x2 = w / 7 * 2 - 5;
    if (const int limit = rightLimit ? rightLimit() : 0; limit > x1 + 100)
        x2 = std::min(x2, limit - 5);
    y2 = h - 5;
}

void ChatForm::init(int x1, int y1, int x2, int y2, bool place)
{
    // Until a GUI environment exists nothing is marked as initialised, so a later call tries
    // again. This first pass uses the rectangle whatever place says.
    if (!initialised_) {
        EngineBlock* block = engineBlock();
        device_ = block ? block->device : nullptr;
        gui::IGUIEnvironment* env = device_ ? device_->getGUIEnvironment() : nullptr;
        if (!env)
            return;
        if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0)
            defaultRect(x1, y1, x2, y2);
        for (int c = 0; c < ChannelCount; ++c) {
            gui::IGUIListBox* l = env->addListBox(core::rect<s32>(x1, y1, x2, y2), nullptr, -1, false);
            l->setAutoScrollEnabled(true);
            l->setDrawBackground(false);
            l->setVisible(false);
            lists_.push_back(l);
        }
        if (auto* bus = Plug::find(svc::LiteMsg))
            bus->regMsg(
                L"WinsizeChange", [](boost::any&) {}, 0, false, nullptr);
        initialised_ = true;
        // A channel chosen before the lists existed was only remembered in selected_; this call
        // makes its list visible.
        selectChannel(selected_);
        return;
    }
    // With place false a later call moves nothing: it only raises the lists above the other GUI
    // elements and shows the selected one again.
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0 && place)
        defaultRect(x1, y1, x2, y2);
    gui::IGUIElement* root = device_->getGUIEnvironment()->getRootGUIElement();
    const int oldWidth = lists_.empty() ? 0 : lists_.front()->getRelativePosition().getWidth();
    for (gui::IGUIListBox* l : lists_) {
        root->bringToFront(l);
        if (place)
            l->setRelativePosition(core::rect<s32>(x1, y1, x2, y2));
    }
    // Wrapping depends on the width alone, so a move or a change of height keeps the items as they
    // are.
    if (place && x2 - x1 != oldWidth)
        refill();
    selectChannel(selected_);
}

bool ChatForm::onUserEvent(int id, int)
{
    if (id == userevent::MapFirstLoadDone)
        init(0, 0, 0, 0, false);
    return true;
}

void ChatForm::onWinsizeChange()
{
    int x1, y1, x2, y2;
    defaultRect(x1, y1, x2, y2);
    setRect(x1, y1, x2, y2);
}

void ChatForm::setRect(int x1, int y1, int x2, int y2)
{
    const int oldWidth = lists_.empty() ? 0 : lists_.front()->getRelativePosition().getWidth();
    for (gui::IGUIListBox* l : lists_)
        l->setRelativePosition(core::rect<s32>(x1, y1, x2, y2));
    if (x2 - x1 != oldWidth)
        refill();
}

// Keeps at most one list visible. A negative channel hides them all but leaves selected_ alone, so
// setVisible(true) can bring the same list back and sendText still knows its channel.
void ChatForm::selectChannel(int channel)
{
    if (channel >= ChannelCount)
        return;
    if (channel >= 0)
        selected_ = channel;
    for (std::size_t c = 0; c < lists_.size(); ++c)
        lists_[c]->setVisible(channel >= 0 && static_cast<int>(c) == channel);
}

void ChatForm::setVisible(bool show)
{
    if (lists_.empty())
        return;
    if (show) {
        lists_[static_cast<std::size_t>(selected_)]->setVisible(true);
        return;
    }
    for (gui::IGUIListBox* l : lists_)
        l->setVisible(false);
}

irr::gui::IGUIListBox* ChatForm::list(int channel) const
{
    return channel >= 0 && channel < static_cast<int>(lists_.size()) ? lists_[static_cast<std::size_t>(channel)]
                                                                     : nullptr;
}

std::vector<std::wstring> ChatForm::pieces(const std::wstring& line, gui::IGUIListBox* l) const
{
    gui::IGUIEnvironment* env = device_ ? device_->getGUIEnvironment() : nullptr;
    gui::IGUISkin* skin = env ? env->getSkin() : nullptr;
    gui::IGUIFont* font = skin ? skin->getFont(gui::EGDF_DEFAULT) : nullptr;
    // The list draws its items a few pixels in from its left edge and keeps
    // room for its scroll bar on the right.
    const int scrollBar = skin ? skin->getSize(gui::EGDS_SCROLLBAR_SIZE) : 0;
    // For a list 354 pixels wide and a scroll bar of 16, text may take 330. The lower bound of 1
    // keeps the width positive in a very narrow list.
    const int width = std::max(1, l->getAbsolutePosition().getWidth() - scrollBar - 8);
    if (!font)
        return {line};
    return textwrap::wrapLines(line, width,
                               [font](const std::wstring& t) { return int(font->getDimension(t.c_str()).Width); });
}

// The limit kMaxItems applies twice: to the whole lines kept for wrapping again, and to the
// wrapped items in the box. A long line can therefore push out several older items while lines_
// loses only one entry.
void ChatForm::addPieces(int channel, const std::wstring& line)
{
    std::deque<std::wstring>& kept = lines_[static_cast<std::size_t>(channel)];
    kept.push_back(line);
    while (kept.size() > static_cast<std::size_t>(kMaxItems))
        kept.pop_front();
    gui::IGUIListBox* l = lists_[static_cast<std::size_t>(channel)];
    for (const std::wstring& piece : pieces(line, l)) {
        const u32 index = l->addItem(piece.c_str());
        l->setItemOverrideColor(index, video::SColor(255, 255, 255, 255)); // over the game and the dialog
        l->setSelected(static_cast<s32>(index));
    }
    // Trimmed back to the limit whatever the number of pieces, so the lists stay bounded.
    while (l->getItemCount() > static_cast<u32>(kMaxItems))
        l->removeItem(0);
    // Removing items from the top shifts the rest down, so the last item is selected again by its
    // new index. With 50 items and 3 new pieces, the index falls from 52 to 49.
    if (l->getItemCount() > 0)
        l->setSelected(static_cast<s32>(l->getItemCount()) - 1);
}

void ChatForm::refill()
{
    for (std::size_t c = 0; c < lists_.size(); ++c) {
        gui::IGUIListBox* l = lists_[c];
        std::deque<std::wstring> kept;
        // The lines are moved out first because addPieces appends to lines_[c] again; looping over
        // that deque directly would change it during the walk.
        kept.swap(lines_[c]);
        l->clear();
        for (const std::wstring& line : kept)
            addPieces(static_cast<int>(c), line);
    }
}

// Lines that arrive before init has made the lists are dropped, not stored.
void ChatForm::addText(const wchar_t* text, int channel)
{
    if (!text || channel < 0 || channel >= ChannelCount || lists_.empty())
        return;
    // The general list receives this same string, so each line there still carries the label of
    // the channel it came from.
    const std::wstring line = labels_[static_cast<std::size_t>(channel)] + text;
    addPieces(channel, line);
    // The general channel gathers every line; its own lines go in once.
    if (channel != General)
        addPieces(General, line);
}

void ChatForm::sendText(const wchar_t* text)
{
    // After System and General are turned away, the channel is 0 to 3, which the four-element
    // cooldown arrays need.
    const int channel = selected_;
    if (!text || channel == System || channel == General)
        return;
    bool allowed = false;
    bool refusedForCooldown = false;
    // The cooldown is checked before the horn, so a world text sent too early gets the waiting tip
    // and no missing-item call.
    if (cooling_[channel]) {
        refusedForCooldown = true;
    } else if (channel == World) {
        I_Knapsack* bag = Plug::find(svc::Knapsack);
        if (bag && bag->getItemCount(kHornItemId) > 0) {
            allowed = true; // the server takes the horn
        } else {
            if (tipHook)
                tipHook(localised(L"set.小喇叭不足").c_str(), 3000);
            if (missingItemHook)
                missingItemHook(kHornItemId);
        }
    } else {
        allowed = true;
    }
    if (allowed) {
        // The cooldown state is complete before sendHook runs, so a second send made from inside
        // the hook would already be refused.
        countdown_[channel] = kCooldownSeconds[channel];
        if (cooldownTimers_[channel])
            cooldownTimers_[channel]->start();
        cooling_[channel] = true;
    }
    if (refusedForCooldown && tipHook) {
        // The number comes from countdown_: a world send sets 15, and after four ticks the tip
        // says 11.
        const std::wstring tip = localised(L"set.当前频道还需") + std::to_wstring(countdown_[channel]) +
                                 localised(L"set.秒才能再次发言");
        tipHook(tip.c_str(), 1800);
    }
    if (allowed && sendHook)
        sendHook(text);
    clearInputFlag();
}

void ChatForm::clearInputFlag()
{
    if (auto* input = Plug::find(svc::TxtInput))
        input->clearInputFlag();
}

// Returns false for the Return key as well, so the handler never reports a key as consumed.
// Pressing sets textInputActive and releasing clears it; the input function is installed on the
// press only.
bool ChatForm::eventKey(const xEvent::xKeyInput& key)
{
    if (key.Key != kReturnKey)
        return false;
    if (EngineBlock* block = engineBlock())
        block->textInputActive = key.PressedDown;
    if (key.PressedDown)
        if (auto* input = Plug::find(svc::TxtInput)) {
            std::weak_ptr<bool> life = alive_;
            input->setOnInput([this, life](const wchar_t* typed) {
                if (life.expired() || !typed)
                    return;
                // The cut makes a temporary string that lives until sendText returns, so sendHook
                // must copy the text if it needs it later.
                sendText(std::wstring(typed).substr(0, kTypedMax).c_str());
            });
        }
    return false;
}
