/*
 * Answers the weapons' scene queries by forwarding them to the engine facade and the Irrlicht
 * device of the engine block. The block's pointers are read anew at each call, and a missing one
 * yields a default position, false, zero, a scale of 1 or null.
 */
#include "player/FightScene.h"

#include "core/EngineBlock.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"

#include <irrlicht.h>

#include <algorithm>

using namespace irr;

namespace {
I_Camera* cameraOf(EngineBlock* b) { return b && b->engine ? b->engine->getCamera() : nullptr; }
} // namespace

posge EngineFightScene::cameraPosition()
{
    I_Camera* c = cameraOf(block_);
    return c ? c->getPosition() : posge();
}

posge EngineFightScene::cameraTarget()
{
    I_Camera* c = cameraOf(block_);
    return c ? c->getTarget() : posge();
}

posge EngineFightScene::cameraRotation()
{
    I_Camera* c = cameraOf(block_);
    return c ? c->getRotation() : posge();
}

bool EngineFightScene::castRay(const posge& from, const posge& to, posge& point, std::string& nodeName)
{
    scene::ISceneManager* smgr = sceneManager();
    if (!smgr)
        return false;
    // The 1 is the id bit mask, the null root searches the whole scene, and false leaves debug
    // objects out.
    core::triangle3df triangle;
    scene::ISceneNode* node = smgr->getSceneCollisionManager()->getSceneNodeAndCollisionPointFromRay(
        core::line3df(from, to), point, triangle, 1, nullptr, false);
    if (!node)
        return false;
    // A node's name can be null, which a std::string must not be assigned from.
    nodeName = node->getName() ? node->getName() : "";
    return true;
}

bool EngineFightScene::rayEndAt(int x, int y, posge& end)
{
    if (!block_ || !block_->engine)
        return false;
    core::vector3df hit;
    core::vector3di cube;
    bool flag = false;
    int face = 0;
    // Success is judged by comparing end before and after the pick, so the value the caller passes
    // in takes part in the answer.
    core::vector3df before = end;
    block_->engine->pickCubeAt(hit, flag, cube, face, x, y, end);
    return end != before;
}

posge EngineFightScene::screenToWorld(int x, int y)
{
    posge out;
    if (block_ && block_->engine)
        block_->engine->screenToWorld(x, y, out);
    return out;
}

float EngineFightScene::screenScale()
{
    float sx = 1.f, sy = 1.f;
    if (block_ && block_->engine)
        block_->engine->getScreenScale(sx, sy);
    // The smaller factor keeps scaled sizes within both screen dimensions: 1.5 and 1 give 1.
    return std::min(sx, sy);
}

unsigned EngineFightScene::nowMs() { return block_ && block_->device ? block_->device->getTimer()->getTime() : 0; }

scene::ISceneManager* EngineFightScene::sceneManager()
{
    return block_ && block_->device ? block_->device->getSceneManager() : nullptr;
}
