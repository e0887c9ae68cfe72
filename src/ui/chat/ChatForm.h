// The chat module "ChatForm": one list box per channel in the GUI, the
// channels' cooldowns and the horn item the world channel costs.
#pragma once

#include "engine/xEvent.h"
#include "ui/chat/I_ChatForm.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace gui {
class IGUIListBox;
}
} // namespace irr

class I_Timer;

class ChatForm : public I_ChatForm {
public:
    static constexpr int kHornItemId = 7042;
    static constexpr int kMaxItems = 50;    // a list keeps at most this many lines
    static constexpr int kTypedMax = 40;    // a text typed through the Return key is cut to this

    ChatForm();
    ~ChatForm() override;

    void init(int x1, int y1, int x2, int y2, bool place) override;
    void addText(const wchar_t* text, int channel) override;
    void selectChannel(int channel) override;
    int getChannel() override { return selected_; }
    void createChannels() override;
    void sendText(const wchar_t* text) override;
    void onWinsizeChange() override;
    void setRect(int x1, int y1, int x2, int y2) override;
    void setVisible(bool show) override;

    // The Return key opens the typed-text input; other keys pass.
    bool eventKey(const xEvent::xKeyInput& key);
    // User event 10 (the map's first load is done) makes the lists at the default place.
    bool onUserEvent(int id, int value);

    // State, for the checks.
    irr::gui::IGUIListBox* list(int channel) const;
    const std::wstring& label(int channel) const { return labels_.at(static_cast<std::size_t>(channel)); }
    bool cooling(int channel) const { return channel >= 0 && channel < 4 && cooling_[channel]; }
    int countdown(int channel) const { return channel >= 0 && channel < 4 ? countdown_[channel] : 0; }

private:
    void defaultRect(int& x1, int& y1, int& x2, int& y2) const;
    void addPieces(int channel, const std::wstring& line);
    // The list's items of one line: lines no wider than the list (words
    // kept whole), in the list's font.
    std::vector<std::wstring> pieces(const std::wstring& line, irr::gui::IGUIListBox* list) const;
    // Every list's items again from its lines, after the lists' width changed.
    void refill();
    void clearInputFlag();

    // Indexed by channel: world, family, team, current.
    std::array<std::shared_ptr<I_Timer>, 4> cooldownTimers_;
    std::shared_ptr<I_Timer> countdownTimer_;
    std::array<bool, 4> cooling_{};
    std::array<int, 4> countdown_{};
    irr::IrrlichtDevice* device_ = nullptr;
    std::vector<std::wstring> labels_;
    std::vector<irr::gui::IGUIListBox*> lists_;
    // Each list's last lines as added (at most kMaxItems), so that a wider
    // or narrower list can break them again.
    std::vector<std::deque<std::wstring>> lines_;
    int selected_ = Current;
    bool initialised_ = false;
    bool channelsCreated_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
