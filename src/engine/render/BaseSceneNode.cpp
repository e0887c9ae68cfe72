/*
 * Draws mesh buffer 0 of one mesh in the scene graph and answers the engine's questions about
 * material and bounding box from that same buffer. The engine calls OnRegisterSceneNode to queue a
 * visible node and later render, which marks the node as drawn before it reaches the buffer.
 * Materials set on the node go straight into the buffer through getMaterial, so the mesh has to be
 * set first for them to arrive there.
 */
#include "engine/render/BaseSceneNode.h"

#include <IAttributes.h>
#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <IShadowVolumeSceneNode.h>
#include <IVideoDriver.h>

namespace irr {
namespace scene {

s32 BaseSceneNode::shadowUpdateCounter = 0;

BaseSceneNode::BaseSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id, const core::vector3df& position,
                             const core::vector3df& rotation, const core::vector3df& scale, f32 size_)
    : IMeshSceneNode(parent, mgr, id, position, rotation, scale), size(size_)
{}

// Drops whatever mesh is still set. setMesh takes no reference, so a derived class whose mesh
// belongs to something else must null the pointer first, as BigSceneNode does.
BaseSceneNode::~BaseSceneNode()
{
    if (shadow)
        shadow->drop();
    if (mesh)
        mesh->drop();
}

void BaseSceneNode::setMesh(IMesh* m) { mesh = m; }
IMesh* BaseSceneNode::getMesh() { return mesh; }

video::SMaterial& BaseSceneNode::getMaterial(u32 i)
{
    // The index is ignored while there is a buffer, which fits getMaterialCount's answer of 1.
    if (mesh && mesh->getMeshBufferCount() > 0)
        return mesh->getMeshBuffer(0)->getMaterial();
    return ISceneNode::getMaterial(i);
}

u32 BaseSceneNode::getMaterialCount() const { return 1; }

const core::aabbox3d<f32>& BaseSceneNode::getBoundingBox() const
{
    static const core::aabbox3d<f32> empty(0, 0, 0, 0, 0, 0);
    if (mesh && mesh->getMeshBufferCount() > 0)
        return mesh->getMeshBuffer(0)->getBoundingBox();
    return empty;
}

ESCENE_NODE_TYPE BaseSceneNode::getType() const { return ESNT_CUBE; }

void BaseSceneNode::OnRegisterSceneNode()
{
    if (IsVisible)
        SceneManager->registerNodeForRendering(this);
    ISceneNode::OnRegisterSceneNode();
}

bool BaseSceneNode::removeChild(ISceneNode* child)
{
    // The pointer gives up its own reference here; left set, it would outlive the child that the
    // base class removes.
    if (child && child == shadow) {
        shadow->drop();
        shadow = nullptr;
    }
    return ISceneNode::removeChild(child);
}

void BaseSceneNode::render()
{
    if (!SceneManager || !mesh || mesh->getMeshBufferCount() == 0)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    drawn_ = true;

    if (shadow) {
        // The old value is tested: 0 to 199 only count, and the render that reads 200 starts again
        // at 0.
        const s32 seen = shadowUpdateCounter++;
        if (seen >= 200) {
            shadowUpdateCounter = 0;
            shadow->updateShadowVolumes();
        }
    }

    IMeshBuffer* mb = mesh->getMeshBuffer(0);
    // A copy, so the half-transparency view changes this draw only and not the buffer's own
    // material.
    video::SMaterial material = mb->getMaterial();
    if (DebugDataVisible & EDS_HALF_TRANSPARENCY)
        material.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
    driver->setMaterial(material);
    driver->drawMeshBuffer(mb);

    if (!DebugDataVisible)
        return;
    video::SMaterial m;
    m.Lighting = false;
    m.AntiAliasing = 0;
    driver->setMaterial(m);
    if (DebugDataVisible & EDS_BBOX)
        driver->draw3DBox(mb->getBoundingBox(), video::SColor(255, 255, 255, 255));
    if (DebugDataVisible & EDS_BBOX_BUFFERS)
        driver->draw3DBox(mb->getBoundingBox(), video::SColor(255, 190, 128, 128));
    if (DebugDataVisible & EDS_NORMALS) {
        const f32 length = SceneManager->getParameters()->getAttributeAsFloat("DEBUG_Normal_Length");
        const video::SColor colour = SceneManager->getParameters()->getAttributeAsColor("DEBUG_Normal_Color");
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
            driver->drawMeshBufferNormals(mesh->getMeshBuffer(i), length, colour);
    }
    if (DebugDataVisible & EDS_MESH_WIRE_OVERLAY) {
        m.Wireframe = true;
        driver->setMaterial(m);
        driver->drawMeshBuffer(mb);
    }
}

IShadowVolumeSceneNode* BaseSceneNode::addShadowVolumeSceneNode(const IMesh*, s32, bool, f32) { return nullptr; }

ISceneNode* BaseSceneNode::clone(ISceneNode*, ISceneManager*) { return nullptr; }

void BaseSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IMeshSceneNode::serializeAttributes(out, options);
    out->addFloat("Size", size);
}

void BaseSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    f32 newSize = in->getAttributeAsFloat("Size");
    if (newSize < 0.0001f)
        newSize = 0.0001f;
    if (newSize != size && SceneManager) {
        size = newSize;
        if (mesh)
            mesh->drop();
        // The new cube mesh comes with one reference, which the node keeps until the destructor
        // drops it.
        mesh = SceneManager->getGeometryCreator()->createCubeMesh(core::vector3df(size, size, size));
    }
    IMeshSceneNode::deserializeAttributes(in, options);
}

} // namespace scene
} // namespace irr
