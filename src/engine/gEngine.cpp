/*
 * Runs the game's window, scene and GUI on one Irrlicht device and hands out wrappers around its
 * nodes and elements. init has to come first: it opens the device and publishes it, with the frame
 * function and event receiver, in the shared engine block that many of the wrappers are built on.
 * drawFrame then polls the window, draws the scene and draws the GUI over it, while a watcher
 * thread keeps the window polled when the program is inactive. The sky level is shared state that
 * ties together the sky box, the main light and the fog. Picking turns a ray into the cube and
 * face it hits, on a grid of 100 units.
 */
#include "engine/gEngine.h"

#include "engine/camera/FirstPersonAnimator.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/MakeWater.h"
#include "engine/UserEvents.h"
#include "engine/camera/xCamera.h"
#include "engine/font/FontCache.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/GUIImage.h"
#include "engine/gui/GuiRect.h"
#include "engine/gui/Texture.h"
#include "engine/gui/xText.h"
#include "engine/input/PostInput.h"
#include "engine/input/X11Keyboard.h"
#include "engine/node/MeshSec.h"
#include "engine/node/TextSec.h"
#include "engine/particle/Particle.h"
#include "engine/particle/ParticleDesc.h"
#include "engine/spirit/SharedDelayCall.h"
#include "engine/spirit/Spirit.h"
#include "platform/App.h"
#include "base/Platform.h"

#include <irrlicht.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

using namespace irr;

PLUG_REGISTER_MODULE(gEngine, I_gEngine)

namespace {

// The sky box's brightness at a sky level: its pictures times this / 255.
unsigned skyEmissive(int level)
{
    // Levels up to 6 use the night pictures, shown at the full 170. From 7 on the day pictures are
    // dimmed in proportion: level 50 gives 170 * 0.5 = 85, level 100 gives 170.
    const double g = level < 7 ? 1.0 : static_cast<double>(level) / 100.0;
    return static_cast<unsigned>(static_cast<int>(170 * g)) & 0xFFu;
}

// Far things fade into the sky at the horizon as the sky box shows it (the
// sky pictures' horizon, dimmed like the box), not into a grey that stands
// out against it as flat pale shapes.
video::SColor fogColour(int level)
{
    const video::SColor horizon =
        level <= 6 ? video::SColor(255, 0x12, 0x24, 0x52) : video::SColor(255, 0xB9, 0xD6, 0xF0);
    // The same factor dims the fog and the box, so the two stay matched. At level 50 the factor is
    // 85 and the day horizon 185, 214, 240 becomes 61, 71, 80.
    const unsigned e = skyEmissive(level);
    return video::SColor(255, horizon.getRed() * e / 255u, horizon.getGreen() * e / 255u,
                         horizon.getBlue() * e / 255u);
}


// Read by init to open the device and afterwards to tell whether there is a window, so useDriver
// has to be called before init and not changed later.
video::E_DRIVER_TYPE g_driverType = video::EDT_OPENGL;

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
// Five cubes of 100 units.
constexpr float kPickRange = 500.f;
constexpr s32 kSkyBoxId = 100;
// Only a hit on a node with this id counts as a cube in pickAlong.
constexpr s32 kChunkNodeId = 1;

// A null path becomes an empty one.
io::path toPath(const wchar_t* path) { return io::path(wideToUtf8(path ? path : L"").c_str()); }

io::path toPath(const std::wstring& path) { return io::path(wideToUtf8(path).c_str()); }

bool sameCoord(float a, float b, float c) { return std::fabs(a - b) < 0.01f && std::fabs(a - c) < 0.01f; }

// The cube coordinate (engine units) of a hit on a face across one axis.
// `plane` is the face's own coordinate: the hit point carries rounding noise
// there, the face's corners do not.
void pickAxis(float plane, float camera, int& cubeCoord, int& face, int faceTowardsLarger, int faceTowardsSmaller)
{
    // The result is the cube's lower corner. For a face at 300 and a camera at 450, the camera is
    // on the larger side, so the cube lies below the face and gets 200; with the camera at 100 it
    // lies above and gets 300. A face inside a cell, say at 350 seen from 450, belongs to that
    // cell, 300.
    const int whole = static_cast<int>(plane);
    const int cell = static_cast<int>(plane / 100.f) * 100;
    if (camera - static_cast<float>(cell) > 0) {
        face = faceTowardsLarger;
        cubeCoord = (whole % 100 != 0) ? cell : cell - 100;
    } else {
        face = faceTowardsSmaller;
        cubeCoord = cell;
    }
}

} // namespace

