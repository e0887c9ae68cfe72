/*
 * Shows the held item as an animated model that hangs from the camera. setItem() replaces the
 * model, dressing it as the tool itself, a flat card or a cube with separate sides; playAction()
 * then sets its frames and loopAction() keeps them looping. OnAnimate() follows the daylight and
 * lets a loop run out, while a timer renews the loop during eating. model_ is null when no table
 * entry or engine is available, so its users test it, and both setItem() and playAction() end
 * eating before anything else.
 */
#include "player/HandTool.h"

#include "base/Platform.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/spirit/I_Spirit.h"
#include "contracts/I_UI.h"

#include <boost/property_tree/ptree.hpp>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

constexpr int kEatTickMs = 100;
constexpr int kEatTicks = 20; // two seconds
// Just longer than one eating tick: a loop renewed every 100 ms does not run out between ticks,
// yet ends soon after the renewals stop.
constexpr irr::u32 kLoopHoldMs = 101;
// A flat held item against the cube: its depth, its size, and its turn
// about the upright axis (degrees) from facing the view straight.
constexpr float kFlatDepth = 0.002f;
constexpr float kFlatSize = 1.8f;
constexpr float kFlatTurn = -20.f;
const wchar_t* const kActionNames[] = {L"Wave", L"Eat", L"Error"};

// The model's own glow by the sky's light level (0 to 100): the world's lights
// are a few directional ones with no ambient term, so without it every face
// turned from them -- the underside, the side facing away from the sun -- would
// draw black. The lights shade the faces on top of it.
float glowAt(int skyLevel)
{
    // Level 0 gives 0.2, 50 gives 0.4 and 100 gives 0.6; levels outside the range are clamped
    // first.
    const float day = float(std::clamp(skyLevel, 0, 100)) / 100.f;
    return 0.2f + 0.4f * day;
}

