// Dropped items: what the server dropped into the world lies there, falls to
// the ground below, bobs and spins, and is gone after 20 to 25 seconds or
// when the server says so. Whenever the player stops moving (a released
// W/A/S/D) every drop within 300 units is asked for; picking up is the
// server's decision, answered by "物品拾取" (collectDrop) or "物品消失"
// (removeDrop). The local player owns it, fills the four hooks and calls
// init. Built straight on the engine's scene manager. Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/SItem.h"
#include "net/NetRecords.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_Timer;
struct oCube;
namespace irr {
class IrrlichtDevice;
namespace scene {
class ISceneNode;
}
} // namespace irr
namespace xEvent {
struct xKeyInput;
}

// A model for an item id, from "Tools/Tools.jml": full paths under the resource root.
struct DropMeshInfo {
    int itemId = 0;
    std::wstring meshPath;
    std::wstring texturePath;
};

struct DropMeshTable {
    std::map<int, DropMeshInfo> meshes;
    std::vector<std::wstring> skipped; // one line per entry left out, with its reason
};

// Reads the children of "Tools" in order ("ID", "MeshPath", "TextPath", as
// attributes or child elements). An entry whose texture file does not open
// is left out with "缺少资源; " and the path; the others load. `root` ends in "/".
DropMeshTable readDropMeshes(const boost::property_tree::wptree& table, const std::wstring& root,
                             const std::function<bool(const std::wstring&)>& exists);

class DropRecover {
public:
    struct DropEntry {
        int itemId = 0;
        int count = 0;
        int age = 0; // ms
        DropItem record;
        pos_t<int> pos;
        irr::scene::ISceneNode* node = nullptr; // held (grabbed) while the entry lives
    };

    explicit DropRecover(irr::IrrlichtDevice* device);
    ~DropRecover();
    DropRecover(const DropRecover&) = delete;
    DropRecover& operator=(const DropRecover&) = delete;

    // Hooks, filled by the owner before init.
    std::function<void(int dropId, int count)> sendPickup;
    std::function<pos_t<int>()> getPlayerPos;
    std::function<const oCube*(int, int, int)> getCubeAt;
    std::function<bool(int, SItem&)> getItemDef;
    std::function<void(const std::wstring&)> log;

    // Loads the models, registers the key handler, starts the two timers.
    void init();
    void addDrop(DropItem record);
    void removeDrop(int dropId);
    bool getDrop(int dropId, DropItem& out) const;
    void collectDrop(int dropId);
    int getDropItemId(int dropId) const;

    void checkPickup();
    bool onKey(const xEvent::xKeyInput& key);
    void settleDrops();
    void expireDrops();
    irr::scene::ISceneNode* makeDropNode(int itemId, int x, int y, int z);
    void loadItemMeshes();

    const std::map<int, DropEntry>& drops() const { return drops_; }
    const std::map<int, DropMeshInfo>& meshes() const { return meshes_; }

private:
    void forget(std::map<int, DropEntry>::iterator it, int deleteAfterMs);
    // The map holds a cube other than air under (or at) the place.
    bool groundBelow(const pos_t<int>& pos) const;

    irr::IrrlichtDevice* device_;
    std::map<int, DropMeshInfo> meshes_;
    std::map<int, DropEntry> drops_;
    std::shared_ptr<I_Timer> settleTimer_;
    std::shared_ptr<I_Timer> expiryTimer_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
