// The node operations shared by every 3-D wrapper. Each wrapper keeps its
// scene node (with a reference of its own, so a node the scene has already
// dropped stays valid until the wrapper lets go) and the animator of its last
// addCollision.
#pragma once

#include "core/EngineBlock.h"
#include "engine/node/I_BaseNode.h"

#include <irrlicht.h>

#include <string>

namespace engine {

// A wrapper may be without a node, before a load or after a failed one. Setters then do nothing,
// and getters return neutral values: zero vectors, a scale of 1, not visible, an empty name.
template <class Iface>
class BaseNodeImpl : public Iface {
public:
    void setName(const wchar_t* name) override
    {
        if (node_ && name)
            node_->setName(narrowName(name).c_str());
    }
    const wchar_t* getName() override
    {
        // The returned pointer leads into nameBuf_, so it holds only until the next getName on
        // this handle or the handle's end.
        nameBuf_ = node_ ? widenName(node_->getName()) : std::wstring();
        return nameBuf_.c_str();
    }
    void setPosition(float x, float y, float z) override
    {
        if (node_)
            node_->setPosition({x, y, z});
    }
    irr::core::vector3df getPosition() override { return node_ ? node_->getPosition() : irr::core::vector3df(); }
    void setRotation(float x, float y, float z) override
    {
        if (node_)
            node_->setRotation({x, y, z});
    }
    irr::core::vector3df getRotation() override { return node_ ? node_->getRotation() : irr::core::vector3df(); }
    void setScale(float x, float y, float z) override
    {
        if (node_)
            node_->setScale({x, y, z});
    }
    irr::core::vector3df getScale() override { return node_ ? node_->getScale() : irr::core::vector3df(1, 1, 1); }
    void setVisible(bool visible) override
    {
        if (node_)
            node_->setVisible(visible);
    }
    void setParent(I_BaseNode* parent) override
    {
        // A null parent, or one without a node, leaves the present parent in place; this call
        // cannot detach a node.
        if (node_ && parent && parent->getNode())
            node_->setParent(parent->getNode());
    }
    irr::scene::ISceneNode* getNode() override { return node_; }
    bool isVisible() override { return node_ && node_->isVisible(); }
    irr::core::vector3df getSize() override
    {
        if (!node_)
            return {};
        // The box is in the node's own space, so the size leaves out its scale: a mesh 2 units
        // wide at scale 3 still gives 2.
        const auto& box = node_->getBoundingBox();
        return box.MaxEdge - box.MinEdge;
    }
    void remove() override
    {
        // Taking the node out of the scene drops the scene's reference; ours keeps it valid until
        // the destructor lets go. The handle deletes itself, so it must come from new and must not
        // be touched afterwards.
        if (node_)
            node_->remove();
        delete this;
    }
    irr::scene::ITriangleSelector* getTriangleSelector() override
    {
        return node_ ? node_->getTriangleSelector() : nullptr;
    }
    void addCollision(const irr::core::vector3df& radius, const irr::core::vector3df& gravity,
                      const irr::core::vector3df& translation) override
    {
        auto* smgr = sceneManager();
        if (!smgr || !node_)
            return;
        // The create call gives us a reference, which is kept in collision_ so that setGravity can
        // reach the animator later. The node takes its own in addAnimator.
        auto* anim = smgr->createCollisionResponseAnimator(block_.worldSelector, node_, radius, gravity,
                                                           translation, 0.0005f);
        if (!anim)
            return;
        // An earlier animator stays on the node; only our reference moves on.
        if (collision_)
            collision_->drop();
        collision_ = anim;
        node_->addAnimator(anim);
    }
    void addDeleteAnimator(int ms) override
    {
        auto* smgr = sceneManager();
        if (!smgr || !node_)
            return;
        // When the time is up the animator takes the node out of the scene, but not this handle:
        // its reference keeps the node alive, and remove() is still needed.
        if (auto* anim = smgr->createDeleteAnimator(static_cast<irr::u32>(ms))) {
            node_->addAnimator(anim);
            // Unlike the collision animator, this one is not used again, so the node's reference
            // is the only one left.
            anim->drop();
        }
    }
    void setGravity(float x, float y, float z) override
    {
        if (collision_)
            collision_->setGravity({x, y, z});
    }
    void flyStraight(int ms, float sx, float sy, float sz, float ex, float ey, float ez) override
    {
        auto* smgr = sceneManager();
        if (!smgr || !node_)
            return;
        // The two false arguments mean no loop and no way back: the node flies from start to end
        // once.
        if (auto* anim = smgr->createFlyStraightAnimator({sx, sy, sz}, {ex, ey, ez}, static_cast<irr::u32>(ms),
                                                         false, false)) {
            node_->addAnimator(anim);
            anim->drop();
        }
    }

    // Node names are narrow: each wide character keeps its low byte.
    static std::string narrowName(const wchar_t* name)
    {
        std::string out;
        // Characters above 0xFF do not survive: 0x4E2D is stored as 0x2D, a minus sign. Different
        // wide names can therefore become the same node name.
        for (; *name; ++name)
            out.push_back(static_cast<char>(static_cast<unsigned>(*name) & 0xFF));
        return out;
    }
    static std::wstring widenName(const char* name)
    {
        std::wstring out;
        // The step through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not a
        // negative or huge wide character.
        for (; name && *name; ++name)
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*name)));
        return out;
    }

protected:
    BaseNodeImpl(EngineBlock& block, irr::scene::ISceneNode* node) : block_(block) { bindNode(node); }
    ~BaseNodeImpl() override
    {
        bindNode(nullptr);
        if (collision_)
            collision_->drop();
    }
    BaseNodeImpl(const BaseNodeImpl&) = delete;
    BaseNodeImpl& operator=(const BaseNodeImpl&) = delete;

    void bindNode(irr::scene::ISceneNode* node)
    {
        // Grab comes before drop so that binding the node already held cannot free it in between.
        // Null just releases the present node; neither case takes a node out of the scene.
        if (node)
            node->grab();
        if (node_)
            node_->drop();
        node_ = node;
    }
    irr::scene::ISceneManager* sceneManager() const
    {
        return block_.device ? block_.device->getSceneManager() : nullptr;
    }

    // Held by reference, so the engine block must outlive every wrapper.
    EngineBlock& block_;
    irr::scene::ISceneNode* node_ = nullptr;
    irr::scene::ISceneNodeAnimatorCollisionResponse* collision_ = nullptr;

private:
    std::wstring nameBuf_;
};

} // namespace engine
