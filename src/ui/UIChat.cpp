// The UI's glue to the chat module, the chat window and the ticker, and the
// server's reports that concern the whole screen: hits, result codes, the
// like flow, the disconnect notice and the gift-code switch.
#include "ui/UI.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "net/GbkCut.h"
#include "net/I_NetClient.h"
#include "net/NetRecords.h"
#include "ui/chat/ChatUI.h"
#include "ui/chat/I_ChatForm.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

EngineBlock* engineBlock() { return Plug::context() ? Plug::context()->engineBlock : nullptr; }

I_gEngine* engine() { return Plug::find(svc::gEngine); }

std::wstring localised(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

// The table's text of `key`, or the Chinese wording where the tables lack it.
std::wstring orChinese(const wchar_t* key, const wchar_t* chinese)
{
    const std::wstring t = localised(key);
    return t.empty() ? std::wstring(chinese) : t;
}

// A whole decimal number in 32 bits; false for anything else.
bool readInt(const wchar_t* text, int& out)
{
    if (!text)
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(text, &end, 10);
    if (end == text || *end != L'\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The i32 ids of a named reply; a trailing part shorter than 4 bytes is no id.
std::vector<int> readIds(const void* data, int length)
{
    std::vector<int> ids;
    if (!data || length < 4)
        return ids;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int at = 0; at + 4 <= length; at += 4) {
        std::int32_t v;
        std::memcpy(&v, bytes + at, 4);
        ids.push_back(v);
    }
    return ids;
}

constexpr int kLikeCallbackId = 3501; // our entries among the named-message callbacks

} // namespace

void UI::initChatForm()
{
    // The UI works without chat when the module cannot be made.
    chatForm_ = Plug::createPrivate(mod::ChatForm);
    if (chatForm_) {
        chatForm_->sendHook = [this](const wchar_t* text) { chatSend(text); };
        chatForm_->rightLimit = [this] { return hotbar_.leftEdge(); };
        chatForm_->tipHook = [this](const wchar_t* text, int ms) {
            if (chatUI_ && chatUI_->isOpen())
                showTip(text, ms, nullptr);
        };
    }
    if (!panel(Panel::Chat)) {
        chatUI_ = std::make_shared<ChatUI>();
        setPanel(Panel::Chat, chatUI_);
    }
    if (chatUI_) {
        I_ChatForm* form = chatForm_.get();
        if (form) {
            chatUI_->onSend = [form](const wchar_t* text) { form->sendText(text); };
            chatUI_->onSelectChannel = [form](int channel) { form->selectChannel(channel); };
            chatUI_->onPlaceChat = [form](int x1, int y1, int x2, int y2, bool place) {
                form->init(x1, y1, x2, y2, place);
            };
            chatUI_->onChatRect = [form](int x1, int y1, int x2, int y2) { form->setRect(x1, y1, x2, y2); };
        }
        chatUI_->onHudVisible = [this](bool visible) { setHudVisible(visible); };
    }
    if (auto* net = Plug::find(svc::NetClient)) {
        std::weak_ptr<bool> life = alive_;
        net->onTalk = [this, life](message_talk* m) {
            if (!life.expired())
                onChatMessage(m);
        };
    }
    if (chatForm_)
        chatForm_->createChannels();
}

void UI::toggleChat()
{
    if (chatUI_)
        chatUI_->toggle();
}

void UI::showChatWithHud(bool shown)
{
    if (chatUI_)
        chatUI_->setShown(shown);
}

void UI::chatSend(const wchar_t* text)
{
    if (!text)
        return;
    const std::wstring t = text;
    if (t == L"/cmd") {
        if (I_gEngine* eng = engine())
            eng->showTestEffect();
        return;
    }
    // A key command typed on this machine runs (when the developer setting
    // allows it) instead of going out as chat.
    if (t.size() > 2 && t.compare(0, 2, L"c/") == 0)
        if (auto* keys = Plug::find(svc::KeyState); keys && keys->sendTypedCmd(text))
            return;
    if (EngineBlock* block = engineBlock())
        block->textInputActive = false;
    if (localPlayerHook) {
        int id = 0;
        const wchar_t* name = localPlayerHook(id);
        lastSenderId_ = id;
        lastSenderName_ = name ? name : L"";
    }
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    // Chat is GBK on the wire, as every other client and the server read it.
    message_talk m;
    m.senderId = lastSenderId_;
    m.channel = chatForm_ ? chatForm_->getChannel() : 0;
    const std::string name = wideToGbk(lastSenderName_);
    std::memcpy(m.name, name.data(), std::min(name.size(), sizeof m.name - 1));
    const std::string gbk = wideToGbk(t);
    m.text = gbk.c_str();
    net->sendChatLine(&m);
}

void UI::onChatMessage(const message_talk* m)
{
    if (!m || !m->text)
        return;
    // The name field is 64 bytes and need not end in a NUL.
    const std::wstring name = gbkToWide(std::string(m->name, strnlen(m->name, sizeof m->name)));
    // No sender makes a longer line: a flood of huge ones would only cost the
    // chat window and the ticker their frames.
    const std::string gbk(m->text,
                          gbkCutLength(m->text, strnlen(m->text, kChatLineMaxText + 1), kChatLineMaxText));
    const std::wstring text = gbkToWide(gbk);
    // Received text is only ever shown, never run: a line that looks like a
    // key command ("c/...") is dropped whoever sent it.
    if (text.size() > 2 && text.compare(0, 2, L"c/") == 0)
        return;
    std::wstring line = name;
    if (m->senderId != 0)
        line += L"(" + std::to_wstring(m->senderId) + L")";
    std::wstring prefix = line;
    line += L": " + text;
    if (chatForm_)
        chatForm_->addText(line.c_str(), m->channel);
    EngineBlock* block = engineBlock();
    if (block && block->mapReady) {
        if (m->senderId != 0)
            prefix += L":";
        std::wstring packed = text;
        packed.erase(std::remove(packed.begin(), packed.end(), L' '), packed.end());
        ticker_.addMessage(prefix + packed, m->channel);
    }
}

void UI::regServerReports()
{
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    std::weak_ptr<bool> life = alive_;
    auto alive = [life] { return !life.expired(); };
    net->regJsonCallback(L"开启兑换", [this, alive](const wchar_t*) {
        if (alive())
            storeSetExchangeEnabled(true);
    });
    net->regJsonCallback(L"关闭兑换", [this, alive](const wchar_t*) {
        if (alive())
            storeSetExchangeEnabled(false);
    });
    // The link as the network client saw it: a server's text of the same
    // name is no link event. A link the player's retry replaced is told by
    // the start screen, which makes the new one.
    net->regLinkEvent([this, alive](I_NetClient::LinkEvent event) {
        if (!alive() || event == I_NetClient::LinkEvent::LoggedIn)
            return;
        showDisconnectNotice(event == I_NetClient::LinkEvent::Lost);
    });
    net->regOnPropertyInit(L"family_id", [this, alive](const wchar_t* value) {
        int id = 0;
        if (!alive() || !readInt(value, id))
            return;
        ownFamilyId_ = id;
        rankingSetOwnFamilyId(id);
    });
    net->onIdOnline = [this, alive] {
        if (!alive())
            return;
        started_ = false; // the account plays elsewhere: this screen takes no more input
        if (I_gEngine* eng = engine(); eng && !idOnlineText_)
            idOnlineText_ = eng->createText(orChinese(L"set.id已经登陆不能重复登陆", L"id已经登陆!不能重复登陆...").c_str(),
                                            {400, 400, 500, 700}, nullptr);
    };
    net->onMsgBack = [this, alive](MsgBackCode code) {
        if (alive())
            onMsgBack(code);
    };
    net->onPlayerTask = [this, alive](int id) {
        if (alive())
            taskSetCurrent(id);
    };
    net->onPlayerHurt = [this, alive](int id) {
        if (alive())
            onPlayerHurt(id);
    };
    net->regNetCallback(
        L"已点赞家园",
        [this, alive](void* data, int length) {
            if (alive())
                likedHomes_ = readIds(data, length);
        },
        kLikeCallbackId);
    net->regNetCallback(
        L"已点赞家族",
        [this, alive](void* data, int length) {
            if (alive())
                likedFamilies_ = readIds(data, length);
        },
        kLikeCallbackId);
    net->regNetCallback(
        L"点赞操作状态机",
        [this, alive](void* data, int length) {
            if (alive())
                onLikeReply(data, length);
        },
        kLikeCallbackId);
}

void UI::onMsgBack(int code)
{
    const int kind = code & 0xFFFF;
    const int value = static_cast<std::int16_t>((static_cast<std::uint32_t>(code) >> 16) & 0xFFFF);
    if (kind == 2) {
        static const wchar_t* const kFertiliser[] = {L"set.施肥成功", L"set.作用对象非种植物", L"set.没有肥料",
                                                     L"set.不能重复施肥施主"};
        const std::wstring tip = (value >= 1 && value <= 4) ? localised(kFertiliser[value - 1]) : std::wstring();
        showTip(tip.c_str(), 3000, nullptr);
    } else if (kind == 5 && value == 0) {
        showTip(localised(L"set.你的账号在其他地方登陆").c_str(), 3000, nullptr);
    } else if (kind == 3) {
        permissionDialog(value);
    }
}

void UI::onPlayerHurt(int id)
{
    auto* data = Plug::find(svc::DataCenter);
    if (!data || data->getLocPlayerInfo().playerId != id || isDead())
        return;
    cancelEatBar(); // a hit interrupts the return-home bar
    // The camera is looked up at each hit: it may have been made again since.
    if (I_gEngine* eng = engine())
        if (I_Camera* camera = eng->getCamera()) {
            const auto p = camera->getPosition();
            camera->setPosition(p.X, p.Y + 100, p.Z);
        }
    showHurt();
    if (auto* sound = Plug::find(svc::Sound)) {
        const std::wstring root = utf8ToWide(platform::resourceRoot());
        sound->playFile((root + L"media/sound/GameSound/打击/nan_被打.ogg").c_str());
    }
}

// ---- the like button

void UI::createPraiseButton()
{
    I_gEngine* eng = engine();
    if (!eng)
        return;
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    likeButton_ = std::make_unique<UIButton>();
    const std::wstring media = widgets::uiMediaPath();
    likeButton_->loadFile(media + L"家族/家族点赞按钮.png", media + L"家族/家族点赞按钮2.png", nullptr);
    likeButton_->setRect({(w - 128) / 2, h - 233, w / 2 + 64, h - 105});
    likeButton_->setScaleImage(true);
    likeButton_->showPressed(false);
    likeButton_->click = [this](bool) {
        if (auto* net = Plug::find(svc::NetClient)) {
            const std::int32_t target = likeTarget_;
            net->sendNamedMsg(likeKind_ == 0 ? L"点赞家园" : L"点赞家族", &target, 4);
        }
    };
}

void UI::showPraise(int target, int kind)
{
    praiseHeld_ = praiseUnderWindow_ = false;
    if (likeButton_)
        likeButton_->setVisible(false);
    const int own = kind == 0 ? ownPlayerId_ : ownFamilyId_;
    const std::vector<int>& liked = kind == 0 ? likedHomes_ : likedFamilies_;
    if (target == own || std::find(liked.begin(), liked.end(), target) != liked.end())
        return;
    likeTarget_ = target;
    likeKind_ = kind;
    if (!likeButton_)
        createPraiseButton();
    if (!likeButton_)
        return;
    // Arrived while the window the visit was chosen in is still open, or
    // while a return bar fills (N pressed during the leap): the button waits
    // for the window to close or the bar to end.
    I_GUIImage* bar = hotbar_.backBar();
    if (windowOverHud())
        praiseUnderWindow_ = true;
    else if (bar && bar->isVisible())
        praiseHeld_ = true;
    else
        likeButton_->setVisible(true);
}

void UI::holdPraiseForBackBar()
{
    if (!likeButton_ || !likeButton_->isVisible())
        return;
    likeButton_->setVisible(false);
    praiseHeld_ = true;
}

void UI::endPraiseHold(bool showAgain)
{
    if (praiseHeld_ && showAgain && likeButton_)
        likeButton_->setVisible(true);
    praiseHeld_ = false;
}

void UI::showHomePraise(int id) { showPraise(id, 0); }

void UI::showFamilyPraise(int id) { showPraise(id, 1); }

void UI::onLikeReply(const void* data, int length)
{
    // The result is an i32; a shorter reply carries none.
    if (!data || length < 4)
        return;
    std::int32_t result;
    std::memcpy(&result, data, 4);
    if (result != 0)
        return;
    (likeKind_ == 0 ? likedHomes_ : likedFamilies_).push_back(likeTarget_);
    praiseUnderWindow_ = false;
    if (likeButton_)
        likeButton_->setVisible(false);
    showTip(orChinese(L"set.对方已收到你的鼓励", L"对方已收到你的鼓励").c_str(), 3000, nullptr);
}
