// Weather particles: a field of small emitters that travels with the player
// (3 x 3 region blocks of 2 x 2 emitters, 600 x 600 units around the eye, 100
// units above it). Emitters with a roof over them are switched off so that
// nothing falls indoors. The local player owns one field, shows it while the
// server's weather has particles and moves it to the camera every tick.
// Built straight on the engine's scene manager. Main thread only.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

class PlaneBase {
public:
    explicit PlaneBase(irr::IrrlichtDevice* device);
    virtual ~PlaneBase();
    PlaneBase(const PlaneBase&) = delete;
    PlaneBase& operator=(const PlaneBase&) = delete;

    virtual bool init() = 0;
    virtual void create() = 0;
    virtual void release() = 0;
    virtual void update() = 0;
    virtual void moveNode() = 0;
    void recreate() { create(); }
    void destroy() { release(); }
    virtual void onChange() {}
    virtual void show() {}
    void setParent(irr::scene::ISceneNode* parent);
    const irr::core::vector3df& getPos() const { return pos_; }
    void setPos(const irr::core::vector3df& p) { pos_ = p; }

    irr::scene::ISceneNode* node() const { return node_; }
    bool visible = false;

protected:
    // The first scene node with a triangle selector (id mask 1) on the segment.
    bool hitAbove(const irr::core::vector3df& from, float height);

    irr::IrrlichtDevice* device_ = nullptr;
    irr::video::IVideoDriver* driver_ = nullptr;
    irr::scene::ISceneManager* smgr_ = nullptr;
    irr::scene::ISceneNode* node_ = nullptr;
    irr::core::line3df ray_;
    irr::core::vector3df pos_;
};

class RegionBlock : public PlaneBase {
public:
    // fieldNode: where the block's world position is measured from.
    RegionBlock(irr::IrrlichtDevice* device, irr::scene::ISceneNode* fieldNode);
    ~RegionBlock() override;

    bool init() override;
    void create() override;
    void release() override;
    void update() override;
    void moveNode() override;
    void onChange() override;

    void setTexture(irr::video::ITexture* texture);
    const std::vector<irr::scene::IParticleSystemSceneNode*>& emitters() const { return emitters_; }

private:
    irr::scene::ISceneNode* field_;
    std::vector<irr::scene::IParticleSystemSceneNode*> emitters_;
};

class PlaneParticle : public PlaneBase {
public:
    explicit PlaneParticle(irr::IrrlichtDevice* device);
    ~PlaneParticle() override;

    bool init() override;
    void create() override;
    void release() override;
    void update() override;
    void moveNode() override;
    void show() override;

    // Every emitter takes "media/icon/particle/<name>.jpg" under the resource
    // root. Only a weather name (see isWeatherName) is used; false otherwise.
    bool setTexture(const std::wstring& name);
    const std::vector<RegionBlock*>& blocks() const { return blocks_; }

    // Weather names become part of a file path: letters, digits and
    // underscore, 1 to 32 of them.
    static bool isWeatherName(const std::wstring& name);
    // resource root + "media/icon/particle/" + name + ".jpg", in UTF-8.
    static std::string picturePath(const std::wstring& name);

private:
    std::vector<RegionBlock*> blocks_;
};
