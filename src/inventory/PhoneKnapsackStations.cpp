// The inventory's side of the station panels: it lends them its services,
// opens the one of the cube used and hands them their records.
#include "inventory/InventoryWindows.h"
#include "inventory/PhoneKnapsack.h"
#include "inventory/StationPanels.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/lang/I_MultiLanguage.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"

// Creates both panels, points their shared base at this inventory's services and lets them build.
// openStation, stationProp and stationBoxInfo test only the pot's pointer, because both are set
// here together.
void PhoneKnapsack::startStations()
{
    cookingPotPanel_ = std::make_unique<CookingPot>();
    furnacePanel_ = std::make_unique<Furnace>();
    CookingPot* pot = cookingPotPanel_.get();
    Furnace* furnace = furnacePanel_.get();
    // Finds the parent for a panel code. A station is asked to make its background first, so its
    // cells can name it as parent before anything else was built; other codes go to the bag's own
    // panels.
    auto panelImage = [this, pot, furnace](int code) -> I_GUIImage* {
        if (code == CookingPot::PanelCode) {
            pot->createBackground();
            return pot->panelImage();
        }
        if (code == Furnace::PanelCode) {
            furnace->createBackground();
            return furnace->panelImage();
        }
        return code == 0 ? nullptr : getPanelImage(code);
    };
    for (CrossKnapsackBase* b : {static_cast<CrossKnapsackBase*>(pot), static_cast<CrossKnapsackBase*>(furnace)}) {
        b->createImage = [panelImage](const std::wstring& path, Rect2D r, int code) {
            I_GUIImage* parent = code == 0 ? nullptr : panelImage(code);
            // Code 0 means no parent and screen coordinates. A named parent that cannot be had
            // yields null instead of an image loose on the screen. createPanelBackground passes 0,
            // so making a background does not come back to panelImage.
            if (code != 0 && !parent)
                return static_cast<I_GUIImage*>(nullptr);
            return inventory::makeImage(path, parent, r, false);
        };
        b->getPanelImage = panelImage;
        b->getLayoutValue = [this](const std::wstring& k) { return getLayoutValue(k); };
        b->getBagItem = [this](int slot) { return getBagItem(slot); };
        b->copyBagItem = [](BagItem* item) { return copyBagItem(item); };
        b->clearBagSlot = [this](int slot) { clearBagSlot(slot); };
        b->getItemDef = [this](int id) { return getItemDef ? getItemDef(id) : nullptr; };
        b->makeBagItem = [this](const Prop* p) { return makeBagItem(p); };
        b->findBagPlace = [this](BagItem* item, std::vector<int> ex) { return findBagPlace(item, ex); };
        b->takeMaterialSlots = [this](std::vector<int> ids) { return takeMaterialSlots(ids); };
        b->moveItemLoose = [this](ItemPos from, ItemPos to, int n) { return moveItemLoose(from, to, n); };
        b->compoundItem = [this](int recipe, int container) {
            I_BACK_PACK* back = backPack();
            return back && back->compoundItem(recipe, container);
        };
        b->getItemCount = [this](int id) { return getItemCount(id); };
        b->closeKnapsack = [this] { closeKnapsack(); };
        b->tell = [this](const wchar_t* key) {
            I_MultiLanguage* lang = Plug::find(svc::MultiLanguage);
            const wchar_t* t = lang ? lang->getText(key) : nullptr;
            if (t && showTip)
                showTip(t, 3000, nullptr);
        };
    }
    int width = 1280, height = 720;
    if (I_gEngine* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(width, height);
    const EngineBlock* block = Plug::context()->engineBlock;
    const std::wstring uiRoot = std::wstring(block ? block->uiMediaPath : L"") + L"phoneUI/";
    const UILayoutTable& l = layout();
    // The callbacks must be in place before the panels are created: base methods such as cellW and
    // createPanelBackground treat a missing callback as size 0 or do nothing.
    pot->create(uiRoot, width, height, l.scaleX, l.scaleY, root_);
    furnace->loadTables(root_);
    furnace->createFurnace(uiRoot, width, height, l.scaleX, l.scaleY);
    // Registered so that closeKnapsack closes an open station along with the inventory.
    addSidePanel(pot);
    addSidePanel(furnace);
}

void PhoneKnapsack::openStation(int cubeType)
{
    if (!cookingPotPanel_)
        return;
    // The other station is closed before this one opens, so both are not open together.
    if (cubeType == CookingPotType) {
        furnacePanel_->close();
        cookingPotPanel_->open();
    } else if (cubeType == FurnaceType) {
        cookingPotPanel_->close();
        furnacePanel_->open();
    }
}

void PhoneKnapsack::stationProp(const Prop& p)
{
    if (!cookingPotPanel_)
        return;
    // Kind 2 is the pot and kind 1 the furnace, unlike Synthesis::type, where 1 is the pot and 3
    // the furnace. A record is passed on only to an open station showing the same container.
    if (p.kind == 2 && cookingPotPanel_->isOpen() && cookingPotPanel_->box.containerId == p.containerId)
        cookingPotPanel_->onProp(p);
    else if (p.kind == 1 && furnacePanel_->isOpen() && furnacePanel_->box.containerId == p.containerId)
        furnacePanel_->onProp(p);
}

void PhoneKnapsack::stationBoxInfo(const BoxInfo& info)
{
    if (!cookingPotPanel_)
        return;
    // No container test here: CrossKnapsackBase::onBoxInfo makes it, and accepts any container
    // while its box still has id 0.
    if (info.kind == 2 && cookingPotPanel_->isOpen())
        cookingPotPanel_->onBoxInfo(info);
    else if (info.kind == 1 && furnacePanel_->isOpen())
        furnacePanel_->onBoxInfo(info);
}

void PhoneKnapsack::stationsBagChanged()
{
    if (cookingPotPanel_ && cookingPotPanel_->isOpen())
        cookingPotPanel_->refreshList();
    if (furnacePanel_ && furnacePanel_->isOpen())
        furnacePanel_->refreshList();
}
