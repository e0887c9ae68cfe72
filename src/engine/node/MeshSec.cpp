#include "engine/node/MeshSec.h"

#include "engine/node/EnginePath.h"
#include "engine/node/TextureLookup.h"

namespace engine {

irr::scene::IAnimatedMeshSceneNode* addMeshNodeFromFile(irr::scene::ISceneManager* smgr, const wchar_t* path)
{
    if (!smgr)
        return nullptr;
    const std::string narrow = toEnginePath(path);
    irr::scene::IAnimatedMesh* mesh = narrow.empty() ? nullptr : smgr->getMesh(narrow.c_str());
    if (!mesh)
        return nullptr;
    return smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
}

} // namespace engine

MeshSec::MeshSec(EngineBlock& block, irr::scene::ISceneNode* node) : BaseNodeImpl(block, node) {}

bool MeshSec::load(const wchar_t* path)
{
    // An earlier node stays in the scene; the handle just moves on.
    bindNode(engine::addMeshNodeFromFile(sceneManager(), path));
    return true;
}

bool MeshSec::setTexture(I_Texture* texture)
{
    if (node_)
        node_->setMaterialTexture(0, engine::engineTextureOf(texture));
    return true;
}