void gEngine::useDriver(video::E_DRIVER_TYPE type) { g_driverType = type; }

// The callback reads device_ when it runs, not now, as there is no device until init.
gEngine::gEngine()
    : pump_(&platform::pumpRunLoop), keyWatch_([this](int key) {
          // A release as the window would give it, to the game's keys, the
          // GUI and the camera's walk alike.
          engine::postKeyEvent(device_, key, false);
      })
{}

// The order matters. Clearing the alive flag turns window polls already queued into no-ops, and
// the watcher thread is joined before anything it uses goes away. The water, cameras and fonts
// follow while the device they were made on still exists, and the device goes last.
gEngine::~gEngine()
{
    *alive_ = false;
    stopWindowWatch();
    water_.reset();
    // The cameras go while their scene still exists.
    for (I_Camera* old : oldCameras_)
        delete old;
    delete camera_;
    camera_ = nullptr;
    if (device_) {
        // The cached fonts hold this device's driver and textures.
        fontcache::clear();
        // The block is cleared only if it still names this device, so an entry published by
        // another engine is left alone. The drop gives back the reference init got from creating
        // the selector.
        if (engineBlock_ && engineBlock_->device == device_) {
            engineBlock_->device = nullptr;
            engineBlock_->eventReceiver = nullptr;
            engineBlock_->drawFrame = nullptr;
            if (engineBlock_->worldSelector)
                engineBlock_->worldSelector->drop();
            engineBlock_->worldSelector = nullptr;
        }
        // The receiver is a member of this object, so the device is cut off from it before
        // closing.
        device_->setEventReceiver(nullptr);
        device_->closeDevice();
        device_->drop();
    }
}

// A second call changes nothing and reports success. A width or height of zero or less falls back
// to 1280 by 720. Without an engine block the window still opens, but the creators that depend on
// the block return null.
bool gEngine::init(int width, int height, const wchar_t* title, bool fullScreen)
{
    if (device_)
        return true;
    PlugContext* ctx = Plug::context();
    engineBlock_ = ctx ? ctx->engineBlock : nullptr;

    SIrrlichtCreationParameters p;
    p.DriverType = g_driverType;
    p.WindowSize = core::dimension2du(static_cast<u32>(width > 0 ? width : kDefaultWidth),
                                      static_cast<u32>(height > 0 ? height : kDefaultHeight));
    p.Fullscreen = fullScreen;
    // A desktop GL visual needs a real depth buffer for the cubes to hide each other.
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Stencilbuffer = true;
    p.AntiAlias = 0;
    p.EventReceiver = &receiver_;
    p.LoggingLevel = ELL_WARNING;

    device_ = createDeviceEx(p);
    if (!device_)
        return false;
    if (title) {
        title_ = title;
        device_->setWindowCaption(title);
    }

    driver_ = device_->getVideoDriver();
    sceneManager_ = device_->getSceneManager();
    if (engineBlock_) {
        engineBlock_->device = device_;
        // The function captures this object, which is why the destructor empties it again.
        engineBlock_->drawFrame = [this] { drawFrame(); };
        engineBlock_->eventReceiver = &receiver_;
        engineBlock_->worldSelector = sceneManager_->createMetaTriangleSelector();
    }
    // Window key events pass through the key watch, so it knows which keys the window reports as
    // held and can later post a release through the constructor's callback.
    receiver_.setWindowKeyHook([this](int key, bool pressed) { return keyWatch_.onWindowKey(key, pressed); });
    // The probe needs a real X11 window, which is only taken from the OpenGL driver. A probe set
    // beforehand is kept.
    if (g_driverType == video::EDT_OPENGL && !keyWatch_.hasProbe())
        keyWatch_.setProbe(std::make_unique<X11Keyboard>(driver_->getExposedVideoData().OpenGLLinux.X11Window));
    water_ = std::make_unique<MakeWater>(device_, &receiver_);
    fontSize_ = 14;
    fontcache::installSkinFont(device_, fontSize_);
    // The null driver has no window whose focus or closing could be watched, so no thread is
    // started for it.
    if (g_driverType != video::EDT_NULL)
        startWindowWatch();
    return true;
}

