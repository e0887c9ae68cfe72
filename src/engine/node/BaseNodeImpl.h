// The I_BaseNode operations, written once for every 3-D wrapper: a wrapper
// derives from BaseNodeImpl<its interface> and binds its node with bindNode.
// The wrapper holds a reference on its node, so a node that the scene drops
// (a delete animator, a cleared scene) never leaves it pointing at freed memory.
#pragma once

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/node/I_BaseNode.h"

#include <irrlicht.h>

#include <string>

template <class Iface>
class BaseNodeImpl : public Iface {
public:
    void setName(const wchar_t* name) override
    {
        if (!m_node)
            return;
        std::string narrow;
        for (const wchar_t* p = name; p && *p; ++p)
            narrow.push_back(static_cast<char>(static_cast<unsigned>(*p) & 0xFFu));
        m_node->setName(narrow.c_str());
    }

    const wchar_t* getName() override
    {
        m_nameBuf.clear();
        if (m_node) {
            for (const char* p = m_node->getName(); p && *p; ++p)
                m_nameBuf.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
        }
        return m_nameBuf.c_str();
    }

    void setPosition(float x, float y, float z) override
    {
        if (m_node)
            m_node->setPosition(irr::core::vector3df(x, y, z));
    }
    irr::core::vector3df getPosition() override { return m_node ? m_node->getPosition() : irr::core::vector3df(); }
    void setRotation(float x, float y, float z) override
    {
        if (m_node)
            m_node->setRotation(irr::core::vector3df(x, y, z));
    }
    irr::core::vector3df getRotation() override { return m_node ? m_node->getRotation() : irr::core::vector3df(); }
    void setScale(float x, float y, float z) override
    {
        if (m_node)
            m_node->setScale(irr::core::vector3df(x, y, z));
    }
    irr::core::vector3df getScale() override { return m_node ? m_node->getScale() : irr::core::vector3df(); }
    void setVisible(bool visible) override
    {
        if (m_node)
            m_node->setVisible(visible);
    }
    void setParent(I_BaseNode* parent) override
    {
        if (m_node && parent && parent->getNode())
            m_node->setParent(parent->getNode());
    }
    irr::scene::ISceneNode* getNode() override { return m_node; }
    bool isVisible() override { return m_node && m_node->isVisible(); }
    irr::core::vector3df getSize() override
    {
        if (!m_node)
            return irr::core::vector3df();
        return m_node->getBoundingBox().getExtent();
    }
    void remove() override
    {
        if (m_node)
            m_node->remove();
        bindNode(nullptr);
        delete this;
    }
    irr::scene::ITriangleSelector* getTriangleSelector() override
    {
        return m_node ? m_node->getTriangleSelector() : nullptr;
    }
    void addCollision(irr::core::vector3df& radius, irr::core::vector3df& gravity,
                      irr::core::vector3df& translation) override
    {
        EngineBlock* eb = Plug::context() ? Plug::context()->engineBlock : nullptr;
        if (!m_node || !eb || !eb->device || !eb->worldSelector)
            return;
        irr::scene::ISceneNodeAnimatorCollisionResponse* anim =
            eb->device->getSceneManager()->createCollisionResponseAnimator(
                eb->worldSelector, m_node, radius, gravity, translation, 0.0005f);
        if (!anim)
            return;
        m_collision = anim; // the creator's reference stays with the wrapper
        m_node->addAnimator(anim);
    }
    void addDeleteAnimator(int ms) override
    {
        if (!m_node)
            return;
        irr::scene::ISceneNodeAnimator* anim =
            m_node->getSceneManager()->createDeleteAnimator(static_cast<irr::u32>(ms));
        if (anim) {
            m_node->addAnimator(anim);
            anim->drop();
        }
    }
    void setGravity(float x, float y, float z) override
    {
        if (m_collision)
            m_collision->setGravity(irr::core::vector3df(x, y, z));
    }
    void flyStraight(int ms, float sx, float sy, float sz, float ex, float ey, float ez) override
    {
        if (!m_node)
            return;
        irr::scene::ISceneNodeAnimator* anim = m_node->getSceneManager()->createFlyStraightAnimator(
            irr::core::vector3df(sx, sy, sz), irr::core::vector3df(ex, ey, ez), static_cast<irr::u32>(ms),
            false, false);
        if (anim) {
            m_node->addAnimator(anim);
            anim->drop();
        }
    }

protected:
    virtual ~BaseNodeImpl()
    {
        if (m_node)
            m_node->drop();
    }

    // Makes `node` the wrapper's node (null: none), moving the reference.
    void bindNode(irr::scene::ISceneNode* node)
    {
        if (node)
            node->grab();
        if (m_node)
            m_node->drop();
        m_node = node;
    }

    irr::scene::ISceneNode* m_node = nullptr;
    irr::scene::ISceneNodeAnimatorCollisionResponse* m_collision = nullptr;

private:
    std::wstring m_nameBuf;
};
