// The inventory on its own: a resource root of small tables, the item
// definitions of a few ids, a hotbar that records what it is told, and the
// real network client fed through its parser.
#pragma once

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/JmlCodec.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "inventory/BagKit.h"
#include "inventory/PhoneKnapsack.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"
#include "contracts/I_UI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace knapsacktest {

// What the hotbar was told, one line per call.
class HotbarUI : public testsupport::NullUI {
public:
    std::vector<std::wstring> calls;
    int selected = 0;
    bool dead = false;
    std::vector<bool> hud;

    void setShortcutItem(int id, int kind, const wchar_t* name, const wchar_t*, bool fill) override
    {
        calls.push_back(L"item " + std::to_wstring(id) + L" " + std::to_wstring(kind) + L" " + name +
                        (fill ? L" fill" : L""));
    }
    void setShortcutCount(int cell, int count) override
    {
        calls.push_back(L"count " + std::to_wstring(cell) + L" " + std::to_wstring(count));
    }
    void setShortcutSlot(int cell, int id, int kind, int durability, const wchar_t* name, const wchar_t*,
                         bool) override
    {
        calls.push_back(L"slot " + std::to_wstring(cell) + L" " + std::to_wstring(id) + L" " +
                        std::to_wstring(kind) + L" " + std::to_wstring(durability) + L" " + name);
    }
    int getShortcutIndex() override { return selected; }
    bool isDead() override { return dead; }
    void setHudVisible(bool v) override { hud.push_back(v); }
    std::vector<std::wstring> tips;
    void showTip(const wchar_t* text, int, const std::uint32_t*) override
    {
        tips.push_back(text ? text : L"(hide)");
    }
};

// Item attribute rows of the ids the tests use: 3 dirt, 5001 a tool of
// durability 200, 6101 food, 6300 a bow, 6301 arrows.
inline const char* kItemAttributes =
    "<prop><i id='3' name='泥土' 类型='1'/><i id='5001' name='锄' 耐久度='200' 类型='5'/>"
    "<i id='6101' name='苹果' 类型='4'/><i id='6300' name='弓' 耐久度='300' 类型='6'/>"
    "<i id='6301' name='箭'/></prop>";

class Knapsack : public ::testing::Test, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        PhoneKnapsack::resetShared();
        oldRoot_ = platform::resourceRoot();
        root_ = testsupport::makeTempDir() + "/";
        platform::setResourceRoot(root_);
        ctx_ = Plug::context();
        oldBlock_ = ctx_->engineBlock;
        ctx_->engineBlock = &block;
        block.log = [this](const wchar_t* t) { log.push_back(t); };
        table("方块和物品扩充属性.jml", kItemAttributes);
        define(1, 1, L"石头");
        define(3, 1, L"泥土");
        define(5001, 5, L"锄");
        define(6101, 0, L"苹果");
        define(6300, 6, L"弓");
        define(6301, 0, L"箭");
        define(7000, 0, L"没有属性"); // defined, but no attribute row
        net.init();
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        ctx_->engineBlock = oldBlock_;
        platform::setResourceRoot(oldRoot_);
        std::system(("rm -rf '" + root_ + "'").c_str());
    }

    // A packed table under config/.
    void table(const std::string& name, const std::string& xml)
    {
        std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml;
        jml::transform(bytes);
        std::system(("mkdir -p '" + root_ + "config'").c_str());
        FILE* f = std::fopen((root_ + "config/" + name).c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void define(int id, int type, const wchar_t* name)
    {
        defineItem(id, type, name, L"icon/" + std::to_wstring(id) + L".png");
    }
    // The inventory as the local player makes it; started unless asked not to.
    PhoneKnapsack& make(bool start = true) { return makeBag(1, start); }

    static Prop prop(int slot, int item, int count, int kind = 0, int container = 0, int extra = 0)
    {
        return itemRecord(kind, slot, container, item, count, extra);
    }
    // Messages as the server sends them, through the client's parser.
    void feed(int id, const std::string& payload)
    {
        std::string body = nettest::body(id, payload);
        net.parseMsg(body.data(), int(body.size()));
    }
    void send(const Prop& p) { feed(161, nettest::bytesOf(&p, sizeof p)); }
    void sendAll(const std::vector<Prop>& props)
    {
        std::string payload = nettest::le32(int(props.size()));
        for (const Prop& p : props)
            payload += nettest::bytesOf(&p, sizeof p);
        feed(162, payload);
    }
    // Slots 0..n-1 filled with one dirt each.
    void fill(int n)
    {
        std::vector<Prop> props;
        for (int s = 0; s < n; ++s)
            props.push_back(prop(s, 3, 1));
        sendAll(props);
    }
    bool logged(const std::wstring& part) const
    {
        for (const auto& l : log)
            if (l.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    std::string root_, oldRoot_;
    PlugContext* ctx_ = nullptr;
    EngineBlock* oldBlock_ = nullptr;
    EngineBlock block;
    std::vector<std::wstring> log;
    HotbarUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    NetClient net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    testsupport::ScopedPublish noEngine{svc::gEngine, nullptr};
};

} // namespace knapsacktest