// Returns true only when a frame was drawn. The run loop is pumped first, even without a device,
// so queued platform work still gets done.
bool gEngine::drawFrame()
{
    if (pump_)
        pump_();
    if (!device_)
        return false;
    if (!device_->run()) {
        // The window was closed: on the desktop that ends the program.
        platform::requestQuit();
        return false;
    }
    // Checked after run(), once the window's own key events have been delivered.
    keyWatch_.check();
    if (g_driverType != video::EDT_NULL)
        lifecycle_.update(device_->isWindowFocused(), device_->isWindowMinimized());
    driver_->beginScene(true, true, video::SColor(0xFF000000));
    driver_->beginScene(true, true, video::SColor(0x64006400));
    sceneManager_->drawAll();
    // Sent between the two draw passes, so whatever a receiver draws on this event lies over the
    // 3-D scene and under the GUI.
    postUserEvent(userevent::SceneDrawn, 0);
    device_->getGUIEnvironment()->drawAll();
    driver_->endScene();
    return true;
}

bool gEngine::postUserEvent(int id, int value)
{
    SEvent e;
    e.EventType = EET_USER_EVENT;
    e.UserEvent.UserData1 = id;
    e.UserEvent.UserData2 = value;
    // Without a device the event goes straight to the receiver, skipping the GUI and the scene,
    // and the result is false however it was handled.
    if (!device_) {
        receiver_.OnEvent(e);
        return false;
    }
    return device_->postEventFromUser(e);
}

// The window part of drawFrame without the drawing. The watcher thread posts it while no frames
// run, so that a regained focus or a closed window is still noticed.
void gEngine::pollWindow()
{
    if (!device_)
        return;
    if (!device_->run()) {
        platform::requestQuit();
        return;
    }
    keyWatch_.check();
    lifecycle_.update(device_->isWindowFocused(), device_->isWindowMinimized());
}

// The thread does not touch the device itself; it only posts polls to the main loop. It alternates
// between two waits, one until the program turns inactive and one of 200 ms between polls, and
// both end early when watchStop_ is set.
void gEngine::startWindowWatch()
{
    // A posted poll can run after this engine is gone. The weak pointer lets it find that out
    // without touching the object.
    std::weak_ptr<bool> alive = alive_;
    watcher_ = std::thread([this, alive] {
        auto stopped = [this] { return watchStop_.load(); };
        for (;;) {
            // While active the frames poll the window: sleep until that ends.
            if (!platform::waitUntilInactive(stopped))
                return;
            // Inactive, no frames run: have the main loop poll it every 200 ms.
            {
                std::unique_lock<std::mutex> lock(watchMutex_);
                if (watchCv_.wait_for(lock, std::chrono::milliseconds(200), stopped))
                    return;
            }
            // The program may have become active during the wait; the frames poll again then, so
            // this poll is left out.
            if (platform::isActive())
                continue;
            platform::postPlatformEvent([this, alive] {
                auto a = alive.lock();
                if (a && *a)
                    pollWindow();
            });
        }
    });
}

// Called from the destructor before the device is released; returns once the thread has ended.
void gEngine::stopWindowWatch()
{
    {
        // Setting the flag under the mutex keeps the thread from missing the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchStop_ = true;
    }
    watchCv_.notify_all();
    // The thread may be in either wait, so both are woken. The condition variable covers the 200
    // ms one, this call the one for inactivity.
    platform::wakeActivityWaiters();
    // With the null driver the thread was never started, and joining it would throw.
    if (watcher_.joinable())
        watcher_.join();
}

void gEngine::addSkyBox(const SkyBoxPaths& sky)
{
    if (!driver_)
        return;
    // The flag applies to textures as they are created, so it is off just while the six sky
    // pictures load and on again for later ones.
    driver_->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    video::ITexture* t[6] = {driver_->getTexture(toPath(sky.top)),   driver_->getTexture(toPath(sky.down)),
                             driver_->getTexture(toPath(sky.left)),  driver_->getTexture(toPath(sky.right)),
                             driver_->getTexture(toPath(sky.front)), driver_->getTexture(toPath(sky.back))};
    skyBox_ = sceneManager_->addSkyBoxSceneNode(t[0], t[1], t[2], t[3], t[4], t[5], nullptr, kSkyBoxId);
    if (skyBox_) {
        // With lighting on, the box's brightness follows its emissive colour, which is what
        // setSkyEmissive changes.
        skyBox_->setMaterialFlag(video::EMF_LIGHTING, true);
        setSkyEmissive(0xAA);
    }
    driver_->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);

    // In other render modes no sky lights are made; skyLights_ stays as it was and setSkyLight
    // checks its first slot before use.
    if (engineBlock_ && engineBlock_->renderMode != 0)
        return;
    struct Dir {
        core::vector3df dir;
        float v;
    };
    // The strong light shines straight down, weaker ones along z and the weakest along x, so the
    // sides of a cube differ in brightness. The downward light has to stay first: setSkyLight dims
    // index 0 alone.
    const Dir dirs[5] = {
        {{0, -1, 0}, 1.5f}, {{0, 0, 1}, 0.35f}, {{0, 0, -1}, 0.35f}, {{1, 0, 0}, 0.1f}, {{-1, 0, 0}, 0.1f}};
    for (int i = 0; i < 5; ++i) {
        scene::ILightSceneNode* light = sceneManager_->addLightSceneNode(
            nullptr, core::vector3df(0, 0, 0), video::SColorf(dirs[i].v, dirs[i].v, dirs[i].v, 0.f), 50000.f, -1);
        if (!light)
            continue;
        light->setLightType(video::ELT_DIRECTIONAL);
        // A directional light shines along its node's +z turned by the rotation.
        light->setRotation(dirs[i].dir.getHorizontalAngle());
        skyLights_[static_cast<size_t>(i)] = light;
    }
}

