// Another player's avatar: the human model in two levels of detail (texture
// by sex), a name plate above it, equipment on named joints and the item in
// the right hand, looping named actions, position records played as short
// glides, and lying down while the player's state is at zero. The player
// manager owns one per other player. Main thread only.
#pragma once

#include "engine/posge.h"
#include "net/NetRecords.h"
#include "player/FigureEnv.h"
#include "player/ModelDesc.h"

#include <map>
#include <string>

class I_Spirit;
class I_TextSec;

class PlayerModel {
public:
    explicit PlayerModel(FigureEnv env);
    // Removes both models and the name plate from the scene.
    ~PlayerModel();
    PlayerModel(const PlayerModel&) = delete;
    PlayerModel& operator=(const PlayerModel&) = delete;

    void load(const playerEnterInfo& e);
    void playAction(const std::wstring& name);
    void move(const playerPos& r);
    void equip(int slot, int item, int sex);
    void setNameTag(const std::wstring& name);
    void setPos(int x, int y, int z);
    void setVisible(bool visible);
    void hide();
    posge getPosition();
    void onObjStat(const ObjStat& s);
    void setLight(int level);
    // Full: the full model becomes current; the other one is hidden.
    void setHighModel(bool full);

    // The avatars' frame ranges, shared by all (a later load replaces a name).
    static void loadAnimations(const std::wstring& root, const std::wstring& name);
    static void loadEquipTables(const std::wstring& root);
    static const std::map<std::wstring, AnimRange>& avatarAnims();

    int sex = 0;
    std::wstring name;
    std::wstring familyName;

    bool loaded() const { return loaded_; }
    bool lying() const { return lying_; }
    int state() const { return state_; }
    const std::wstring& action() const { return action_; }
    I_Spirit* current() const { return current_; }
    I_Spirit* fullModel() const { return full_; }
    I_Spirit* reducedModel() const { return reduced_; }
    I_TextSec* nameTag() const { return nameTag_; }

private:
    I_Spirit* makeModel(const std::wstring& mesh, const wchar_t* texture, bool shown);
    void attach(const std::wstring& joint, const std::wstring& mesh, const std::wstring& texture,
                const float pos[3], const float rot[3]);

    FigureEnv env_;
    std::map<int, int> slotItems_;
    std::wstring action_;
    int state_ = 0;
    bool lying_ = false;
    bool loaded_ = false;
    I_TextSec* nameTag_ = nullptr;
    I_Spirit* current_ = nullptr;
    I_Spirit* full_ = nullptr;
    I_Spirit* reduced_ = nullptr;
};
