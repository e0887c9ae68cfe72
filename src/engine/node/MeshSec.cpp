/*
 * Loads mesh files into scene nodes and keeps the result in a MeshSec handle. Paths go through
 * toEnginePath first, and an empty result counts as a file that does not load. One loader function
 * shares meshes through the scene manager's cache, the other gives the node a mesh of its own.
 */
#include "engine/node/MeshSec.h"

#include "engine/node/EnginePath.h"
#include "engine/node/TextureLookup.h"

#include <string>

namespace engine {

irr::scene::IAnimatedMeshSceneNode* addMeshNodeFromFile(irr::scene::ISceneManager* smgr, const wchar_t* path)
{
    if (!smgr)
        return nullptr;
    const std::string narrow = toEnginePath(path);
    // The cache owns a mesh from getMesh, so it is not dropped here.
    irr::scene::IAnimatedMesh* mesh = narrow.empty() ? nullptr : smgr->getMesh(narrow.c_str());
    if (!mesh)
        return nullptr;
    return smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
}

irr::scene::IAnimatedMeshSceneNode* addOwnMeshNodeFromFile(irr::scene::ISceneManager* smgr, const wchar_t* path)
{
    if (!smgr)
        return nullptr;
    const std::string narrow = toEnginePath(path);
    irr::io::IReadFile* file = narrow.empty() ? nullptr : smgr->getFileSystem()->createAndOpenFile(narrow.c_str());
    if (!file)
        return nullptr;
    // The loaders in the order the scene manager asks them: the last added first.
    irr::scene::IAnimatedMesh* mesh = nullptr;
    // The test lowers i before the body uses it: three loaders are tried as 2, 1, 0, and a count
    // of zero skips the loop without wrapping around.
    for (irr::u32 i = smgr->getMeshLoaderCount(); i-- > 0 && !mesh;) {
        irr::scene::IMeshLoader* loader = smgr->getMeshLoader(i);
        if (!loader || !loader->isALoadableFileExtension(file->getFileName()))
            continue;
        // A loader that gave up may have moved the read position, so each one starts from the
        // beginning.
        file->seek(0);
        mesh = loader->createMesh(file);
    }
    file->drop();
    if (!mesh)
        return nullptr;
    auto* node = smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
    mesh->drop(); // the node holds it now
    return node;
}

void logMeshNotLoaded(const EngineBlock& block, const wchar_t* who, const wchar_t* path)
{
    if (!block.log)
        return;
    std::wstring line = who;
    line += L": cannot load the mesh ";
    line += path && *path ? path : L"(no path)";
    block.log(line.c_str());
}

} // namespace engine

MeshSec::MeshSec(EngineBlock& block, irr::scene::ISceneNode* node) : BaseNodeImpl(block, node) {}

bool MeshSec::load(const wchar_t* path)
{
    // An earlier node stays in the scene; the handle just moves on.
    bindNode(engine::addMeshNodeFromFile(sceneManager(), path));
    // A failed load leaves the handle without a node even if an earlier load had worked.
    if (!node_) {
        engine::logMeshNotLoaded(block_, L"MeshSec", path);
        return false;
    }
    return true;
}

bool MeshSec::setTexture(I_Texture* texture)
{
    // A null texture clears layer 0. The result is true even without a node.
    if (node_)
        node_->setMaterialTexture(0, engine::engineTextureOf(texture));
    return true;
}