// Does nothing while there is no sky box. Each side has its own material, so all of them are set.
void gEngine::setSkyEmissive(unsigned grey)
{
    if (!skyBox_)
        return;
    for (u32 i = 0; i < skyBox_->getMaterialCount(); ++i)
        skyBox_->getMaterial(i).EmissiveColor = video::SColor(0, grey, grey, grey);
}

// Only builds the node; the caller puts it in skyBox_. The folder has to end in a slash, since the
// picture names are appended directly, and the driver must exist.
scene::ISceneNode* gEngine::addSkyNode(const std::wstring& folder)
{
    video::ITexture* t[6];
    const wchar_t* names[6] = {L"top.jpg", L"down.jpg", L"left.jpg", L"right.jpg", L"front.jpg", L"back.jpg"};
    for (int i = 0; i < 6; ++i)
        t[i] = driver_->getTexture(toPath(folder + names[i]));
    scene::ISceneNode* node =
        sceneManager_->addSkyBoxSceneNode(t[0], t[1], t[2], t[3], t[4], t[5], nullptr, kSkyBoxId);
    if (node)
        node->setMaterialFlag(video::EMF_LIGHTING, true);
    return node;
}

// Sets the main light, the sky pictures, their brightness and the fog for one level. The level is
// stored before the driver check, so getSkyLight and a later setFog see it in any case.
void gEngine::setSkyLight(int level)
{
    skyLight_ = level;
    const bool night = level <= 6;
    // Level 0 is lit like level 6, so the main light does not go out. The light gets 1.5 * 0.06 =
    // 0.09 there and 1.5 at level 100, the value it was created with.
    const float f = level == 0 ? 0.06f : static_cast<float>(level) / 100.f;
    if (skyLights_[0])
        skyLights_[0]->getLightData().DiffuseColor = video::SColorf(1.5f * f, 1.5f * f, 1.5f * f, 0.f);

    if (!driver_)
        return;
    std::wstring folder = utf8ToWide(platform::resourceRoot()) + L"media/sky/default/";
    if (night)
        folder += L"night/";

    // The pictures are reloaded when the level crosses between 6 and 7, or when a rebuild was left
    // pending. Within day or night only brightness and fog change.
    bool rebuild = false;
    if (night && !nightShown_) {
        nightShown_ = true;
        dayShown_ = false;
        rebuild = true;
    } else if (!night && !dayShown_) {
        dayShown_ = true;
        nightShown_ = false;
        rebuild = true;
    } else {
        rebuild = rebuildPending_;
    }
    if (rebuild) {
        rebuildPending_ = false;
        scene::ISceneNode* node = addSkyNode(folder);
        if (skyBox_) {
            skyBox_->setVisible(false);
            skyBox_->remove();
        }
        skyBox_ = node;
    }
    // Has to follow the swap, because a new node does not carry the brightness of the old one.
    setSkyEmissive(skyEmissive(level));
    driver_->setFog(fogColour(level), video::EFT_FOG_LINEAR, fogStart_, fogEnd_, fogDensity_, false, true);
}

int gEngine::getSkyLight() { return skyLight_; }
int gEngine::getFontSize() { return fontSize_; }

// Without a driver the arguments keep the caller's values; getScreenScale does the same.
void gEngine::getScreenSize(int& width, int& height)
{
    if (!driver_)
        return;
    const core::dimension2du s = driver_->getScreenSize();
    width = static_cast<int>(s.Width);
    height = static_cast<int>(s.Height);
}

void gEngine::getScreenScale(float& sx, float& sy)
{
    if (!driver_)
        return;
    // Relative to a 1280 by 720 layout: a 1920 by 1080 screen gives 1.5 both ways.
    const core::dimension2du s = driver_->getScreenSize();
    sx = static_cast<float>(s.Width) / 1280.f;
    sy = static_cast<float>(s.Height) / 720.f;
}