bool fileOpens(const std::wstring& path)
{
    FILE* f = std::fopen(wideToUtf8(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// A missing key reads as empty text, which leaves end at the start and gives 0; "7x" gives 7.
int readInt(const boost::property_tree::wptree& node, const wchar_t* key)
{
    const std::wstring text = node.get<std::wstring>(key, L"");
    wchar_t* end = nullptr;
    const long v = std::wcstol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : int(v);
}

} // namespace

// Stops at the first part that is no number and leaves the rest 0, so "1,x,3" gives 1, 0, 0, where
// equip::parseVector() would give 1, 0, 3.
void parseTriple(const std::wstring& text, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        if (from > text.size())
            return;
        const size_t comma = text.find(L',', from);
        const std::wstring part =
            text.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
        wchar_t* end = nullptr;
        const float v = std::wcstof(part.c_str(), &end);
        if (end == part.c_str())
            return;
        out[i] = v;
        if (comma == std::wstring::npos)
            return;
        from = comma + 1;
    }
}

// Works on a parsed tree and reaches the disk only through opens, so it can run on a table built
// in memory. With opens unset, every entry is skipped. When two entries share an id, the later one
// wins.
HandToolTable readHandTools(const boost::property_tree::wptree& table, const std::wstring& root,
                            const std::function<bool(const std::wstring&)>& opens)
{
    HandToolTable out;
    const auto tools = table.get_child_optional(L"Tools");
    if (!tools)
        return out;
    for (const auto& [name, e] : *tools) {
        if (name == L"<xmlattr>" || name == L"<xmlcomment>")
            continue;
        ToolDef t;
        t.id = readInt(e, L"ID");
        t.type = readInt(e, L"Type");
        t.meshPath = root + e.get<std::wstring>(L"MeshPath", L"");
        t.texturePath = root + e.get<std::wstring>(L"TextPath", L"");
        parseTriple(e.get<std::wstring>(L"Pos", L""), t.pos);
        parseTriple(e.get<std::wstring>(L"Scale", L""), t.scale);
        parseTriple(e.get<std::wstring>(L"Rot", L""), t.rot);
        // Each tool gets an entry for each of these names, even when the table has no such child,
        // so playAction() finds them on any tool.
        for (const wchar_t* actionName : kActionNames) {
            HandAction a;
            a.name = actionName;
            if (const auto child = e.get_child_optional(actionName)) {
                a.currentFrame = readInt(*child, L"CurrentFrame");
                a.startFrame = readInt(*child, L"StartFrame");
                a.endFrame = readInt(*child, L"EndFrame");
            }
            t.actions[actionName] = a;
        }
        // These frames belong to the tool at rest and are applied by setItem(); the actions above
        // carry their own.
        t.currentFrame = readInt(e, L"fc");
        t.startFrame = readInt(e, L"fs");
        t.endFrame = readInt(e, L"fe");
        t.animationSpeed = readInt(e, L"as");
        if (!opens || !opens(t.texturePath)) {
            out.skipped.push_back(L"tool " + std::to_wstring(t.id) + L" skipped, no texture " + t.texturePath);
            continue;
        }
        out.tools[t.id] = std::move(t);
    }
    return out;
}

HandTool::HandTool(irr::scene::ISceneManager* smgr, I_gEngine* engine)
    : ISceneNode(nullptr, smgr, -1), engine_(engine)
{
    // The table has to be loaded first, because setItem() looks the hand up in it.
    loadTools();
    setItem(kHand);
    loopStart_ = 0;
}

HandTool::~HandTool()
{
    // The timer's callback captures this, so it must stop before the object goes.
    if (eatTimer_)
        eatTimer_->stop();
    // The model hangs from the camera, not from this node, so destroying the node would not take
    // it away.
    if (model_)
        model_->remove();
}

void HandTool::loadTools()
{
    const std::wstring root = utf8ToWide(platform::resourceRoot());
    const std::wstring path = root + L"config/" + L"Tools/Tools.jml";
    HandToolTable t = readHandTools(loadConfigFile(path.c_str()), root, fileOpens);
    tools_ = std::move(t.tools);
    for (const std::wstring& line : t.skipped)
        loadNotes.push_back(L"Tools.jml: " + line);
}

// Switches the model to the one for itemId. The old model is removed before the lookup, so when no
// entry or engine is found nothing is shown.
void HandTool::setItem(int itemId)
{
    stopEat();
    if (model_) {
        model_->remove();
        model_ = nullptr;
    }
    auto entry = tools_.find(itemId);
    // An id with no entry of its own is shown by the generic tool, while zero, a negative id or a
    // missing hand entry asks for the hand.
    if (entry == tools_.end())
        entry = tools_.find(itemId <= 0 || itemId == kHand ? kHand : kGeneric);
    if (entry == tools_.end() || !engine_)
        return;
    const ToolDef& t = entry->second;
    // Keeps the id of the entry, not itemId, so an item shown by the generic tool also plays the
    // generic tool's actions.
    shownId_ = t.id;
    model_ = engine_->createSpirit();
    if (!model_)
        return;
    // The generic tool wears the picture of whatever is held; a cube with a
    // sheet of its sides is held as the cube with a mesh that maps each face
    // to its side, so only its front shows what the front of the placed cube
    // shows (a furnace's fire door).
    const wchar_t* texture = t.texturePath.c_str();
    // texture is a bare pointer that may come to point into sides, so sides is declared out here
    // to live until the texture is set.
    std::wstring mesh = t.meshPath, sides;
    if (t.id == kGeneric && iconSource) {
        const wchar_t* icon = iconSource();
        if (icon && *icon)
            texture = icon;
    }
    // A picture with see-through parts (a sapling, an apple) is no cube: it
    // is held as a flat card, cut out along its outline.
    const bool flat = t.id == kGeneric && texture != t.texturePath.c_str() && hasClearPixels(texture);
    // Compares addresses, not text: it asks whether the icon has taken the place of the tool's own
    // texture.
    if (!flat && texture != t.texturePath.c_str()) {
        sides = cubeSidesPicture(texture);
        // When there is no sheet on disk, the cube keeps the icon and the tool's own mesh.
        if (!sides.empty() && fileOpens(sides)) {
            texture = sides.c_str();
            mesh = cubeSidesMesh(t.meshPath);
        }
    }
    model_->load(mesh.c_str());
    model_->setTextureLayer(0, texture);
    model_->setMaterialFlag(irr::video::EMF_LIGHTING, true);
    // The models are scaled: normals scaled with them would dim the lights.
    model_->setMaterialFlag(irr::video::EMF_NORMALIZE_NORMALS, true);
    // A new model comes with fresh materials. -1 matches no light level, so the call below sets
    // their glow even though the sky has not changed; it has to come after the load that brings
    // the materials.
    glowLevel_ = -1;
    followDaylight();
    if (I_Camera* camera = engine_->getCamera())
        model_->setParent(camera); // the model moves with the view
    model_->setPosition(t.pos[0], t.pos[1], t.pos[2]);
    if (flat) {
        // A card facing the view, a little larger than the cube.
        model_->setScale(t.scale[0] * kFlatSize, t.scale[1] * kFlatSize, t.scale[2] * kFlatDepth);
        model_->setRotation(0, kFlatTurn, 0);
    } else {
        model_->setScale(t.scale[0], t.scale[1], t.scale[2]);
        model_->setRotation(t.rot[0], t.rot[1], t.rot[2]);
    }
    model_->setVisible(true);
    model_->setFrameLoop(t.startFrame, t.endFrame);
    model_->setCurrentFrame(t.currentFrame);
    model_->setAnimationSpeed(t.animationSpeed);
    model_->setLoopMode(false);
    // The alpha-reference material keeps or drops each pixel by its alpha, which cuts the card out
    // along the picture's outline.
    model_->setMaterialType(flat ? irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF : irr::video::EMT_SOLID);
}

// Turns "res/icon/true_life/5.png" into "res/icon/cube_sides/5.png", using the last match in the
// path. The answer is empty when the folder is not in the path, which setItem() takes as having no
// sheet.
std::wstring cubeSidesPicture(const std::wstring& icon)
{
    const std::wstring from = L"/icon/true_life/";
    const std::size_t at = icon.rfind(from);
    if (at == std::wstring::npos)
        return L"";
    return icon.substr(0, at) + L"/icon/cube_sides/" + icon.substr(at + from.size());
}

// Names the mesh that lies beside the given one: "obj/Cube.X" gives "obj/CubeSides.X", and a bare
// file name gives just "CubeSides.X".
std::wstring cubeSidesMesh(const std::wstring& cubeMesh)
{
    const std::size_t slash = cubeMesh.find_last_of(L"/\\");
    return cubeMesh.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"CubeSides.X";
}

// Looks for a pixel with alpha below 128. The answer is kept for each path, so a picture is
// decoded once however often its item is taken in hand.
bool HandTool::hasClearPixels(const wchar_t* path) const
{
    irr::video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !path || !*path)
        return false;
    if (auto known = clearPictures_.find(path); known != clearPictures_.end())
        return known->second;
    // Indexing inserts false, so a picture that cannot be read is remembered as solid and is not
    // tried again. The reference lets the scan below write straight into the table.
    bool& clear = clearPictures_[path];
    irr::video::IImage* image = driver->createImageFromFile(wideToUtf8(path).c_str());
    if (!image)
        return false;
    const irr::core::dimension2du size = image->getDimension();
    // Both loops test clear, so the scan ends at the first see-through pixel.
    for (irr::u32 y = 0; y < size.Height && !clear; ++y)
        for (irr::u32 x = 0; x < size.Width && !clear; ++x)
            clear = image->getPixel(x, y).getAlpha() < 128;
    // createImageFromFile() hands over a reference that the caller has to drop.
    image->drop();
    return clear;
}

