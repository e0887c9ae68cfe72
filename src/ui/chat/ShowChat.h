// The ticker: a strip near the top of the screen through which world and
// system lines scroll from right to left, one after the other. It moves its
// first line one pixel per timer tick (the tick runs once per update).
#pragma once

#include <deque>
#include <memory>
#include <string>

class I_GUIImage;
class I_Text;
class I_Timer;

class ShowChat {
public:
    // Lines that wait behind the moving one at most: a flood of world lines
    // keeps the newest, the older waiting ones go (the chat window keeps them all).
    static constexpr std::size_t kMaxWaiting = 8;

    ShowChat() = default;
    ~ShowChat();
    ShowChat(const ShowChat&) = delete;
    ShowChat& operator=(const ShowChat&) = delete;

    // Creates the ticker's timer, stopped; the UI calls it when the game camera starts.
    void start();
    // Queues a line; only world (0) and system (4) lines are shown.
    void addMessage(const std::wstring& text, int channel);
    // One step of the scrolling (the timer's callback).
    void tick();

    // State, for the checks.
    I_GUIImage* strip() const { return strip_; }
    std::size_t waiting() const { return queue_.size(); }
    I_Text* firstText() const { return queue_.empty() ? nullptr : queue_.front().text; }

private:
    struct TickerEntry {
        int channel;
        I_Text* text;
    };
    void createStrip();
    void removeStrip();

    std::shared_ptr<I_Timer> timer_;
    std::deque<TickerEntry> queue_;
    I_GUIImage* strip_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
