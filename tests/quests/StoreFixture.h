// The store on the null driver: a network client that records the shop's
// requests and keeps the named handlers the store registers, localised texts
// that are their keys, and a store started through its hooks as the UI does.
#pragma once

#include "base/SItem.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/PanelImg.h"
#include "widgets/UIButton.h"

#include <IGUIElement.h>
#include "net/NetSubInterfaces.h"
#include "quests/store/PropsPurchase.h"
#include "quests/store/StoreUI.h"
#include "support/ModuleDoubles.h"
#include "support/NetDoubles.h"
#include "ui/WidgetFixture.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace storetest {

using testsupport::ScopedPublish;

// The requests the popup and the store send, one line each ("buy 3,2", "family 1,7,2", "gift CODE").
class ShopNet : public testsupport::RecordingNet, public I_SHOP {
public:
    // Both the client's and the shop's requests land here in the order they were made, because one
    // object plays both parts.
    std::vector<std::wstring> sent;
    // Keyed by name alone: registering a name again replaces its handler, and the integer passed
    // to both register and unregister is ignored.
    std::map<std::wstring, std::function<void(void*, int)>> named;
    std::map<std::wstring, std::function<void(const wchar_t*)>> json;

    // The shop is this same object, so its lifetime is that of the client and the caller must not
    // delete it.
    I_SHOP* getShop() override { return this; }
    bool buyMallProp(int a, int b) override
    {
        sent.push_back(L"buy " + std::to_wstring(a) + L"," + std::to_wstring(b));
        return true;
    }
    bool sendGiftCode(const wchar_t* code) override
    {
        sent.push_back(L"gift " + std::wstring(code));
        return true;
    }
    bool buyFamilyItem(int a, int b, int c) override
    {
        sent.push_back(L"family " + std::to_wstring(a) + L"," + std::to_wstring(b) + L"," + std::to_wstring(c));
        return true;
    }
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override { named[name] = fn; }
    void unregNetCallback(const wchar_t* name, int) override { named.erase(name); }
    void regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn) override { json[name] = fn; }
    std::vector<std::function<void(LinkEvent)>> linkListeners;
    void regLinkEvent(std::function<void(LinkEvent)> fn) override { linkListeners.push_back(std::move(fn)); }
    // Calls the listeners in registration order, on the caller's stack, so their effects are
    // visible as soon as this returns.
    void link(LinkEvent event)
    {
        for (auto& fn : linkListeners)
            fn(event);
    }
    // Hands a payload to the handler the store registered under that name. The bytes are taken by
    // value, which gives the handler a writable buffer that lasts only until it returns. Empty
    // bytes arrive as a null pointer with length 0, and a name nobody registered makes at() throw.
    void deliver(const std::wstring& name, std::string bytes)
    {
        named.at(name)(bytes.empty() ? nullptr : &bytes[0], static_cast<int>(bytes.size()));
    }
};

// A goods record as the server writes it.
inline std::string record(int item, int batch, int price, int category, int hot, int reserved = 0)
{
    std::string r(21, '\0');
    // The order differs from the parameters: the reserved value sits before the category. That
    // puts item, batch, price, reserved and category at bytes 0, 4, 8, 12 and 16, and the hot flag
    // alone at byte 20, 21 bytes in total.
    const std::int32_t v[5] = {item, batch, price, reserved, category};
    std::memcpy(&r[0], v, 20);
    r[20] = static_cast<char>(hot);
    return r;
}
inline std::string le32(int v)
{
    std::string r(4, '\0');
    // Copies the host's own byte order, which matches the name on a little-endian machine: 258
    // becomes 02 01 00 00.
    std::memcpy(&r[0], &v, 4);
    return r;
}

// A text's rectangle on the screen.
inline Rect2D absRect(I_Text* t)
{
    const irr::core::recti r = t->guiElement()->getAbsolutePosition();
    return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}

// SetUp only publishes the services and defines a few items; a test calls make() itself, so it can
// prepare items or flags before the store starts.
class StoreTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        net_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net));
        lang_ = std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&texts));
        for (int id : {3, 4, 5, 14, 6101, 7042})
            define(id);
    }
    void TearDown() override
    {
        // The store goes first so that it is destroyed while the texts and the network client are
        // still published; the publications then end in reverse order.
        store.reset();
        lang_.reset();
        net_.reset();
        WidgetTest::TearDown();
    }
    void define(int id)
    {
        // Creates the entry or renames an existing one. Map entries do not move when others are
        // added, so pointers given out by the lookup hook stay good.
        SItem& s = defs[id];
        s.id = id;
        const std::wstring name = L"item" + std::to_wstring(id);
        std::wcsncpy(s.name, name.c_str(), SItem::NameChars - 1);
    }
    // The store as the UI starts it.
    storeUI& make()
    {
        // On a second call the new store is built before the old one is destroyed.
        store = std::make_unique<storeUI>();
        store->showTip = [this](const wchar_t* t, int, void*) { tips.push_back(t); };
        store->cameraLock = [this](bool open) { locks.push_back(open); };
        // An id without a definition gives null, which is how a test presents goods whose item is
        // unknown.
        store->itemLookupHook = [this](int id) -> SItem* {
            auto it = defs.find(id);
            return it == defs.end() ? nullptr : &it->second;
        };
        // The flag is read at each call, so a test can change bagFull after the store has started.
        store->bagFullFor = [this](int, int) { return bagFull; };
        // Started last, with the hooks already in place for anything it does at start.
        store->start();
        return *store;
    }
    // Describes a release unless told otherwise; pass true for the press.
    static xEvent::xKeyInput key(int code, bool down = false)
    {
        xEvent::xKeyInput k{};
        k.Key = code;
        k.PressedDown = down;
        return k;
    }
    // A tap on the widget's element where the player sees it.
    bool tap(PanelImg* widget)
    {
        // The rectangle is read at the moment of the tap, so it follows a widget that has moved.
        // The widget and its image must exist, as neither is checked.
        const Rect2D r = widget->getImage()->getAbsoluteRect();
        const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
        store->eventTouch(true, x, y);
        return store->eventTouch(false, x, y);
    }

    ShopNet net;
    testsupport::KeyTexts texts;
    std::map<int, SItem> defs;
    std::unique_ptr<storeUI> store;
    std::vector<std::wstring> tips;
    std::vector<bool> locks;
    bool bagFull = false;
    std::unique_ptr<ScopedPublish> net_, lang_;
};

} // namespace storetest
