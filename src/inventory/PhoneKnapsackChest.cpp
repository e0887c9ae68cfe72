// The inventory's side of the chest panel: it lends the panel its services
// and the network client's requests, hears the three code answers once for
// its life, opens the panel for a chest cube and hands it its records.
#include "inventory/InventoryWindows.h"
#include "inventory/PhoneKnapsack.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"

// Fills the panel's hooks first, then builds it with createBox, so the hooks are there for
// anything the build asks of them; joining the side panels comes last, because dispatchTouch
// offers touches to whatever is in that list. The hooks hold plain pointers to the inventory and
// to the panel it owns.
void PhoneKnapsack::startChest()
{
    chestPanel_ = std::make_unique<crossBox>();
    crossBox* chest = chestPanel_.get();
    // The panel's own code is answered with its own frame and 0 with null; any other code goes to
    // the screen, which makes that element on first use.
    chest->getPanelImage = [this, chest](int code) -> I_GUIImage* {
        if (code == crossBox::PanelCode)
            return chest->panelFrame();
        return code == 0 ? nullptr : getPanelImage(code);
    };
    // Code 0 asks for an image without a parent. A nonzero code whose element can't be had gives
    // null rather than an image attached to nothing. The cast is needed because both returns of
    // the lambda must have the same type.
    chest->createImage = [chest](const std::wstring& path, Rect2D r, int code) {
        I_GUIImage* parent = code == 0 ? nullptr : chest->getPanelImage(code);
        if (code != 0 && !parent)
            return static_cast<I_GUIImage*>(nullptr);
        return inventory::makeImage(path, parent, r, false);
    };
    chest->getLayoutValue = [this](const std::wstring& k) { return getLayoutValue(k); };
    chest->getBagItem = [this](int slot) { return getBagItem(slot); };
    chest->copyBagItem = [](BagItem* item) { return copyBagItem(item); };
    // Tested at each call, not here, so a lookup set after startChest still takes effect.
    chest->getItemDef = [this](int id) { return getItemDef ? getItemDef(id) : nullptr; };
    chest->makeBagItem = [this](const Prop* p) { return makeBagItem(p); };
    chest->closeKnapsack = [this] { closeKnapsack(); };
    chest->showTip = [this](const wchar_t* text, int ms, const std::uint32_t* argb) {
        if (showTip)
            showTip(text, ms, argb);
    };
    // The client is looked up for every request; without one the request counts as not sent and
    // gives false.
    chest->sendMoveStack = [this](ItemPos from, ItemPos to, const std::int32_t* code) {
        I_BACK_PACK* back = backPack();
        return back && back->moveItemStack(from, to, code);
    };
    chest->sendMoveLoose = [this](ItemPos from, ItemPos to, int n, const std::int32_t* code) {
        I_BACK_PACK* back = backPack();
        return back && back->moveItemLoose(from, to, n, code);
    };
    chest->sendCheck = [this](int id, const std::int32_t* code) {
        I_BACK_PACK* back = backPack();
        return back && back->checkBoxPassword(id, code);
    };
    // Both codes must be present: changeBoxPassword with two nulls is the form sendForcedReset
    // uses, so a missing code must not reach it.
    chest->sendChange = [this](int id, const std::int32_t* oldCode, const std::int32_t* newCode) {
        I_BACK_PACK* back = backPack();
        return back && oldCode && newCode && back->changeBoxPassword(id, oldCode, newCode);
    };
    chest->sendForcedReset = [this](int id) {
        I_BACK_PACK* back = backPack();
        return back && back->changeBoxPassword(id, nullptr, nullptr);
    };
    // Gives -1 while there is no data center.
    chest->localPlayerId = [] {
        I_DataCenter* data = Plug::find(svc::DataCenter);
        return data ? data->getLocPlayerInfo().playerId : -1;
    };
    chest->localText = [](const wchar_t* key) {
        I_MultiLanguage* lang = Plug::find(svc::MultiLanguage);
        const wchar_t* t = lang ? lang->getText(key) : nullptr;
        return std::wstring(t ? t : L"");
    };
    loadBoxTypes();
    chest->setBoxTypes(boxTypes_);

    // The answers are heard once for the inventory's life, whatever the
    // number of times the lock screen is built.
    if (I_NetClient* net = net_ ? net_ : Plug::find(svc::NetClient)) {
        // The expiry test comes first in the handler, so a late answer never reads chestPanel_
        // through an inventory that is gone.
        std::weak_ptr<int> alive = life_;
        using Reply = void (crossBox::*)(const void*, int);
        const std::pair<const wchar_t*, Reply> replies[] = {{L"检查箱子密码", &crossBox::onCheckReply},
                                                            {L"修改箱子密码", &crossBox::onChangeReply},
                                                            {L"修改箱子密码_强制", &crossBox::onForceReply}};
        for (const auto& r : replies) {
            // Copied out of the table because the closure outlives this local array.
            const Reply handler = r.second;
            net->regNetCallback(
                r.first,
                [this, alive, handler](void* data, int len) {
                    if (!alive.expired() && chestPanel_)
                        (chestPanel_.get()->*handler)(data, len);
                },
                0);
        }
    }

    // These sizes stand when no engine is registered.
    int width = 1280, height = 720;
    if (I_gEngine* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(width, height);
    const EngineBlock* block = Plug::context()->engineBlock;
    const std::wstring uiRoot = std::wstring(block ? block->uiMediaPath : L"") + L"phoneUI/";
    chest->createBox(uiRoot, width, height, layout().scaleX, layout().scaleY);
    addSidePanel(chest);
}

void PhoneKnapsack::openChest(int cubeType)
{
    if (!chestPanel_)
        return;
    if (isBoxType(cubeType)) {
        // Opening a chest closes both stations, so their panels don't stay open beside it.
        if (cookingPotPanel_)
            cookingPotPanel_->close();
        if (furnacePanel_)
            furnacePanel_->close();
        // Closes first even if a chest is already showing, so going from one chest to another is a
        // full close and open.
        chestPanel_->closeBox();
        chestPanel_->open(cubeType);
    } else {
        chestPanel_->closeBox();
    }
}

void PhoneKnapsack::chestProp(const Prop& p)
{
    // Records that come while the panel is closed are dropped here.
    if (chestPanel_ && chestPanel_->isOpen())
        chestPanel_->onProp(p);
}

void PhoneKnapsack::chestBoxInfo(const BoxInfo& info)
{
    if (!chestPanel_)
        return;
    // This kind brings only a container id; the owner fields stay untouched.
    if (info.kind == crossBox::LooseChestKind) {
        chestPanel_->containerId = info.containerId;
    } else if (isBoxType(info.kind)) {
        chestPanel_->containerId = info.containerId;
        // For box types the record's chestState carries the owner's id, set before showOwner is
        // called.
        chestPanel_->ownerId = info.chestState;
        chestPanel_->showOwner();
    }
}
