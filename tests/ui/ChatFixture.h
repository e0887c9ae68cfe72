// The UI with its chat on the null driver: a recording network client that
// keeps the chat lines sent and the handlers registered, localised texts that
// are their keys, a bag that counts horns, and a screen that records what the
// server's reports ask of the panels built elsewhere.
#pragma once

#include "UiFixture.h"

#include "core/data/DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/text/TextConv.h"
#include "engine/input/I_TxtInput.h"
#include "contracts/I_Knapsack.h"
#include "net/NetRecords.h"
#include "support/ModuleDoubles.h"
#include "ui/chat/ChatForm.h"
#include "ui/chat/ChatUI.h"

#include <IGUIListBox.h>

#include <array>
#include <cstring>
#include <map>

namespace chattest {

using uitest::RecNet;

// A rectangle as four numbers, to compare and print.
inline std::array<int, 4> box(const Rect2D& r) { return {r.x1, r.y1, r.x2, r.y2}; }
using uitest::UiTest;

// One chat line as sendChatLine saw it. The strings are copies in GBK bytes, so they stay readable
// after the sender's message is gone, and a check has to compare them with GBK text, not wide
// text.
struct SentLine {
    int sender = 0;
    int channel = 0;
    std::string nameGbk;
    std::string textGbk;
};

// The tests read the outgoing side from lines and namedSent, and play the server by calling the
// handlers kept in the maps below.
class ChatNet : public RecNet {
public:
    std::vector<SentLine> lines;
    std::vector<std::pair<std::wstring, std::string>> namedSent;
    // One handler per name: a second registration replaces the first, and the id is ignored. The
    // json map chains its handlers instead.
    std::map<std::wstring, std::function<void(void*, int)>> named;
    std::map<std::wstring, std::function<void(const wchar_t*)>> json;
    std::map<std::wstring, std::function<void(const wchar_t*)>> properties;

    bool sendChatLine(message_talk* m) override
    {
        // The name field may be filled to its last byte with no terminator, so strnlen stops at
        // the field's size. A null text is recorded as an empty string.
        lines.push_back({m->senderId, m->channel, std::string(m->name, strnlen(m->name, sizeof m->name)),
                         m->text ? m->text : ""});
        return true;
    }
    bool sendNamedMsg(const wchar_t* name, const void* data, int len) override
    {
        // The length is given explicitly, so zero bytes inside the data are kept.
        namedSent.push_back({name, std::string(static_cast<const char*>(data), static_cast<std::size_t>(len))});
        return true;
    }
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override
    {
        named[name] = fn;
    }
    std::vector<std::function<void(LinkEvent)>> linkListeners;
    void regLinkEvent(std::function<void(LinkEvent)> fn) override { linkListeners.push_back(std::move(fn)); }
    void link(LinkEvent event)
    {
        // A listener must not register another one while this loop runs, because growing the
        // vector would invalidate the iteration.
        for (auto& fn : linkListeners)
            fn(event);
    }
    // Every handler of a name runs, in the order registered, as the client's do.
    void regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn) override
    {
        // Indexing makes an empty function for a new name, and that emptiness marks the first
        // registration.
        auto& slot = json[name];
        if (!slot)
            slot = std::move(fn);
        else
            slot = [before = slot, fn](const wchar_t* t) {
                // The earlier handler was captured by copy; a reference to the slot would make
                // this function call itself. After registering a, b and c, the slot holds ((a, b),
                // c) and runs them in that order.
                before(t);
                fn(t);
            };
    }
    void regOnPropertyInit(const wchar_t* key, std::function<void(const wchar_t*)> fn) override
    {
        properties[key] = fn;
    }
    void deliverNamed(const std::wstring& name, std::string bytes)
    {
        // A name nobody registered makes at() throw, which fails the test instead of passing
        // silently. Empty bytes arrive as a null pointer with length 0.
        named.at(name)(bytes.empty() ? nullptr : &bytes[0], static_cast<int>(bytes.size()));
    }
};

// "set.世界" reads "世界": the checks see which key a text came from.
using KeyLang = testsupport::KeyTexts;

class HornBag : public testsupport::NullBag {
public:
    int horns = 0;
    std::vector<std::pair<std::wstring, std::wstring>> properties;

    // The horn item alone has a count, and any other id reads 0, so a test sets horns before the
    // step that needs one.
    int getItemCount(int itemId) override { return itemId == ChatForm::kHornItemId ? horns : 0; }
    void updateProperty(const wchar_t* key, const wchar_t* value) override { properties.push_back({key, value}); }
};

// The screen with the calls into other panels recorded, one line each.
class PanelUI : public UI {
public:
    std::vector<std::wstring> calls;
    void note(std::wstring s) { calls.push_back(std::move(s)); }
    // Matches a whole line, so the hit points 5 of 20 must be asked for as "avatar hp 5/20". It
    // says nothing about order or repeats; look at calls for those.
    bool called(const std::wstring& s) const { return std::find(calls.begin(), calls.end(), s) != calls.end(); }