void gEngine::setCursorVisible(bool)
{
    // On the desktop the mouse is the touch finger and the game aims where it
    // presses: the pointer stays in sight whatever a screen asks.
    if (device_ && device_->getCursorControl())
        device_->getCursorControl()->setVisible(true);
}

I_Camera* gEngine::getCamera() { return camera_; }

I_Camera* gEngine::createCamera()
{
    if (!sceneManager_)
        return nullptr;
    SKeyMap keys[4];
    keys[0].Action = EKA_MOVE_FORWARD;
    keys[0].KeyCode = KEY_KEY_W;
    keys[1].Action = EKA_MOVE_BACKWARD;
    keys[1].KeyCode = KEY_KEY_S;
    keys[2].Action = EKA_STRAFE_LEFT;
    keys[2].KeyCode = KEY_KEY_A;
    keys[3].Action = EKA_STRAFE_RIGHT;
    keys[3].KeyCode = KEY_KEY_D;
    // Our own first-person animator: it turns from the touch layer's move
    // events, never from the system cursor.
    cameraNode_ = sceneManager_->addCameraSceneNode(nullptr, {0, 0, 0}, {0, 0, 100}, -1, true);
    // Ties the camera's target to its rotation, so that turning the node moves the point it looks
    // at.
    cameraNode_->bindTargetAndRotation(true);
    auto* walker = new engine::FirstPersonAnimator(90.f, 0.4f, keys, 4, driver_->getScreenSize());
    cameraNode_->addAnimator(walker);
    // The node holds its own reference to the animator, so ours is given up.
    walker->drop();
    if (!engineBlock_)
        return nullptr; // the view works; the player's body needs the engine block
    // The callbacks are copied now: later assignments never reach this camera.
    auto* camera = new xCamera(*engineBlock_, cameraNode_, isCubePassable, onPlayerFall);
    // A replaced camera is kept until the destructor, so pointers handed out earlier stay valid.
    if (camera_)
        oldCameras_.push_back(camera_);
    camera_ = camera;
    return camera_;
}

// Every wrapper works through the published engine block; without one the
// engine is not set up and hands out nothing.
I_MeshSec* gEngine::getRootNode()
{
    return engineBlock_ && sceneManager_ ? new MeshSec(*engineBlock_, sceneManager_->getRootSceneNode()) : nullptr;
}

void* gEngine::getNull() { return nullptr; }

I_MeshSec* gEngine::createMeshSec()
{
    return engineBlock_ && sceneManager_ ? new MeshSec(*engineBlock_) : nullptr;
}

I_Spirit* gEngine::createSpirit()
{
    return engineBlock_ && sceneManager_ ? new Spirit(*engineBlock_, engine::sharedTimerDelayCall()) : nullptr;
}

I_MeshSec* gEngine::wrapMeshNode(scene::ISceneNode* node)
{
    return engineBlock_ && sceneManager_ ? new MeshSec(*engineBlock_, node) : nullptr;
}

I_MeshSec* gEngine::createSelectBox()
{
    if (!engineBlock_ || !sceneManager_)
        return nullptr;
    // Half a unit larger than a cube, so the wire frame stands 0.25 outside each face and does not
    // fight with it for depth.
    scene::IMeshSceneNode* box = sceneManager_->addCubeSceneNode(100.5f, nullptr, -1, {0, 0, 0});
    if (!box)
        return nullptr;
    box->setMaterialFlag(video::EMF_LIGHTING, false);
    box->setMaterialFlag(video::EMF_ZBUFFER, true);
    box->setMaterialFlag(video::EMF_WIREFRAME, true);
    return new MeshSec(*engineBlock_, box);
}

namespace {

// A null parent makes Irrlicht attach the element to the root of the GUI.
gui::IGUIElement* parentElement(I_GUIBase* parent) { return parent ? parent->guiElement() : nullptr; }

} // namespace

// Without a font the engine makes no text node; callers check for null.
I_TextSec* gEngine::createTextSec(const wchar_t* text)
{
    if (!engineBlock_ || !device_)
        return nullptr;
    // The text uses the skin's font, which init installed.
    auto* t = new TextSec(*engineBlock_, device_->getGUIEnvironment()->getSkin()->getFont(), text);
    if (!t->hasNode()) {
        t->remove();
        return nullptr;
    }
    return t;
}

