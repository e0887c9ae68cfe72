// The game's own mesh scene node: draws mesh buffer 0 of a mesh it does not
// own a reference to, with the engine's debug views. Chunk nodes derive from it.
#pragma once

#include <IMeshSceneNode.h>

namespace irr {
namespace scene {

class BaseSceneNode : public IMeshSceneNode {
public:
    BaseSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id, const core::vector3df& position,
                  const core::vector3df& rotation, const core::vector3df& scale, f32 size);
    ~BaseSceneNode() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = 0) override;
    void OnRegisterSceneNode() override;
    void render() override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    bool removeChild(ISceneNode* child) override;
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override;
    ESCENE_NODE_TYPE getType() const override;
    // Chunk nodes are rebuilt, never copied: no clone is made.
    ISceneNode* clone(ISceneNode* newParent = 0, ISceneManager* newManager = 0) override;
    void setMesh(IMesh* mesh) override;
    IMesh* getMesh() override;
    // Shadow volumes need the engine's internal volume node, which this engine
    // build does not offer to outside nodes: always null.
    IShadowVolumeSceneNode* addShadowVolumeSceneNode(const IMesh* shadowMesh = 0, s32 id = -1,
                                                     bool zfailmethod = true, f32 infinity = 1000.0f) override;
    void setReadOnlyMaterials(bool) override {}
    bool isReadOnlyMaterials() const override { return false; }

    // True once the node was drawn, so the driver may hold a GPU copy of its buffer.
    bool wasDrawn() const { return drawn_; }

    // Shared by every node: shadow volumes are refreshed once per 201 shadowed renders.
    static s32 shadowUpdateCounter;

protected:
    IMesh* mesh = nullptr;
    IShadowVolumeSceneNode* shadow = nullptr;
    f32 size = 0.f;
    bool drawn_ = false;
};

} // namespace scene
} // namespace irr