const ToolDef* HandTool::entryShown() const
{
    auto e = tools_.find(shownId_);
    if (e == tools_.end())
        e = tools_.find(kGeneric);
    return e == tools_.end() ? nullptr : &e->second;
}

// Eating ends even when the name turns out to be unknown; the model then keeps the frames it had.
void HandTool::playAction(const std::wstring& name)
{
    stopEat();
    if (!model_)
        return;
    const ToolDef* t = entryShown();
    if (!t)
        return;
    const auto a = t->actions.find(name);
    if (a == t->actions.end())
        return;
    // Copied because loopAction() needs the frames of the running action later.
    current_ = a->second;
    model_->setCurrentFrame(current_.currentFrame);
    model_->setFrameLoop(current_.startFrame, current_.endFrame);
    model_->setLoopMode(false);
}

// Turns looping on for a short while: zeroing loopStart_ makes the next OnAnimate() start a new
// hold, so a loop lasts only as long as this is called again within kLoopHoldMs.
void HandTool::loopAction()
{
    loopStart_ = 0;
    if (!model_)
        return;
    if (eating_) {
        // Past the lift to the mouth: the loop chews.
        model_->setCurrentFrame(current_.currentFrame + 3);
        // An action with frames 5 to 20 loops over 8 to 20.
        model_->setFrameLoop(current_.startFrame + 3, current_.endFrame);
    }
    model_->setLoopMode(true);
}

