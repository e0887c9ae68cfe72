/*
 * Builds a grid of additive particle emitters, moves it as one piece and hides emitters that have
 * something overhead. The field owns its blocks, and each block keeps its emitters as children of
 * its own node, so moving the field's node carries them all. Creation, updates and textures pass
 * from the field down to the blocks. A new position reaches the scene only through moveNode, and
 * update casts its rays from the node's position, so moveNode has to come first in a tick.
 */
#include "player/PlaneParticle.h"

#include "base/Platform.h"
#include "core/text/TextConv.h"

using namespace irr;

namespace {

constexpr int kGrid = 3;          // blocks per side of the field
constexpr float kBlockStep = 200; // units between blocks
constexpr int kEmitters = 2;      // emitters per side of a block
constexpr float kEmitterStep = 100;
constexpr float kEmitterHeight = 100; // above the field's node (the eye)
constexpr float kBlockRay = 2000;
constexpr float kEmitterRay = 1000;

// The scene tree holds the returned node; the caller keeps a plain pointer and ends it with
// remove(). Null if the node could not be made.
scene::IParticleSystemSceneNode* makeEmitter(scene::ISceneManager* smgr, scene::ISceneNode* parent,
                                             const core::vector3df& at, video::ITexture* texture)
{
    scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false, parent, -1, at);
    if (!ps)
        return nullptr;
    scene::IParticleEmitter* em =
        ps->createBoxEmitter(core::aabbox3df(-50, 0, -50, 50, 50, 50), core::vector3df(0, -0.1f, 0), 10, 20,
                             video::SColor(0, 255, 255, 255), video::SColor(0, 255, 255, 255), 800, 2000, 0,
                             core::dimension2df(2, 2), core::dimension2df(3, 3));
    ps->setEmitter(em);
    // setEmitter takes its own reference, so the one from creation is given back here; the
    // affector below works the same way.
    em->drop();
    scene::IParticleAffector* fade = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
    ps->addAffector(fade);
    fade->drop();
    ps->setMaterialFlag(video::EMF_LIGHTING, false);
    ps->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    ps->setMaterialTexture(0, texture);
    // Colours are added to what lies behind, so the black parts of a picture vanish without an
    // alpha channel, which a JPEG does not have.
    ps->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    return ps;
}

} // namespace

// ---- PlaneBase ----

PlaneBase::PlaneBase(IrrlichtDevice* device)
{
    if (device) {
        device_ = device;
        driver_ = device->getVideoDriver();
        smgr_ = device->getSceneManager();
    }
    if (smgr_) {
        node_ = smgr_->addEmptySceneNode(nullptr, -1);
        if (node_)
            node_->grab(); // kept even when a scene clear drops the tree
    }
}

PlaneBase::~PlaneBase()
{
    if (node_) {
        // remove() gives up the parent's reference and drop() the one grabbed in the constructor;
        // the node stays valid between the two.
        node_->remove();
        node_->drop();
    }
}

void PlaneBase::setParent(scene::ISceneNode* parent)
{
    if (node_ && parent)
        node_->setParent(parent);
}

bool PlaneBase::hitAbove(const core::vector3df& from, float height)
{
    if (!smgr_)
        return false;
    ray_ = core::line3df(from, from + core::vector3df(0, height, 0));
    core::vector3df point;
    core::triangle3df tri;
    return smgr_->getSceneCollisionManager()->getSceneNodeAndCollisionPointFromRay(ray_, point, tri, 1) != nullptr;
}

// ---- RegionBlock ----

RegionBlock::RegionBlock(IrrlichtDevice* device, scene::ISceneNode* fieldNode)
    : PlaneBase(device), field_(fieldNode)
{}

// Called here because the base destructor can no longer reach this class's release().
RegionBlock::~RegionBlock() { release(); }

bool RegionBlock::init()
{
    pos_ = core::vector3df(0, 0, 0);
    return true;
}

