// Chat against the protocol test peer playing the server's chat: a line typed
// into the chat window's field leaves as message 30 and comes back broadcast;
// lines of other players and of the system arrive in their channels and, for
// the world and system channels, on the ticker.
#include "ChatFixture.h"

#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"

#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

namespace chattest {
namespace {

using testpeer::PeerProcess;

class ChatPlay : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net));
        langScope_ =
            std::make_unique<uitest::ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data));
        inputScope_ = std::make_unique<uitest::ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        char record[80] = {0};
        const std::int32_t id = 42;
        std::memcpy(record, &id, 4);
        data.setLocPlayerInfo(record);
        ui_->localPlayerHook = [](int& id) -> const wchar_t* {
            id = 42;
            return L"玩家";
        };
        net.init();
    }
    void TearDown() override
    {
        ui_.reset();
        inputScope_.reset();
        dataScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    bool connect()
    {
        return nettest::connectTo(net, peer.port());
    }
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    ChatForm& form() { return *static_cast<ChatForm*>(ui_->chatForm()); }
    std::vector<std::wstring> items(int channel)
    {
        std::vector<std::wstring> out;
        irr::gui::IGUIListBox* l = form().list(channel);
        for (irr::u32 i = 0; l && i < l->getItemCount(); ++i)
            out.push_back(l->getListItem(i));
        return out;
    }
    // A key pressed into whatever has the GUI's focus.
    void press(irr::EKEY_CODE key, wchar_t ch)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = key;
        e.KeyInput.Char = ch;
        e.KeyInput.PressedDown = true;
        engine_->device()->postEventFromUser(e);
    }
    void type(const std::string& latin)
    {
        for (char c : latin)
            press(c == ' ' ? irr::KEY_SPACE : static_cast<irr::EKEY_CODE>(irr::KEY_KEY_A + (c - 'a')),
                  static_cast<wchar_t>(c));
    }

    PeerProcess peer{{"--serve", "--chat"}};
    NetClient net;
    KeyLang lang;
    DataCenter data;
    std::unique_ptr<uitest::ScopedPublish> langScope_, dataScope_, inputScope_;
};

TEST_F(ChatPlay, ATypedLineGoesOutAndOthersLinesArriveInTheirChannelsAndTheTicker)
{
    ASSERT_TRUE(connect());
    ui_->start();
    enterMap();
    form().onUserEvent(10, 0);
    ui_->toggleChat();
    ChatUI& window = *ui_->chatWindow();
    ASSERT_TRUE(window.isOpen());

    // The field opens on a touch of the input frame; the typed line ends with Return.
    const Rect2D root = window.root()->getRect();
    const Rect2D frame = window.inputFrame().getImage()->getRect();
    const int fx = root.x1 + (frame.x1 + frame.x2) / 2, fy = root.y1 + (frame.y1 + frame.y2) / 2;
    ui_->eventTouch(touch(fx, fy, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(fx, fy, xEvent::TOUCH_LEFT_UP));
    type("hello there");
    press(irr::KEY_RETURN, L'\r');

    auto sent = peer.waitFor(
        [](const nlohmann::json& e) { return e.value("ev", "") == "frame" && e.value("id", 0) == 30; }, 15000,
        [this] { net.update(); });
    ASSERT_TRUE(sent);
    const auto& f = (*sent)["fields"];
    EXPECT_EQ("hello there", f.value("text", ""));
    EXPECT_EQ(3, f.value("channel", -1));
    EXPECT_EQ(42, f.value("sender", 0));
    EXPECT_EQ("玩家", f.value("name", ""));

    // The server's broadcast comes back into the current channel and the general one.
    ASSERT_TRUE(until([&] { return !items(3).empty(); }));
    EXPECT_EQ(L"当前 玩家(42): hello there", items(3)[0]);

    peer.command("say 9 0 小红 大家 好");
    peer.command("say 0 4 系统 今晚 维护");
    peer.command("say 5 1 walker see you");
    ASSERT_TRUE(until([&] { return items(5).size() >= 4; }));
    EXPECT_EQ(std::vector<std::wstring>{L"世界 小红(9): 大家 好"}, items(0));
    EXPECT_EQ(std::vector<std::wstring>{L"系统 系统: 今晚 维护"}, items(4));
    EXPECT_EQ(std::vector<std::wstring>{L"家族 walker(5): see you"}, items(1));
    ASSERT_EQ(2u, ui_->ticker().waiting()) << "world and system lines only";
    EXPECT_EQ(std::wstring(L"小红(9):大家好"), ui_->ticker().firstText()->getText());

    // A property sync from the server reaches the screen.
    peer.command("sync hunger 55");
    ASSERT_TRUE(until([&] { return ui_->getHunger() == 55; }));
}

} // namespace
} // namespace chattest