void HandTool::followDaylight()
{
    irr::scene::ISceneNode* node = model_ ? model_->getNode() : nullptr;
    if (!node || !engine_)
        return;
    const int level = engine_->getSkyLight();
    // This runs on every animated frame, so the materials are touched only when the level changes.
    if (level == glowLevel_)
        return;
    glowLevel_ = level;
    // Level 0 gives a grey of 51 and level 100 gives 153.
    const irr::u32 grey = irr::u32(255.f * glowAt(level));
    for (irr::u32 i = 0; i < node->getMaterialCount(); ++i)
        node->getMaterial(i).EmissiveColor = irr::video::SColor(255, grey, grey, grey);
}

void HandTool::OnAnimate(irr::u32 timeMs)
{
    followDaylight();
    // Zero means that no hold is being timed yet, so the count starts from this frame's time.
    if (loopStart_ == 0)
        loopStart_ = timeMs;
    if (timeMs - loopStart_ >= kLoopHoldMs && model_)
        model_->setLoopMode(false); // the running pass is the last one
    ISceneNode::OnAnimate(timeMs);
}

// Starts the two seconds of eating; a call during them changes nothing, and without a timer eating
// does not begin. The eating action has to be played before this, since playAction() would end the
// state set here and loopAction() uses the frames it stored.
void HandTool::eatState()
{
    if (eating_)
        return;
    auto* factory = Plug::find(svc::TimerFactory);
    eatTimer_ = factory ? factory->createTimer() : nullptr;
    if (!eatTimer_)
        return;
    eatTimer_->setInterval(kEatTickMs);
    eatTimer_->setCallback([this] { eatTick(); }, "");
    eatTimer_->start();
    eating_ = true;
}

void HandTool::eatTick()
{
    ++eatTicks_;
    // Before frame 10 the action plays on unlooped; from then on each tick renews the hold that
    // OnAnimate() would otherwise let run out.
    if (model_ && eating_ && model_->getFrameNr() >= 10)
        loopAction();
    // The twentieth tick ends the meal and resets the count for the next one. The eat bar is left
    // alone here; only stopEat() hides it.
    if (eatTicks_ >= kEatTicks) {
        if (model_)
            model_->setLoopMode(false);
        if (eatTimer_)
            eatTimer_->stop();
        eating_ = false;
        eatTicks_ = 0;
    }
}

// Breaks eating off early. Outside eating it returns at once, so setItem() and playAction() can
// call it every time without hiding the eat bar or changing the model's loop.
void HandTool::stopEat()
{
    if (!eating_)
        return;
    if (auto* ui = Plug::find(svc::UI))
        ui->hideEatBar();
    eating_ = false;
    if (eatTimer_)
        eatTimer_->stop();
    eatTicks_ = 0;
    if (model_)
        model_->setLoopMode(false);
}
