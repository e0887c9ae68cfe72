/*
 * Keeps the faces in one map by size, each with its creation reference, and serves one device at a
 * time. The font pointers handed out carry no added reference: a user that keeps one must grab it,
 * or releaseFont takes the size for unused and drops it.
 */
#include "engine/font/FontCache.h"

#include "engine/font/GuiFreetypeFont.h"

#include <irrlicht.h>

#include <map>

namespace fontcache {

namespace {
std::map<int, CGUITTFace*> g_faces;
irr::IrrlichtDevice* g_device = nullptr;
} // namespace

CGUIFreetypeFont* getFont(irr::IrrlichtDevice* device, int size)
{
    if (!device || size <= 0)
        return nullptr;
    if (device != g_device) {
        clear();
        g_device = device;
    }
    auto it = g_faces.find(size);
    if (it == g_faces.end())
        it = g_faces.emplace(size, new CGUITTFace(device, size)).first;
    return it->second->getFont();
}

CGUITTFace* findFace(int size)
{
    auto it = g_faces.find(size);
    return it == g_faces.end() ? nullptr : it->second;
}

bool releaseFont(int size, int keepSize)
{
    if (size == keepSize)
        return false;
    auto it = g_faces.find(size);
    if (it == g_faces.end())
        return false;
    CGUIFreetypeFont* font = it->second->getFont();
    // The face itself holds one reference, so a count of 2 or more means that a user outside the
    // cache still has the font.
    if (font && font->getReferenceCount() > 1)
        return false;
    it->second->drop();
    g_faces.erase(it);
    return true;
}

irr::gui::IGUIFont* installSkinFont(irr::IrrlichtDevice* device, int size)
{
    CGUIFreetypeFont* font = getFont(device, size);
    irr::gui::IGUIEnvironment* env = device ? device->getGUIEnvironment() : nullptr;
    if (font && env && env->getSkin())
        env->getSkin()->setFont(font);
    return font;
}

void clear()
{
    for (auto& entry : g_faces)
        entry.second->drop();
    g_faces.clear();
    g_device = nullptr;
}

} // namespace fontcache
