// The family screen as the UI makes it, on the null driver: a network client
// that records the handlers registered (in order) and the named messages sent
// (with their bytes), localised texts that are their keys, and helpers that
// build the server's records and touch the screen's widgets where a player would.
#pragma once

#include "ui/UiFixture.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/text/TextConv.h"
#include "support/WireFields.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "social/Family.h"
#include "support/ModuleDoubles.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "support/NetDoubles.h"
#include "net/NetSubInterfaces.h"

#include <IGUIImage.h>
#include <ITexture.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace familytest {

// The K key, which opens the family screen.
constexpr int kKeyK = 75;

// Registrations in order ("N name" or "J name"), sends with their bytes,
// map entries ("key=val") and family purchases ("a,b,c").
class FamilyNet : public uitest::RecNet, public testsupport::NullScene, public I_SHOP {
public:
    std::vector<std::wstring> entered, bought;
    I_SCENE* getScene() override { return this; }
    I_SHOP* getShop() override { return this; }
    bool enterMap(const wchar_t* key, const wchar_t* val) override
    {
        entered.push_back(std::wstring(key) + L"=" + (val ? val : L""));
        return true;
    }
    bool buyMallProp(int, int) override { return false; }
    bool sendGiftCode(const wchar_t*) override { return false; }
    bool buyFamilyItem(int a, int b, int c) override
    {
        bought.push_back(std::to_wstring(a) + L"," + std::to_wstring(b) + L"," + std::to_wstring(c));
        return true;
    }
    std::vector<std::wstring> registered;
    std::vector<std::pair<std::wstring, std::string>> sent;
    std::map<std::wstring, std::vector<std::function<void(void*, int)>>> named;
    std::map<std::wstring, std::vector<std::function<void(const wchar_t*)>>> json;

    bool sendNamedMsg(const wchar_t* name, const void* data, int len) override
    {
        sent.push_back({name, data ? std::string(static_cast<const char*>(data), std::size_t(len)) : std::string()});
        return true;
    }
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override
    {
        registered.push_back(L"N " + std::wstring(name));
        named[name].push_back(std::move(fn));
    }
    void regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn) override
    {
        registered.push_back(L"J " + std::wstring(name));
        json[name].push_back(std::move(fn));
    }
    void deliver(const std::wstring& name, std::string bytes)
    {
        for (auto& fn : named.at(name))
            fn(bytes.empty() ? nullptr : &bytes[0], static_cast<int>(bytes.size()));
    }
    void deliverJson(const std::wstring& name, const wchar_t* context)
    {
        for (auto& fn : json.at(name))
            fn(context);
    }
    std::vector<std::wstring> sentNames() const
    {
        std::vector<std::wstring> out;
        for (const auto& s : sent)
            out.push_back(s.first);
        return out;
    }
    // The bytes of the last message of that name ("" when none).
    std::string last(const std::wstring& name) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->first == name)
                return it->second;
        return std::string();
    }
};

using testsupport::gbk;
using testsupport::le32;

inline std::string info(int id, const std::wstring& name, int count, int max, int leader,
                        const std::wstring& notice, int territory)
{
    return le32(id) + gbk(name, 32) + le32(count) + le32(max) + le32(leader) + gbk(notice, 128) + le32(territory);
}

inline std::string entry(int id, const std::wstring& name, int count, int max, const std::wstring& notice)
{
    return le32(id) + gbk(name, 32) + le32(count) + le32(max) + gbk(notice, 128);
}

inline std::string member(int id, const std::wstring& name, int level, bool offline, int post)
{
    return le32(id) + gbk(name, 32) + le32(level) + std::string(1, offline ? '\1' : '\0') + le32(post);
}

inline std::string request(int familyId, int playerId, int flag)
{
    return le32(familyId) + le32(playerId) + le32(0) + std::string(1, char(flag));
}

class FamilyTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&fnet_));
        langScope_ =
            std::make_unique<uitest::ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
    }
    void TearDown() override
    {
        ui_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    void startInMap(int playerId = 42)
    {
        ui_->start();
        enterMap();
        ui_->onPlayerAttr(L"id", std::to_wstring(playerId).c_str());
    }
    Family& family() { return *static_cast<Family*>(ui_->family()); }

    // A press and a lift at the middle of an element, through the UI's touch entry.
    void tapAt(int x, int y)
    {
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }
    void tap(I_GUIImage* image)
    {
        ASSERT_NE(nullptr, image);
        const Rect2D r = image->getAbsoluteRect();
        tapAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }
    void tap(PanelImg* widget) { tap(widget ? widget->getImage() : nullptr); }
    // The page button whose normal picture is that file of the family folder.
    UIButton* button(const std::wstring& file)
    {
        for (const auto& b : family().pageButtons())
            if (path(b->getImage()).find(L"家族/" + file) != std::wstring::npos)
                return b.get();
        return nullptr;
    }
    static std::wstring path(I_GUIImage* image)
    {
        if (!image)
            return L"";
        auto* el = static_cast<irr::gui::IGUIImage*>(image->guiElement());
        return el->getImage() ? utf8ToWide(el->getImage()->getName().getPath().c_str()) : L"";
    }
    std::wstring tipShown() { return uitest::textShown(ui_->tipText()) ? ui_->tipText()->getText() : L"(none)"; }
    // The rows that are rows (not action buttons), by their ids.
    std::vector<int> rowIds()
    {
        std::vector<int> out;
        for (const auto& r : family().rows())
            if (r.isRow)
                out.push_back(r.id);
        return out;
    }

    FamilyNet fnet_;
    testsupport::KeyTexts lang_;
    std::unique_ptr<uitest::ScopedPublish> langScope_;
};

} // namespace familytest
