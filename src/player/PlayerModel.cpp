/*
 * Draws a remote player as two spirits, full and reduced, with a text plate above them; current_
 * points to the one on show. load() creates them and must come first, since the other operations
 * return early or skip what does not exist. Position, rotation and animation go to both spirits,
 * so setHighModel() can swap them without a visible jump. The models stand 80 below the announced
 * height and the plate 45 above it. Frame ranges sit in one table shared by all avatars, to be
 * filled by loadAnimations() before actions are played.
 */
#include "player/PlayerModel.h"

#include "base/SItem.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "engine/node/I_TextSec.h"
#include "engine/spirit/I_Spirit.h"
#include "player/EquipTables.h"

#include <cstdio>

namespace {

constexpr int LightingFlag = 8;
constexpr int DeathSound = 2;

std::map<std::wstring, AnimRange>& anims()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::map<std::wstring, AnimRange> table;
    return table;
}

// Handed to equip::load as its test for files; opening for reading shows that a file exists and
// can be read.
bool fileOpens(const std::wstring& path)
{
    FILE* f = std::fopen(wideToUtf8(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

const wchar_t* actionOf(int code)
{
    // Codes not listed, such as 3, give null, and move() then leaves the running action as it is.
    switch (code) {
    case 1:
        return L"站";
    case 2:
        return L"走";
    case 4:
    case 5:
        return L"挖";
    case 6:
        return L"躺";
    case 7:
        return L"坐";
    default:
        return nullptr;
    }
}

} // namespace

PlayerModel::PlayerModel(FigureEnv env) : env_(std::move(env)) {}

PlayerModel::~PlayerModel()
{
    // The spirits and the plate are raw pointers from the environment's factories and may be null
    // if a factory is not set or returned nothing.
    for (I_Spirit* model : {full_, reduced_})
        if (model)
            model->remove();
    if (nameTag_)
        nameTag_->remove();
}

void PlayerModel::loadAnimations(const std::wstring& root, const std::wstring& name)
{
    ModelDesc desc;
    loadModelDesc(modelDescPath(root, name), 7, desc);
    for (const auto& a : desc.anims)
        anims()[a.first] = a.second;
}

void PlayerModel::loadEquipTables(const std::wstring& root)
{
    // The lines reported as skipped go to the engine log, or are dropped when there is no engine
    // block or log.
    const std::vector<std::wstring> skipped = equip::load(root, fileOpens);
    PlugContext* ctx = Plug::context();
    EngineBlock* eb = ctx ? ctx->engineBlock : nullptr;
    if (eb && eb->log)
        for (const std::wstring& line : skipped)
            eb->log(line.c_str());
}

const std::map<std::wstring, AnimRange>& PlayerModel::avatarAnims() { return anims(); }

I_Spirit* PlayerModel::makeModel(const std::wstring& mesh, const wchar_t* texture, bool shown)
{
    I_Spirit* m = env_.createSpirit ? env_.createSpirit() : nullptr;
    if (!m)
        return nullptr;
    m->load(mesh.c_str());
    if (texture)
        m->setTextureLayer(0, texture);
    m->setMaterialFlag(LightingFlag, false);
    if (env_.rootNode)
        m->setParent(env_.rootNode());
    m->setScale(1, 1, 1);
    m->setVisible(shown);
    m->setBrightness(1.2f);
    return m;
}

void PlayerModel::load(const playerEnterInfo& e)
{
    const std::wstring folder = env_.root + L"media/obj/renwu/";
    std::wstring texture;
    // Up to 1 takes renwu.png and 2 takes renwu_nv.png; a higher value leaves the path empty, so
    // makeModel() gets null and sets no texture layer.
    if (e.sex <= 1)
        texture = folder + L"renwu.png";
    else if (e.sex == 2)
        texture = folder + L"renwu_nv.png";
    const wchar_t* tex = texture.empty() ? nullptr : texture.c_str();
    // Full shown and reduced hidden must agree with current_, set to the full model below.
    full_ = makeModel(folder + L"renwu.X", tex, true);
    reduced_ = makeModel(folder + L"renwu2.X", tex, false);

    wchar_t wide[40] = {0};
    char gbk[33] = {0};
    std::copy(e.name, e.name + 32, gbk); // the field need not end in a NUL
    gbkToWcs(gbk, wide, int(sizeof wide));
    name = wide;
    current_ = full_;
    // Both models carry the same name, for example "type:player,id:42", so the node names the
    // player whichever model is on show.
    const std::wstring nodeName = L"type:player,id:" + std::to_wstring(e.playerId);
    for (I_Spirit* m : {full_, reduced_})
        if (m)
            m->setNodeName(nodeName.c_str());

    nameTag_ = env_.createText ? env_.createText(name.c_str()) : nullptr;
    // The player stands where it is announced, its name over it from then on
    // (as after a move: hidden only far from the camera); the first position
    // record may be long in coming.
    for (I_Spirit* m : {full_, reduced_})
        if (m)
            m->setPosition(float(e.pos.x), float(e.pos.y - 80), float(e.pos.z));
    if (nameTag_) {
        const posge cam = env_.cameraPos ? env_.cameraPos() : posge(0, 0, 0);
        nameTag_->setTextColor(255, 255, 0, 0);
        nameTag_->setPosition(float(e.pos.x), float(e.pos.y + 45), float(e.pos.z));
        // Measured from the models' point, 80 below the announced one, as move() does, so that
        // both apply the same limit of 3000.
        nameTag_->setVisible(posge(float(e.pos.x), float(e.pos.y - 80), float(e.pos.z)).getDistanceFrom(cam) <=
                             3000);
    }
    lying_ = false;
    loaded_ = true;
}

void PlayerModel::setHighModel(bool full)
{
    I_Spirit* wanted = full ? full_ : reduced_;
    // Without this return the shown model would be hidden and shown again at each ranking.
    if (wanted == current_)
        return;
    if (current_)
        current_->setVisible(false);
    current_ = wanted;
    // The new model is shown whatever the old one's visibility was, so a hidden avatar must not be
    // passed here; PlayerMgr::updateLod skips those.
    if (current_)
        current_->setVisible(true);
}

void PlayerModel::move(const playerPos& r)
{
    if (lying_ || !loaded_ || !current_ || !current_->isVisible())
        return;
    const posge cam = env_.cameraPos ? env_.cameraPos() : posge(0, 0, 0);
    // Read once before the loop, so both models start from the same point and the hidden one keeps
    // in step.
    const posge cur = current_->getPosition();
    if (nameTag_) {
        nameTag_->setVisible(cur.getDistanceFrom(cam) <= 3000);
        nameTag_->setTextColor(255, 255, 0, 0);
    }
    const posge target(float(r.x), float(r.y - 80), float(r.z));
    for (I_Spirit* m : {full_, reduced_}) {
        if (!m)
            continue;
        // Up to 300 the step is played as a glide; beyond that the avatar jumps. From (0,0,0) a
        // target at (300,0,0) glides and one at (301,0,0) jumps. The jump first removes the
        // animators, as an earlier glide would otherwise go on moving the model.
        if (cur.getDistanceFrom(target) <= 300) {
            m->moveTo(cur, target, 200, false);
        } else {
            m->removeAnimators();
            m->setPosition(target.X, target.Y, target.Z);
        }
    }
    if (nameTag_)
        nameTag_->setPosition(float(r.x), float(r.y + 45), float(r.z));
    for (I_Spirit* m : {full_, reduced_})
        if (m)
            m->setRotation(0, float(r.heading) - 90.f, 0);
    if (const wchar_t* action = actionOf(r.action))
        playAction(action);
}

void PlayerModel::playAction(const std::wstring& actionName)
{
    // Position records repeat the same action; returning here lets its loop run on instead of
    // starting over with each record.
    if (!current_ || actionName == action_)
        return;
    const AnimRange range = anims()[actionName]; // an unknown name is added as 0..0
    action_ = actionName;
    for (I_Spirit* m : {full_, reduced_}) {
        if (!m)
            continue;
        m->setFrameLoop(range.start, range.end);
        m->setAnimationSpeed(range.fps);
        m->setLoopMode(true);
    }
}

void PlayerModel::attach(const std::wstring& joint, const std::wstring& mesh, const std::wstring& texture,
                         const float pos[3], const float rot[3])
{
    // The spirit takes joint names as narrow GBK text. current_ is not tested here: equip(), the
    // caller, has done so.
    char gbk[64] = {0};
    wcsToGbk(joint.c_str(), gbk, int(sizeof gbk));
    current_->attachToJoint(gbk, mesh.c_str(), texture.c_str(), pos[0], pos[1], pos[2], rot[0], rot[1], rot[2], 1,
                            1, 1);
}

void PlayerModel::equip(int slot, int item, int sexOfAvatar)
{
    if (!current_)
        return;
    static const float zero[3] = {0, 0, 0};
    // Slot -1 is the hand: item 0 there acts on the joint that held items are attached to, and on
    // no other.
    if (item == 0 && slot == -1) {
        attach(L"you_shou", L"", L"", zero, zero);
        return;
    }
    if (item == 0 && slot >= 0) {
        // An emptied slot gets two passes: first the joints of its take-off set, then its default
        // clothes. The order matters, as the first pass would strip clothes put on before it. Slot
        // 2 looks up TakeOffBase + 2, then DefaultBase + 2.
        slotItems_ = {{0, equip::TakeOffBase},
                      {1, equip::TakeOffBase + 1},
                      {2, equip::TakeOffBase + 2},
                      {3, equip::TakeOffBase + 3}};
        // Holds slotItems_ by reference, so the same lambda serves the second table below. Slots
        // above 3 are in neither table and look up 0; count() keeps them from being added.
        auto lookup = [&](int s) { return slotItems_.count(s) ? slotItems_[s] : 0; };
        if (const auto* off = equip::equipSet(lookup(slot)))
            for (const EquipInfo& piece : *off)
                attach(piece.bodypart, L"", L"", zero, zero);
        slotItems_ = {{0, equip::DefaultBase},
                      {1, equip::DefaultBase + 1},
                      {2, equip::DefaultBase + 2},
                      {3, equip::DefaultBase + 3}};
        if (const auto* on = equip::equipSet(lookup(slot))) {
            const std::wstring female = env_.root + L"media/obj/tools/装备/人装备/renwu_nv.png";
            // For sex 2 the female body texture replaces the piece's own, and just for these
            // default clothes.
            for (const EquipInfo& piece : *on)
                attach(piece.bodypart, piece.meshPath, sexOfAvatar == 2 ? female : piece.texturePath,
                       piece.equipPos, piece.equipRot);
        }
        return;
    }
    if (item == 0)
        return; // a slot below -1
    const auto* set = equip::equipSet(item);
    // A set is worn in slots from 0 up, with one attachment for each piece. The same item in slot
    // -1 goes on to the held-item lookup.
    if (set && slot >= 0) {
        for (const EquipInfo& piece : *set)
            attach(piece.bodypart, piece.meshPath, piece.texturePath, piece.equipPos, piece.equipRot);
        return;
    }
    if (slot != -1)
        return;
    // An item with its own placement is held with its own mesh; the cube below is for those
    // without one.
    if (const EquipInfo* held = equip::heldItem(item)) {
        attach(L"you_shou", held->meshPath, held->texturePath, held->equipPos, held->equipRot);
        return;
    }
    SItem def;
    const EquipInfo* cube = equip::heldItem(equip::CubeInHand);
    // Without a cube placement there is nothing sound to hold the cube with.
    if (item >= 1 && item <= 5000 && cube && env_.itemDef && env_.itemDef(item, def))
        attach(L"you_shou", env_.root + L"media/obj/tools/fangkuai/Cube.X", def.iconPath, cube->equipPos,
               cube->equipRot);
}

void PlayerModel::setNameTag(const std::wstring& playerName)
{
    if (!nameTag_)
        return;
    // With family "Wolf" and player "Ann" the plate reads "<Wolf>Ann"; with no family it reads
    // "Ann".
    const std::wstring text = familyName.empty() ? playerName : L"<" + familyName + L">" + playerName;
    nameTag_->setText(text.c_str());
}

void PlayerModel::setPos(int x, int y, int z)
{
    if (!current_ || !nameTag_)
        return;
    for (I_Spirit* m : {full_, reduced_})
        if (m)
            m->setPosition(float(x), float(y - 80), float(z));
    nameTag_->setPosition(float(x), float(y + 45), float(z));
}

void PlayerModel::setVisible(bool visible)
{
    // Does nothing unless both model and plate exist, whereas hide() hides whichever of them there
    // is.
    if (!current_ || !nameTag_)
        return;
    current_->setVisible(visible);
    nameTag_->setVisible(visible);
}

void PlayerModel::hide()
{
    if (current_)
        current_->setVisible(false);
    if (nameTag_)
        nameTag_->setVisible(false);
}

posge PlayerModel::getPosition() { return current_ ? current_->getPosition() : posge(0, 0, 0); }

void PlayerModel::onObjStat(const ObjStat& s)
{
    // Only a full state ends lying. With a full value of 20, 0 lays the avatar down, 5 leaves it
    // lying and 20 lets it move again; its action changes with the next position record.
    if (s.current == s.full)
        lying_ = false;
    state_ = s.current;
    // Testing lying_ plays the fall and its sound once, however many records at zero follow.
    if (s.current <= 0 && loaded_ && !lying_) {
        lying_ = true;
        playAction(L"躺");
        if (env_.mapReady && env_.mapReady() && env_.playSound)
            env_.playSound(DeathSound);
    }
}

void PlayerModel::setLight(int level)
{
    // From 90 up the brightness is 1.2, the value makeModel() sets. Below that it is linear: level
    // 0 gives 0.3 and level 45 gives 0.45 / 1.8 + 0.3 = 0.55.
    const float b = level >= 90 ? 1.2f : float(level) / 100.f / 1.8f + 0.3f;
    for (I_Spirit* m : {full_, reduced_}) {
        if (!m)
            continue;
        m->setMaterialFlag(LightingFlag, false);
        m->setBrightness(b);
    }
}
