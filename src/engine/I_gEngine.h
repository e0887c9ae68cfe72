// The engine facade: the one door to the 3D engine. It opens the window, draws
// each frame, builds the sky, picks cubes along the view and makes the wrapper
// objects other modules draw with. Created by the client driver (published as
// "gEngine"); init runs when the game window opens, drawFrame once per frame.
#pragma once

#include "engine/gui/Rect2D.h"

#include <vector3d.h>

#include <functional>

namespace irr {
namespace video {
class IImage;
}
namespace scene {
class ISceneNode;
}
} // namespace irr

// Wrapper interfaces, defined with their wrappers.
class I_Camera;
class I_MeshSec;
class I_Spirit;
class I_TextSec;
class I_Text;
class I_GUIBase;
class I_Texture;
class I_GUIImage;
class I_Particle;
class I_EditBox;
struct ParticleDesc;

// The six sky pictures, in this order.
struct SkyBoxPaths {
    const wchar_t* top = nullptr;
    const wchar_t* down = nullptr;
    const wchar_t* left = nullptr;
    const wchar_t* right = nullptr;
    const wchar_t* front = nullptr;
    const wchar_t* back = nullptr;
};

class I_gEngine {
public:
    // Set before createCamera, which copies them into the camera's collision callback.
    std::function<bool(int x, int y, int z)> isCubePassable;
    std::function<void(int, int)> onPlayerFall;

    // Opens the window (width x height, 1280 x 720 when not positive; full screen
    // on request). False when no device could be made: the engine is unusable.
    virtual bool init(int width, int height, const wchar_t* title, bool fullScreen) = 0;
    virtual void addSkyBox(const SkyBoxPaths& sky) = 0;
    // One frame; false once the window was closed.
    virtual bool drawFrame() = 0;
    virtual bool postUserEvent(int id, int value) = 0;
    virtual void getScreenSize(int& width, int& height) = 0;
    // Screens ask for the pointer while they are open; on the desktop it
    // stays visible anyway (the mouse is the finger that aims).
    virtual void setCursorVisible(bool visible) = 0;
    // The camera belongs to the engine (never remove it); other wrappers
    // belong to the caller and end with their remove().
    virtual I_Camera* getCamera() = 0;
    virtual I_MeshSec* getRootNode() = 0;
    virtual I_Camera* createCamera() = 0;
    virtual void* getNull() = 0;
    virtual I_MeshSec* createMeshSec() = 0;
    virtual I_Spirit* createSpirit() = 0;
    virtual I_TextSec* createTextSec(const wchar_t* text) = 0;
    virtual I_Text* createText(const wchar_t* text, Rect2D rect, I_GUIBase* parent) = 0;
    virtual I_Texture* createTexture() = 0;
    virtual void drawImage(I_Texture* texture, int x, int y) = 0;
    virtual I_GUIImage* createGUIImage(I_GUIBase* parent) = 0;
    virtual I_Particle* createParticle() = 0;
    virtual void* getVideoData() = 0;
    virtual I_MeshSec* wrapMeshNode(irr::scene::ISceneNode* node) = 0;
    // The frame's picture; the caller owns one reference. Null without a picture.
    virtual irr::video::IImage* createScreenShot() = 0;
    // Writes (optionally scaled to width x height) and drops the image's reference.
    virtual void writeImage(irr::video::IImage* image, const wchar_t* path, int width, int height) = 0;
    virtual void removeTexture(const wchar_t* path) = 0;
    virtual I_MeshSec* createSelectBox() = 0;
    // The cube and face under the view's centre, within 500 units; cube in engine units.
    virtual bool pickCube(irr::core::vector3df& hit, bool& flag, irr::core::vector3di& cube, int& face) = 0;
    // Switches on the distance fog (linear, by distance from the eye), clear
    // up to `start` and closed at `end` engine units; with end <= start the
    // span last given is kept (the first default suits a five-chunk view).
    virtual void setFog(float start, float end, float density) = 0;
    virtual bool rayTest(irr::core::vector3df& hit, const irr::core::vector3df& start,
                         irr::core::vector3df& nodePos, float dx, float dy, float dz) = 0;
    virtual void setSkyLight(int level) = 0;
    virtual int getSkyLight() = 0;
    virtual int getFontSize() = 0;
    virtual bool pickCubeAt(irr::core::vector3df& hit, bool& flag, irr::core::vector3di& cube, int& face, int x,
                            int y, irr::core::vector3df& rayEnd) = 0;
    virtual void releaseFont(int pixelSize) = 0;
    virtual void getScreenScale(float& sx, float& sy) = 0;
    virtual bool addParticleEffect(const ParticleDesc& desc) = 0;
    virtual void removeParticleEffect(int id) = 0;
    virtual void screenToWorld(int x, int y, irr::core::vector3df& out) = 0;
    virtual I_EditBox* createEditBox(const wchar_t* text, Rect2D rect, I_GUIBase* parent) = 0;
    virtual void showTestEffect() = 0;

    virtual ~I_gEngine() = default;
};