I_Text* gEngine::createText(const wchar_t* text, Rect2D rect, I_GUIBase* parent)
{
    if (!device_)
        return nullptr;
    gui::IGUIStaticText* el = device_->getGUIEnvironment()->addStaticText(L"", toEngineRect(rect), false, true,
                                                                          parentElement(parent), -1, false);
    // The size is passed as a function, so the wrapper can ask for the current fontSize_ whenever
    // it needs it.
    auto* t = new xText(el, device_, [this] { return fontSize_; });
    t->setText(text);
    return t;
}

I_Texture* gEngine::createTexture() { return new Texture(driver_); }

void gEngine::drawImage(I_Texture* texture, int x, int y)
{
    if (driver_ && texture && texture->engineTexture())
        driver_->draw2DImage(texture->engineTexture(), core::position2d<s32>(x, y));
}

I_GUIImage* gEngine::createGUIImage(I_GUIBase* parent)
{
    if (!device_)
        return nullptr;
    gui::IGUIEnvironment* env = device_->getGUIEnvironment();
    gui::IGUIImage* el = env->addImage(core::rect<s32>(0, 0, 0, 0), parentElement(parent), -1, nullptr, true);
    return new GUIImage(el, env);
}

I_Particle* gEngine::createParticle()
{
    return engineBlock_ && sceneManager_ ? new Particle(*engineBlock_) : nullptr;
}

I_EditBox* gEngine::createEditBox(const wchar_t* text, Rect2D rect, I_GUIBase* parent)
{
    if (!device_)
        return nullptr;
    // The element starts empty and without size; text and rectangle go in through the wrapper.
    gui::IGUIEditBox* el = device_->getGUIEnvironment()->addEditBox(L"", core::rect<s32>(0, 0, 0, 0), true,
                                                                    parentElement(parent), -1);
    auto* box = new EditBox(el);
    box->setText(text);
    box->setRect(rect);
    return box;
}

// An id already in use: the earlier effect goes first, so that it does not
// burn on unreachable.
bool gEngine::addParticleEffect(const ParticleDesc& desc)
{
    if (!engineBlock_ || !sceneManager_)
        return false;
    // The removal below can free what desc refers to if it belongs to the earlier effect, so the
    // values are copied first.
    const ParticleDesc copy = desc;
    removeParticleEffect(copy.id);
    auto* p = new Particle(*engineBlock_);
    const bool ok = p->create(&copy);
    // Stored even when create failed, so removeParticleEffect can still dispose of it.
    effects_[copy.id] = p;
    return ok;
}

// An unknown id is ignored. The effect is stopped and removed before its entry goes, as the map
// holds the only pointer kept here.
void gEngine::removeParticleEffect(int id)
{
    auto it = effects_.find(id);
    if (it == effects_.end())
        return;
    it->second->stop();
    it->second->remove();
    effects_.erase(it);
}

void gEngine::releaseFont(int pixelSize) { fontcache::releaseFont(pixelSize, fontSize_); }

void* gEngine::getVideoData()
{
    if (!driver_)
        return nullptr;
    // The X11 window: the desktop's counterpart of the phone's view object.
    return reinterpret_cast<void*>(driver_->getExposedVideoData().OpenGLLinux.X11Window);
}

// The caller receives a reference to the image; passing it to writeImage gives that reference up.
video::IImage* gEngine::createScreenShot()
{
    if (!driver_)
        return nullptr;
    if (driver_->getDriverType() != video::EDT_OPENGL)
        return driver_->createScreenShot();
    // The engine reads the front buffer, which software GLX does not keep after
    // a swap; the back buffer still holds the frame just shown.
    const core::dimension2du size = driver_->getScreenSize();
    video::IImage* image = driver_->createImage(video::ECF_A8R8G8B8, size);
    if (!image)
        return nullptr;
    std::vector<u8> rgba(static_cast<size_t>(size.Width) * size.Height * 4);
    // Rows are read tightly packed, as the indexing below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    for (u32 y = 0; y < size.Height; ++y) {
        // OpenGL delivers the bottom row first, while the image starts at the top: at a height of
        // 720, y = 0 reads row 719.
        const u8* row = &rgba[static_cast<size_t>(size.Height - 1 - y) * size.Width * 4];
        // Alpha is set to 255, so the picture is opaque whatever the frame buffer held.
        for (u32 x = 0; x < size.Width; ++x, row += 4)
            image->setPixel(x, y, video::SColor(255, row[0], row[1], row[2]));
    }
    return image;
}

