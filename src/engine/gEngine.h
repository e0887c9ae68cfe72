/*
 * Declares the engine facade: one object that opens the window, draws frames and hands out the
 * wrappers for GUI elements, meshes, cameras and particles. Its device, driver, scene manager and
 * camera node pointers start null, so init has to come before the calls that need them. After that
 * drawFrame is the repeated step, and it runs the pump first so that platform events are
 * delivered. A watcher thread covers the time when no frames run. Engine classes are only declared
 * here, so code that calls through the returned pointers must include the Irrlicht headers itself.
 */
#pragma once

#include "engine/EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/WindowLifecycle.h"
#include "engine/input/KeyboardWatch.h"

#include <EDriverTypes.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace video {
class IVideoDriver;
}
namespace scene {
class ISceneManager;
class ICameraSceneNode;
class ILightSceneNode;
class ISceneNode;
} // namespace scene
} // namespace irr

struct EngineBlock;
class MakeWater;
class I_Particle;

// Cannot be copied or moved, since the mutex, the condition variable and the atomic it holds allow
// neither.
class gEngine : public I_gEngine {
public:
    gEngine();
    // Must be defined where MakeWater is a complete type: water_ deletes its object through a type
    // that is only declared in this header.
    ~gEngine() override;

    // The driver every later init uses: OpenGL in the program, the null driver
    // in headless tests.
    static void useDriver(irr::video::E_DRIVER_TYPE type);

    bool init(int width, int height, const wchar_t* title, bool fullScreen) override;
    void addSkyBox(const SkyBoxPaths& sky) override;
    bool drawFrame() override;
    bool postUserEvent(int id, int value) override;
    void getScreenSize(int& width, int& height) override;
    void setCursorVisible(bool visible) override;
    I_Camera* getCamera() override;
    I_MeshSec* getRootNode() override;
    // A second call replaces the current camera, and the earlier one goes to oldCameras_.
    I_Camera* createCamera() override;
    void* getNull() override;
    I_MeshSec* createMeshSec() override;
    I_Spirit* createSpirit() override;
    I_TextSec* createTextSec(const wchar_t* text) override;
    I_Text* createText(const wchar_t* text, Rect2D rect, I_GUIBase* parent) override;
    I_Texture* createTexture() override;
    void drawImage(I_Texture* texture, int x, int y) override;
    I_GUIImage* createGUIImage(I_GUIBase* parent) override;
    I_Particle* createParticle() override;
    void* getVideoData() override;
    I_MeshSec* wrapMeshNode(irr::scene::ISceneNode* node) override;
    irr::video::IImage* createScreenShot() override;
    void writeImage(irr::video::IImage* image, const wchar_t* path, int width, int height) override;
    void removeTexture(const wchar_t* path) override;
    I_MeshSec* createSelectBox() override;
    bool pickCube(irr::core::vector3df& hit, bool& flag, irr::core::vector3di& cube, int& face) override;
    void setFog(float start, float end, float density) override;
    bool rayTest(irr::core::vector3df& hit, const irr::core::vector3df& start, irr::core::vector3df& nodePos,
                 float dx, float dy, float dz) override;
    void setSkyLight(int level) override;
    int getSkyLight() override;
    int getFontSize() override;
    bool pickCubeAt(irr::core::vector3df& hit, bool& flag, irr::core::vector3di& cube, int& face, int x, int y,
                    irr::core::vector3df& rayEnd) override;
    void releaseFont(int pixelSize) override;
    void getScreenScale(float& sx, float& sy) override;
    bool addParticleEffect(const ParticleDesc& desc) override;
    void removeParticleEffect(int id) override;
    void screenToWorld(int x, int y, irr::core::vector3df& out) override;
    I_EditBox* createEditBox(const wchar_t* text, Rect2D rect, I_GUIBase* parent) override;
    void showTestEffect() override;

    // For tests and the frame benchmark.
    EventReceiver& receiver() { return receiver_; }
    // The plain pointers returned here and below pass no ownership and take no reference; they are
    // null until the engine has set them.
    irr::IrrlichtDevice* device() const { return device_; }
    irr::scene::ICameraSceneNode* cameraNode() const { return cameraNode_; }
    irr::scene::ISceneNode* skyBox() const { return skyBox_; }
    irr::scene::ILightSceneNode* skyLight() const { return skyLights_[0]; }
    MakeWater* water() const { return water_.get(); }
    // Refers to the member itself, so it must not be kept longer than the engine object.
    const std::wstring& windowTitle() const { return title_; }
    // What drawFrame runs first to deliver platform events (the run-loop pump).
    void setRunLoopPump(std::function<void()> pump) { pump_ = std::move(pump); }
    // The keyboard the key watch asks (the X server's, made when the window
    // opens; tests give their own).
    void setKeyboardProbe(std::unique_ptr<I_KeyboardProbe> probe) { keyWatch_.setProbe(std::move(probe)); }

private:
    bool pickAlong(const irr::core::vector3df& start, const irr::core::vector3df& towards,
                   irr::core::vector3df& hit, bool& flag, irr::core::vector3di& cube, int& face);
    irr::scene::ISceneNode* addSkyNode(const std::wstring& folder);
    void setSkyEmissive(unsigned grey);
    void pollWindow();
    void startWindowWatch();
    void stopWindowWatch();

    // First member, so it is destroyed after all the others.
    EventReceiver receiver_;
    EngineBlock* engineBlock_ = nullptr;
    irr::IrrlichtDevice* device_ = nullptr;
    irr::scene::ICameraSceneNode* cameraNode_ = nullptr;
    irr::scene::ISceneManager* sceneManager_ = nullptr;
    I_Camera* camera_ = nullptr;
    std::vector<I_Camera*> oldCameras_; // replaced by a later createCamera
    irr::video::IVideoDriver* driver_ = nullptr;
    irr::scene::ISceneNode* skyBox_ = nullptr;
    int fontSize_ = 0;
    // Holds at most one particle per id; erasing an entry does not delete the particle, as the map
    // stores plain pointers.
    std::map<int, I_Particle*> effects_;
    int skyLight_ = 100;
    // Same order as the parameters of setFog. In Irrlicht, start and end shape linear fog, and
    // density the exponential kinds.
    float fogStart_ = 1280.f, fogEnd_ = 3200.f, fogDensity_ = 0.00005f;

    // Down, +z, -z, +x, -x; [0] is the sky light.
    std::array<irr::scene::ILightSceneNode*, 5> skyLights_{};
    // Both flags start false, which leaves room for a third state: neither sky shown yet.
    bool nightShown_ = false;
    bool dayShown_ = false;
    bool rebuildPending_ = false;
    std::unique_ptr<MakeWater> water_;

    std::wstring title_;
    std::function<void()> pump_;
    WindowLifecycle lifecycle_;
    KeyboardWatch keyWatch_;
    // While the game is paused no frames run, so a small thread asks the main
    // loop to look at the window now and then (focus back, de-iconified, closed).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Has to be joined before the members are destroyed, because destroying a joinable std::thread
    // ends the program. The shared alive_ flag above differs: a copy of it stays readable after
    // the engine is gone.
    std::thread watcher_;
    std::mutex watchMutex_;
    std::condition_variable watchCv_;
    std::atomic<bool> watchStop_{false};
};
