// The chest panel on a real engine facade (null driver, 1280 x 720) with the
// built resource tree, the real network client (its answers fed through the
// parser, or a test peer when a test connects it), a UI that keeps the tips,
// and helpers that press the keypad's keys and tap the lists' cells where
// they are on the screen.
#pragma once

#include "inventory/BagKit.h"
#include "inventory/ScreenFixture.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "widgets/UIButton.h"

#include <IGUIElement.h>

#include <array>
#include <string>
#include <vector>

namespace chesttest {

inline std::string posText(ItemPos p)
{
    return std::to_string(p.kind) + ":" + std::to_string(p.slot) + ":" + std::to_string(p.containerId);
}

inline std::string codeText(const std::int32_t* c)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += c ? std::to_string(c[i]) : std::string("?");
    return s;
}

class Chest : public widgettest::WidgetTest, protected bagtest::BagKit {
protected:
    static constexpr int ChestType = 4003;

    void SetUp() override
    {
        WidgetTest::SetUp();
        PhoneKnapsack::resetShared();
        for (int id : {3, 4, 5, 6101})
            define(id);
        net.init();
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
    }
    void define(int id) { defineItem(id, 1, L"物品"); }
    // The started inventory; the chest type 4003 with its lock on or off.
    PhoneKnapsack& make(bool lockOn)
    {
        makeBag(3);
        BoxType t;
        t.id = ChestType;
        t.capacity = 27;
        t.lockOn = lockOn;
        chest().setBoxTypes({{ChestType, t}});
        return *bag;
    }
    crossBox& chest() { return *bag->chestPanel(); }
    // Every request the panel sends is kept instead of sent.
    void recordRequests()
    {
        crossBox& c = chest();
        c.sendMoveStack = [this](ItemPos from, ItemPos to, const std::int32_t* code) {
            requests.push_back("stack " + posText(from) + " > " + posText(to) + " code " + codeText(code));
            return true;
        };
        c.sendMoveLoose = [this](ItemPos from, ItemPos to, int n, const std::int32_t* code) {
            requests.push_back("loose " + posText(from) + " > " + posText(to) + " x" + std::to_string(n) + " code " +
                               codeText(code));
            return true;
        };
        c.sendCheck = [this](int id, const std::int32_t* code) {
            requests.push_back("check " + std::to_string(id) + " " + codeText(code));
            return true;
        };
        c.sendChange = [this](int id, const std::int32_t* oldCode, const std::int32_t* newCode) {
            requests.push_back("change " + std::to_string(id) + " " + codeText(oldCode) + " > " +
                               codeText(newCode));
            return true;
        };
        c.sendForcedReset = [this](int id) {
            requests.push_back("reset " + std::to_string(id));
            return true;
        };
    }
    // The server's messages, through the client's parser.
    void feed(int id, const std::string& payload)
    {
        std::string body = nettest::body(id, payload);
        net.parseMsg(body.data(), int(body.size()));
    }
    // Named message 38: name length, GBK name, NUL, 4 spare bytes, data length, data, 19 spare bytes.
    void reply(const std::string& gbkName, const std::string& data)
    {
        std::string p = nettest::le32(int(gbkName.size())) + gbkName + std::string(1, '\0') + std::string(4, '\0') +
                        nettest::le32(int(data.size())) + data + std::string(19, '\0');
        feed(38, p);
    }
    static std::string gbk(const wchar_t* name);
    void answer(const wchar_t* name, int result) { reply(gbk(name), nettest::le32(result)); }
    // The chest's state record and its items, as the server answers an opening.
    void serveOpen(int container, int owner, const std::vector<Prop>& items)
    {
        BoxInfo b;
        b.containerId = container;
        b.kind = ChestType;
        b.chestState = owner;
        feed(182, nettest::bytesOf(&b, sizeof b));
        for (const Prop& p : items)
            feed(161, nettest::bytesOf(&p, sizeof p));
    }
    static Prop prop(int kind, int slot, int container, int item, int count)
    {
        return itemRecord(kind, slot, container, item, count);
    }
    void put(int slot, int item, int count)
    {
        Prop p = prop(0, slot, 0, item, count);
        bag->onKnapsackProp(&p);
    }

    // ---- touches where the elements are on the screen
    void touchAt(float x, float y)
    {
        bag->dispatchTouch(true, x, y);
        bag->dispatchTouch(false, x, y);
    }
    static Pos2d middle(Rect2D r) { return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}; }
    void press(UIButton* b)
    {
        ASSERT_NE(nullptr, b);
        ASSERT_NE(nullptr, b->getImage());
        const Pos2d m = middle(b->getImage()->getAbsoluteRect());
        touchAt(float(m.x), float(m.y));
    }
    void pressKey(int value) { press(chest().key(value)); }
    // Types the digits of `digits` and presses confirm.
    void enter(const std::string& digits)
    {
        for (char c : digits)
            pressKey(c == '0' ? crossBox::ZeroKey : c - '0');
        press(chest().confirmButton());
    }
    void tapCell(ItemListView& list, int index)
    {
        BagImage* cell = list.cell(index);
        ASSERT_NE(nullptr, cell);
        ASSERT_NE(nullptr, cell->selectFrame) << "cell " << index << " has no images";
        const Pos2d m = middle(cell->selectFrame->getAbsoluteRect());
        touchAt(float(m.x), float(m.y));
    }
    void tapBag(int slot) { tapCell(chest().bags(), slot); }
    void tapChest(int slot) { tapCell(chest().chestCells(), slot); }
    std::vector<std::wstring> tipTexts() const
    {
        std::vector<std::wstring> out;
        for (const auto& t : ui.tips)
            out.push_back(t.first);
        return out;
    }
    int tipCount(const std::wstring& text) const
    {
        int n = 0;
        for (const auto& t : ui.tips)
            n += t.first == text ? 1 : 0;
        return n;
    }

    screentest::TipUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    NetClient net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    std::vector<std::string> requests;
};

inline std::string Chest::gbk(const wchar_t* name) { return wideToGbk(name); }

} // namespace chesttest