// Takes over the caller's reference: a non-null image is dropped even when there is no driver or
// path and nothing is written. Scaling needs both width and height above zero; otherwise the image
// is written at its own size.
void gEngine::writeImage(video::IImage* image, const wchar_t* path, int width, int height)
{
    if (!image)
        return;
    if (driver_ && path) {
        if (width > 0 && height > 0) {
            video::IImage* scaled = driver_->createImage(
                image->getColorFormat(), core::dimension2du(static_cast<u32>(width), static_cast<u32>(height)));
            if (scaled) {
                image->copyToScaling(scaled);
                driver_->writeImageToFile(scaled, toPath(path), 85);
                scaled->drop();
            }
        } else {
            driver_->writeImageToFile(image, toPath(path), 85);
        }
    }
    image->drop();
}

void gEngine::removeTexture(const wchar_t* path)
{
    if (!driver_ || !path)
        return;
    io::path p = toPath(path);
    // getTexture loads the file when the texture is not cached yet, so null means that it could
    // not be loaded either.
    video::ITexture* tex = driver_->getTexture(p);
    if (!tex)
        return;
    // Renamed first, so a texture still held elsewhere no longer answers to the path.
    driver_->renameTexture(tex, p + "_tmp_");
    driver_->removeTexture(tex);
}

void gEngine::setFog(float start, float end, float density)
{
    // A range that is empty or reversed is ignored and the last good one is applied again. The
    // values are kept even without a driver, for setSkyLight to use.
    if (end > start) {
        fogStart_ = start;
        fogEnd_ = end;
        fogDensity_ = density;
    }
    if (driver_)
        driver_->setFog(fogColour(skyLight_), video::EFT_FOG_LINEAR, fogStart_, fogEnd_, fogDensity_, false, true);
}

// The offsets give the full ray, length included. On a miss hit and nodePos keep their values,
// unlike pickAlong, which zeroes its hit.
bool gEngine::rayTest(core::vector3df& hit, const core::vector3df& start, core::vector3df& nodePos, float dx,
                      float dy, float dz)
{
    if (!sceneManager_)
        return false;
    core::line3df ray(start, start + core::vector3df(dx, dy, dz));
    core::vector3df point;
    core::triangle3df tri;
    // The last argument is a bit mask on node ids: id 1 of the chunks passes, id 100 of the sky
    // box does not. Irrlicht also considers only visible nodes that have a triangle selector.
    scene::ISceneNode* node =
        sceneManager_->getSceneCollisionManager()->getSceneNodeAndCollisionPointFromRay(ray, point, tri, 1);
    if (!node)
        return false;
    hit = point;
    nodePos = node->getPosition();
    return true;
}

bool gEngine::pickCube(core::vector3df& hit, bool& flag, core::vector3di& cube, int& face)
{
    flag = false;
    scene::ICameraSceneNode* cam =
        cameraNode_ ? cameraNode_ : (sceneManager_ ? sceneManager_->getActiveCamera() : nullptr);
    if (!cam)
        return false;
    // The camera may have moved since the last frame, and its absolute position is otherwise only
    // refreshed when the scene is drawn.
    cam->updateAbsolutePosition();
    const core::vector3df from = cam->getAbsolutePosition();
    return pickAlong(from, cam->getTarget() - from, hit, flag, cube, face);
}

bool gEngine::pickCubeAt(core::vector3df& hit, bool& flag, core::vector3di& cube, int& face, int x, int y,
                         core::vector3df& rayEnd)
{
    flag = false;
    if (!driver_ || !sceneManager_)
        return false;
    const core::dimension2du s = driver_->getScreenSize();
    // Points off the screen are refused before hit or rayEnd is written.
    if (x < 0 || y < 0 || x > static_cast<int>(s.Width) || y > static_cast<int>(s.Height))
        return false;
    scene::ICameraSceneNode* cam = cameraNode_ ? cameraNode_ : sceneManager_->getActiveCamera();
    if (!cam)
        return false;
    core::line3df ray =
        sceneManager_->getSceneCollisionManager()->getRayFromScreenCoordinates(core::position2di(x, y), cam);
    // Set before the pick, so the caller has the ray's end even when no cube is hit.
    rayEnd = ray.end;
    return pickAlong(ray.start, ray.getVector(), hit, flag, cube, face);
}