    void avatarSetName(const wchar_t* n) override { note(L"avatar name " + std::wstring(n)); }
    void avatarSetLevel(int v) override { note(L"avatar level " + std::to_wstring(v)); }
    void avatarSetHp(int hp, int max) override
    {
        note(L"avatar hp " + std::to_wstring(hp) + L"/" + std::to_wstring(max));
    }
    void avatarSetThirst(int v, int max) override
    {
        note(L"avatar thirst " + std::to_wstring(v) + L"/" + std::to_wstring(max));
    }
    void avatarSetAttribute(const wchar_t* k, const wchar_t* v) override
    {
        note(L"avatar attribute " + std::wstring(k) + L"=" + v);
    }
    void personalHomeUpdateProperty(const wchar_t* k, const wchar_t* v) override
    {
        note(L"home " + std::wstring(k) + L"=" + v);
    }
    void optionsSetName(const wchar_t* n) override { note(L"options name " + std::wstring(n)); }
    void setOwnPlayerIdInPanels(int id, const wchar_t* t) override
    {
        note(L"own id " + std::to_wstring(id) + L" " + t);
    }
    void familySetLevel(int v) override { note(L"family level " + std::to_wstring(v)); }
    void rankingSetOwnFamilyId(int v) override { note(L"ranking family " + std::to_wstring(v)); }
    void beginDeath() override { note(L"death"); }
    void taskSetCurrent(int v) override { note(L"task " + std::to_wstring(v)); }
    void storeSetExchangeEnabled(bool on) override { note(on ? L"exchange on" : L"exchange off"); }
    void storeShowItem(int id) override { note(L"store " + std::to_wstring(id)); }
    void showDisconnectNotice(bool shown) override { note(shown ? L"disconnected" : L"reconnected"); }
    void permissionDialog(int kind) override { note(L"permission " + std::to_wstring(kind)); }
    void showHurt() override { note(L"hurt flash"); }
};

// Publishes the doubles first and then builds the screen, so whatever the screen looks up is
// already the test's own. TearDown goes the other way.
class ChatTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Ends the scope held so far before the next one is made. A plain assignment would
        // construct the new scope first and destroy the old one after it.
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&chatNet));
        langScope_ =
            std::make_unique<uitest::ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang));
        bagScope_ = std::make_unique<uitest::ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&bag));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data));
        // The chat module publishes its own text input; it goes with the test.
        inputScope_ = std::make_unique<uitest::ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        auto screen = std::make_unique<PanelUI>();
        // The raw pointer is taken before the move, since ui_ takes over ownership on the next
        // line.
        screen_ = screen.get();
        ui_ = std::move(screen);
        // The local player is number 42, named 小明; a test that needs the player's own id uses 42.
        // The name is a literal, so the returned pointer stays valid.
        ui_->localPlayerHook = [](int& id) -> const wchar_t* {
            id = 42;
            return L"小明";
        };
    }
    void TearDown() override
    {
        // The screen goes before the services it was built with. The network scope is not reset
        // here but left to the base fixture.
        ui_.reset();
        inputScope_.reset();
        dataScope_.reset();
        bagScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    // Started, in the map, with the lists made (the map's first load).
    ChatForm& startChat()
    {
        // SetUp only builds the screen, so a test can still change the bag or the data before
        // calling this. The three steps run in this order: start, map, first load.
        ui_->start();
        enterMap();
        chatForm().onUserEvent(10, 0);
        return chatForm();
    }
    ChatForm& chatForm() { return *static_cast<ChatForm*>(ui_->chatForm()); }
    std::vector<std::wstring> items(int channel)
    {
        std::vector<std::wstring> out;
        irr::gui::IGUIListBox* l = chatForm().list(channel);
        // A channel without a list gives an empty result, the same as a list with no items, so an
        // empty answer does not prove that the list exists.
        for (irr::u32 i = 0; l && i < l->getItemCount(); ++i)
            out.push_back(l->getListItem(i));
        return out;
    }
    static message_talk talk(int sender, int channel, const std::string& nameGbk)
    {
        message_talk m;
        m.senderId = sender;
        m.channel = channel;
        // Copies at most the field's size, so a name that fills it has no terminator. The text
        // pointer is not set here; the test assigns it when the line needs one.
        std::memcpy(m.name, nameGbk.data(), std::min(nameGbk.size(), sizeof m.name));
        return m;
    }
    // A hidden tip reads "(none)", which keeps it apart from a shown tip whose text is empty.
    std::wstring tip() { return uitest::textShown(ui_->tipText()) ? ui_->tipText()->getText() : L"(none)"; }

    ChatNet chatNet;
    KeyLang lang;
    HornBag bag;
    DataCenter data;
    // Points into ui_, so it is valid from the end of SetUp until TearDown resets ui_.
    PanelUI* screen_ = nullptr;
    // Declared after the objects they publish, so that even without TearDown these scopes would be
    // destroyed first.
    std::unique_ptr<uitest::ScopedPublish> langScope_, bagScope_, dataScope_, inputScope_;
};

} // namespace chattest
