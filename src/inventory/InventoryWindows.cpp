/*
 * Keeps one count of open inventory windows for the whole program and switches camera input and
 * cursor when the first opens or the last closes. The other functions are helpers the windows
 * share: putting an item into the world in front of the camera, and making or removing GUI images
 * and texts. The engine, its camera and the UI are looked up through Plug at the time of the call
 * and checked for null, so a call made without them does less or nothing. The drop leaves through
 * the hook of inventoryInstance, which has to be set first.
 */
#include "inventory/InventoryWindows.h"

#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "inventory/BagItem.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_UI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace inventory {

I_Knapsack* inventoryInstance = nullptr;

namespace {

int g_openWindows = 0;

template <class T>
void removeElement(T*& e)
{
    // Taking the pointer by reference lets the caller's own field become null, so releasing the
    // same images twice finds nothing left to remove.
    if (e)
        e->remove();
    e = nullptr;
}

} // namespace

void setInventoryFocus(bool open, int step)
{
    // Opening with step 1 from 0 gives 1, the first window. A close at 0 stays at 0 and still
    // counts as the last, so it hands input back again.
    g_openWindows = open ? g_openWindows + step : std::max(0, g_openWindows - 1);
    const bool first = open && g_openWindows == 1;
    const bool last = !open && g_openWindows == 0;
    if (!first && !last)
        return;
    // The count has already gone down here, so a close while the player is dead is still counted;
    // just the camera and cursor keep their state.
    if (last)
        if (I_UI* ui = Plug::find(svc::UI); ui && ui->isDead())
            return;
    if (I_gEngine* engine = Plug::find(svc::gEngine)) {
        if (I_Camera* camera = engine->getCamera())
            camera->setInputEnabled(!open);
        engine->setCursorVisible(open);
    }
}

int openInventoryWindows() { return g_openWindows; }

void resetInventoryFocus() { g_openWindows = 0; }

void dropItemToWorld(const BagItem* item)
{
    if (!item || !inventoryInstance || !inventoryInstance->onItemDrop)
        return;
    I_gEngine* engine = Plug::find(svc::gEngine);
    I_Camera* camera = engine ? engine->getCamera() : nullptr;
    if (!camera)
        return;
    const irr::core::vector3df at = camera->getPosition();
    // The camera's yaw is in degrees; sin and cos take radians.
    const double yaw = double(camera->getRotation().Y) * 3.14159265358979323846 / 180.0;
    // The remainder runs from 0 to 199, so the jitter lies between -10.0 and 9.9 in steps of 0.1.
    const auto jitter = [] { return double(std::rand() % 200) / 10.0 - 10.0; };
    DropItem d;
    // Yaw 0 puts the whole 350 on Z and nothing on X; yaw 90 puts it on X.
    d.x = int(at.X + std::sin(yaw) * 350.0 + jitter());
    d.y = int(at.Y - 50.0 + jitter());
    d.z = int(at.Z + std::cos(yaw) * 350.0 + jitter());
    d.itemId = item->itemId;
    d.count = item->count;
    inventoryInstance->onItemDrop(d);
}

I_GUIImage* makeImage(const std::wstring& path, I_GUIBase* parent, Rect2D rect, bool visible)
{
    I_gEngine* engine = Plug::find(svc::gEngine);
    I_GUIImage* image = engine ? engine->createGUIImage(parent) : nullptr;
    if (!image)
        return nullptr;
    if (I_Texture* t = engine->createTexture()) {
        if (t->load(path.c_str()))
            image->setImage(t);
        delete t; // the element keeps its own reference to the texture
    }
    image->setRect(rect);
    image->setVisible(visible);
    image->setScaleImage(true);
    return image;
}

I_Text* makeText(const std::wstring& text, I_GUIBase* parent, Rect2D rect, int a, int r, int g, int b)
{
    I_gEngine* engine = Plug::find(svc::gEngine);
    I_Text* t = engine ? engine->createText(text.c_str(), rect, parent) : nullptr;
    if (t)
        t->setOverrideColor(a, r, g, b);
    return t;
}

void releaseItemImages(BagItem* item)
{
    if (!item)
        return;
    BagItemImages& im = item->images;
    removeElement(im.count);
    removeElement(im.icon);
    removeElement(im.durability);
    removeElement(im.extra1);
    removeElement(im.extra2);
    removeElement(im.mask);
    removeElement(im.shade);
}

} // namespace inventory
