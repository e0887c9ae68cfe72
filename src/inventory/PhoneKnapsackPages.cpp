// The inventory's side of the crafting and equipment pages: it lends them its
// services, installs them behind their page buttons and tells them of the
// bag's records.
#include "inventory/InventoryPages.h"
#include "inventory/PhoneKnapsack.h"

#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"

// Fills one PageServices with callbacks into this inventory, makes both pages from it and installs
// them last. The callbacks hold a bare this, so they may be called only while this inventory
// lives.
void PhoneKnapsack::startPages()
{
    PageServices s;
    s.getLayoutValue = [this](const std::wstring& k) { return getLayoutValue(k); };
    s.getPanelImage = [this](int code) { return getPanelImage(code); };
    s.pageVisible = [this](int code) { return pageVisible(code); };
    s.screenBuilt = [this] { return built_; };
    s.getBagItem = [this](int slot) { return getBagItem(slot); };
    // The member is tested at each call, so a getItemDef set after this method has run still
    // reaches the pages; until then every id yields null.
    s.getItemDef = [this](int id) { return getItemDef ? getItemDef(id) : nullptr; };
    s.getItemCount = [this](int id) { return getItemCount(id); };
    s.showTip = [this](const wchar_t* text, int ms) {
        if (showTip)
            showTip(text, ms, nullptr);
    };
    s.showMaterialText = [this](int id) { showMaterialText(id); };
    s.moveItemStack = [this](ItemPos from, ItemPos to) { return moveItemStack(from, to); };
    s.findBagPlace = [this](const BagItem* item, const std::vector<int>& ex) { return findBagPlace(item, ex); };
    s.makeBagItem = [this](const Prop* p) { return makeBagItem(p); };
    // The entries go out as a bare pointer with n beside them, so the caller must keep n within
    // the vector's size. Without a back pack interface the answer is false.
    s.sendCraft = [this](int item, int count, const std::vector<std::int32_t>& entries, int n) {
        I_BACK_PACK* back = backPack();
        return back && back->craftItem(item, count, entries.data(), n);
    };
    s.recipes = [this]() -> const std::vector<std::unique_ptr<Synthesis>>& { return synthesisList_; };
    s.localText = [](const wchar_t* key) {
        I_MultiLanguage* lang = Plug::find(svc::MultiLanguage);
        const wchar_t* t = lang ? lang->getText(key) : nullptr;
        return std::wstring(t ? t : L"");
    };
    s.log = [this](const std::wstring& line) { report(line); };
    s.playerSex = [] {
        I_DataCenter* data = Plug::find(svc::DataCenter);
        return data ? int(data->getLocPlayerInfo().extra) : 0;
    };
    s.frameRect = [this] { return bagRect_; };
    // Scales and the media path are plain values read once here, unlike the callbacks above, so a
    // later change in the layout does not reach them.
    s.scaleX = layout().scaleX;
    s.scaleY = layout().scaleY;
    const EngineBlock* block = Plug::context() ? Plug::context()->engineBlock : nullptr;
    s.uiMediaPath = block ? block->uiMediaPath : L"";

    composePage_ = std::make_unique<ComposePage>(s);
    equipPage_ = std::make_unique<EquipPage>(s);
    EquipPage* page = equipPage_.get();
    crossEquip& equip = page->panel;
    equip.getLayoutValue = s.getLayoutValue;
    equip.getPanelImage = s.getPanelImage;
    equip.getBagItem = s.getBagItem;
    equip.getItemCount = s.getItemCount;
    equip.pageVisible = [this] { return pageVisible(EquipmentPage); };
    equip.resourceRoot = root_;
    equip.uiRoot = s.uiMediaPath + L"phoneUI/";
    equip.report = reporter();
    // These sizes stand when no engine is found.
    int width = 1280, height = 720;
    if (I_gEngine* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(width, height);
    equip.scaleX = s.scaleX;
    equip.scaleY = s.scaleY;
    equip.screenWidth = width;
    equip.screenHeight = height;
    equip.onEquip = [page](BagItem* item, const std::wstring& part, const std::wstring& picture) {
        page->onEquipRequest(item, part, picture);
    };
    // The panel must have its callbacks, paths, scales and screen size before this call, and
    // setPage comes after it because it builds a page at once when the screen is already up.
    equip.init();
    setPage(CraftingButton, composePage_.get());
    setPage(EquipmentButton, page);
}

void PhoneKnapsack::pagesBagChanged()
{
    // A hidden crafting page is skipped here; its button calls refresh() before showing it. The
    // equipment page is told whether visible or not.
    if (composePage_ && pageVisible(CraftingPage))
        composePage_->refreshRecipeList();
    if (equipPage_)
        equipPage_->bagChanged();
}