bool gEngine::pickAlong(const core::vector3df& start, const core::vector3df& towards, core::vector3df& hit,
                        bool& flag, core::vector3di& cube, int& face)
{
    flag = false;
    core::vector3df dir = towards;
    // A camera whose target is its own position has no direction to follow.
    if (dir.getLengthSQ() == 0.f)
        return false;
    dir.normalize();
    core::line3df ray(start, start + dir * kPickRange);
    core::vector3df point;
    core::triangle3df tri;
    scene::ISceneNode* node =
        sceneManager_->getSceneCollisionManager()->getSceneNodeAndCollisionPointFromRay(ray, point, tri, 1);
    // The nearest node decides: if something other than a chunk is in front, hit holds that point
    // but the result is false, so cubes are not picked through it.
    hit = node ? point : core::vector3df(0, 0, 0);
    if (!node || node->getID() != kChunkNodeId)
        return false;

    scene::ICameraSceneNode* cam = sceneManager_->getActiveCamera();
    // Which side of a face is seen is judged from the active camera, or from the start of the ray
    // when there is none.
    const core::vector3df c = cam ? cam->getAbsolutePosition() : start;
    const core::vector3df &a = tri.pointA, &b = tri.pointB, &d = tri.pointC;
    // Far from the origin a float carries about a sixteenth of a unit: a hit
    // beside a face's edge can round onto the edge and name the cell beyond,
    // which may be air. The hit is held inside the face's own bounds first.
    auto inside = [](float v, float p, float q, float r) {
        // Along an edge from 300 to 400, a hit rounded to 400 is pulled back to 399, and the
        // division below then gives cell 300 instead of 400. Across the face the corners have no
        // spread, so the value passes unchanged and pickAxis replaces it.
        const float lo = std::min({p, q, r}), hi = std::max({p, q, r});
        return hi - lo > 2.f ? std::min(std::max(v, lo + 1.f), hi - 1.f) : v;
    };
    cube.X = static_cast<int>(inside(point.X, a.X, b.X, d.X) / 100.f) * 100;
    cube.Y = static_cast<int>(inside(point.Y, a.Y, b.Y, d.Y) / 100.f) * 100;
    cube.Z = static_cast<int>(inside(point.Z, a.Z, b.Z, d.Z) / 100.f) * 100;
    // The axis on which all three corners agree is the one the face looks along. Face numbers are
    // 4 and 5 for the larger and smaller side in y, 3 and 2 in x, 1 and 0 in z. A slanted triangle
    // matches none: the cube then comes from the hit point alone and face keeps its value.
    if (sameCoord(a.Y, b.Y, d.Y))
        pickAxis(a.Y, c.Y, cube.Y, face, 4, 5);
    else if (sameCoord(a.X, b.X, d.X))
        pickAxis(a.X, c.X, cube.X, face, 3, 2);
    else if (sameCoord(a.Z, b.Z, d.Z))
        pickAxis(a.Z, c.Z, cube.Z, face, 1, 0);
    return true;
}

void gEngine::screenToWorld(int x, int y, core::vector3df& out)
{
    if (!sceneManager_)
        return;
    // This is the far end of the view ray through the pixel, not a point on anything in the scene.
    out = sceneManager_->getSceneCollisionManager()->getRayFromScreenCoordinates(core::position2di(x, y)).end;
}

void gEngine::showTestEffect()
{
    if (!sceneManager_)
        return;
    const std::string dir = std::string(platform::resourceRoot()) + "media/test_fx/";
    scene::IAnimatedMesh* mesh = sceneManager_->getMesh((dir + "c.x").c_str());
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return;
    // The normal map material set below needs tangents and binormals in the vertices, which a
    // plainly loaded mesh lacks.
    scene::IMesh* tangents = sceneManager_->getMeshManipulator()->createMeshWithTangents(mesh->getMesh(0));
    if (!tangents)
        return;
    if (tangents->getMeshBufferCount() > 0) {
        scene::IMeshBuffer* mb = tangents->getMeshBuffer(0);
        for (u32 i = 0; i < mb->getVertexCount(); ++i) {
            core::vector2df& uv = mb->getTCoords(i);
            // Squeezes the texture coordinates onto one cell of a 16 by 16 grid: u runs from 5/16
            // to 6/16 and v from 4/16 to 5/16.
            uv.X = uv.X == 0.f ? 0.3125f : 0.375f;
            uv.Y = uv.Y == 0.f ? 0.25f : 0.3125f;
        }
    }
    scene::IMeshSceneNode* node = sceneManager_->addMeshSceneNode(tangents);
    // The node holds its own reference. Dropping ours before the check also frees the mesh when no
    // node was made.
    tangents->drop();
    if (!node)
        return;
    node->setMaterialTexture(0, driver_->getTexture((dir + "c2.png").c_str()));
    node->setMaterialTexture(1, driver_->getTexture((dir + "clay_N.png").c_str()));
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setMaterialType(video::EMT_NORMAL_MAP_SOLID);
    // The offset is 200 units along the world's z axis, whichever way the camera looks.
    scene::ICameraSceneNode* cam = sceneManager_->getActiveCamera();
    if (cam)
        node->setPosition(cam->getAbsolutePosition() + core::vector3df(0, 0, 200));
}
