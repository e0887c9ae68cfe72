// One creature in the scene: its full and reduced models (one of them shown),
// moves as the server sends them, named actions from the frame ranges of its
// model description, the death, hit and attack reactions, idle calls, light,
// and the head that follows the camera while it stands near. The creature
// manager makes, drives and deletes it. Main thread only.
#pragma once

#include "base/Pos.h"
#include "engine/posge.h"
#include "player/FigureEnv.h"
#include "player/I_PickTargets.h"
#include "player/ModelDesc.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class I_Spirit;

// A move as the creature takes it: world units, units per second, state.
struct SpriteMoveRequest {
    float start[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    int speed = 0;
    int state = 0;
};

class AnimalSprite final : public I_PickTarget {
public:
    explicit AnimalSprite(FigureEnv env);
    // Removes both models from the scene; the pick handle finds nothing after.
    ~AnimalSprite();
    AnimalSprite(const AnimalSprite&) = delete;
    AnimalSprite& operator=(const AnimalSprite&) = delete;

    // Run at the end of init; its answer is the alive flag.
    std::function<bool(AnimalSprite*)> OnInit = [](AnimalSprite*) { return false; };
    std::function<posge()> cameraPos;
    const ModelDesc* desc = nullptr;

    bool init(int id, int type, pos_t<int> pos);
    void load(const std::wstring& typeName);
    void setPos(pos_t<int> pos);
    pos_t<int> getPos();
    void move(SpriteMoveRequest& r);
    void playAction(const std::wstring& name);
    void update();
    bool playIdleSound();
    void setLight(int level);
    void setHighModel(bool full);
    void jointHeadRot();

    static std::wstring getTypeName(int type);
    static int forEachType(const std::function<void(int, const wchar_t*)>& fn);
    static std::wstring getActionName(SpriteMoveRequest& r);

    // I_PickTarget
    int pickId() override { return id_; }
    void playAction(const wchar_t* name) override { playAction(std::wstring(name ? name : L"")); }

    int id() const { return id_; }
    int type() const { return type_; }
    bool alive() const { return alive_; }
    void setAlive(bool alive) { alive_ = alive; }
    const std::wstring& action() const { return action_; }
    I_Spirit* current() const { return current_; }
    I_Spirit* fullModel() const { return full_; }
    I_Spirit* reducedModel() const { return reduced_; }
    long long pickHandle() const { return pickHandle_; }
    const float* headRotation() const { return headRot_; }

private:
    I_Spirit* makeModel(const std::wstring& mesh, const std::wstring& texture, const std::wstring& nodeName);
    void resetHead();
    template <class F>
    void both(F f);
    template <class F>
    std::function<void()> guarded(F f);

    FigureEnv env_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    I_Spirit* current_ = nullptr;
    I_Spirit* full_ = nullptr;
    I_Spirit* reduced_ = nullptr;
    std::wstring action_;
    std::map<std::wstring, std::function<bool()>> reactions_;
    std::set<std::wstring> loopingActions_;
    float headRot_[3] = {0, 0, 0};
    int type_ = 0;
    int id_ = 0;
    long long pickHandle_ = 0;
    bool headBusy_ = false;
    bool idle_ = false;
    bool alive_ = false;
};