void RegionBlock::create()
{
    // Makes a repeated create, as in recreate(), replace the emitters instead of adding four more.
    release();
    if (!smgr_ || !node_)
        return;
    video::ITexture* snow = driver_ ? driver_->getTexture(PlaneParticle::picturePath(L"snow").c_str()) : nullptr;
    for (int i = 0; i < kEmitters; ++i)
        for (int j = 0; j < kEmitters; ++j)
            if (auto* e = makeEmitter(smgr_, node_, {i * kEmitterStep, kEmitterHeight, j * kEmitterStep}, snow))
                emitters_.push_back(e);
}

void RegionBlock::release()
{
    for (auto* e : emitters_)
        e->remove();
    emitters_.clear();
}

void RegionBlock::update()
{
    const core::vector3df p = (field_ ? field_->getPosition() : core::vector3df()) + pos_;
    // One long ray per block comes first; only when it hits something are the emitters tested one
    // by one. With nothing above, all of them are shown again.
    if (hitAbove(p, kBlockRay)) {
        onChange();
        return;
    }
    for (auto* e : emitters_)
        e->setVisible(true);
}

void RegionBlock::moveNode()
{
    if (node_)
        node_->setPosition(pos_);
}

void RegionBlock::onChange()
{
    const core::vector3df base = (field_ ? field_->getPosition() : core::vector3df()) + pos_;
    for (auto* e : emitters_) {
        // Takes the emitter's height back out so that the ray starts at the field's level. A roof
        // 50 units up lies below the emitter at 100 and would otherwise be missed.
        const core::vector3df q = base + e->getPosition() - core::vector3df(0, kEmitterHeight, 0);
        e->setVisible(true);
        if (hitAbove(q, kEmitterRay))
            e->setVisible(false);
    }
}

void RegionBlock::setTexture(video::ITexture* texture)
{
    for (auto* e : emitters_) {
        e->setMaterialTexture(0, texture);
        e->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    }
}

// ---- PlaneParticle ----

PlaneParticle::PlaneParticle(IrrlichtDevice* device) : PlaneBase(device) {}

PlaneParticle::~PlaneParticle() { release(); }

bool PlaneParticle::init() { return true; }

void PlaneParticle::create()
{
    release();
    if (!node_)
        return;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            auto* b = new RegionBlock(device_, node_);
            b->init();
            b->setPos({i * kBlockStep, 0, j * kBlockStep});
            b->create();
            // The constructor hangs a block's node at the scene root. The position set here is
            // relative, so it counts from the field once setParent moves the node there.
            b->moveNode();
            b->setParent(node_);
            blocks_.push_back(b);
        }
}

void PlaneParticle::release()
{
    // The blocks are owned through plain pointers; deleting one also removes its emitters and its
    // node.
    for (auto* b : blocks_)
        delete b;
    blocks_.clear();
}

void PlaneParticle::update()
{
    for (auto* b : blocks_)
        b->update();
}

void PlaneParticle::moveNode()
{
    // Shifts the grid back from its corner so that it surrounds the eye: with the eye at x 1000
    // the node is at 700 and the emitters stand from 700 to 1200.
    if (node_)
        node_->setPosition(pos_ - core::vector3df(300, 0, 300));
}

void PlaneParticle::show()
{
    // The visible flag does nothing to the node by itself, so call this after changing it.
    if (node_)
        node_->setVisible(visible);
}

bool PlaneParticle::setTexture(const std::wstring& name)
{
    // The name is checked before it becomes part of a path. True means that the name was accepted,
    // not that the picture loaded; blocks created later start with "snow" again.
    if (!isWeatherName(name) || !driver_)
        return false;
    video::ITexture* t = driver_->getTexture(picturePath(name).c_str());
    for (auto* b : blocks_)
        b->setTexture(t);
    return true;
}

bool PlaneParticle::isWeatherName(const std::wstring& name)
{
    if (name.empty() || name.size() > 32)
        return false;
    // Dots and slashes are refused, so a name cannot point outside the particle folder.
    for (wchar_t c : name) {
        const bool ok =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
        if (!ok)
            return false;
    }
    return true;
}

std::string PlaneParticle::picturePath(const std::wstring& name)
{
    return std::string(platform::resourceRoot()) + "media/icon/particle/" + wideToUtf8(name) + ".jpg";
}
