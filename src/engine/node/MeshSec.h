// The plainest 3-D wrapper: a mesh loaded from a file, or a handle bound to an
// existing node (the scene root, the cube selection box).
#pragma once

#include "engine/node/BaseNodeImpl.h"
#include "engine/node/I_MeshSec.h"

class MeshSec : public engine::BaseNodeImpl<I_MeshSec> {
public:
    explicit MeshSec(EngineBlock& block, irr::scene::ISceneNode* node = nullptr);

    bool load(const wchar_t* path) override;
    bool setTexture(I_Texture* texture) override;
};

namespace engine {
// Loads the mesh at a wide path through the scene manager's cache and adds an
// animated-mesh node for it under the root; null when the file does not load.
irr::scene::IAnimatedMeshSceneNode* addMeshNodeFromFile(irr::scene::ISceneManager* smgr, const wchar_t* path);
// The same with a mesh of the node's own, loaded past the cache: changes to
// its vertices show on this node only.
irr::scene::IAnimatedMeshSceneNode* addOwnMeshNodeFromFile(irr::scene::ISceneManager* smgr, const wchar_t* path);
// One log line naming the wrapper and the path of a mesh that did not load.
void logMeshNotLoaded(const EngineBlock& block, const wchar_t* who, const wchar_t* path);
} // namespace engine
