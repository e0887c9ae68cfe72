// The camera controller module "CameraEx" (interface in contracts/I_CameraEx.h). The
// movement modes, jumps, the per-tick correction and the special cubes are in
// CameraEx.cpp; the text commands in CameraCommands.cpp; the moves that put the
// player somewhere (placement, goto, leap, and the waits for their ground), one
// state with its transitions, in CameraMoves.cpp.
#pragma once

#include "contracts/I_CameraEx.h"

#include <cstdint>
#include <functional>
#include <memory>

class I_Camera;
class I_gEngine;
class I_MapLayer;
class I_UI;
class I_StartUI;
class I_NetClient;
class I_DataCenter;
class I_TimerFactory;
class I_KeyState;
class I_StepSound;
class I_Timer;
struct EngineBlock;

class CameraEx : public I_CameraEx {
public:
    CameraEx();
    ~CameraEx() override;

    void start() override;
    void setMoveMode(int mode) override;
    int getMoveMode() override { return moveMode_; }
    void jump() override;
    void flyDown() override;
    void flyUp() override;
    int toggleFly() override;
    void LeapNewMap(pos_t<int> target) override;
    void onLeapMapDone() override;

    void placeAt(pos_t<int> pos) override;

    // The most frames a move (goto, the end of a leap) waits for the map
    // around its target before it goes on without it.
    static constexpr int kMaxWaitPasses = 20000;

    // Where the player's moves stand (CameraMoves.cpp says what each event
    // does in each state):
    //   Walking   the body walks and falls; the tick corrects it.
    //   Held      the ground under the player is not shown: held in the air
    //             at its place, body off, until it is.
    //   MovingTo  goto waits for the area of its cube, flying, body off; the
    //             drop into its column ends it.
    //   Leaping   a server leap: the old map is cleared, the new one loads
    //             around the target; the player hangs there flying.
    //   Arriving  the leap's load is done (or the server placed the player
    //             while goto waited with the leap's end behind it): the end
    //             waits, flying, for the area where the player is to land.
    enum class Move { Walking, Held, MovingTo, Leaping, Arriving };
    Move move() const { return moves_.state; }

    // Whether a move is waiting for the map around its target.
    bool arriving() const { return moves_.state == Move::MovingTo || moves_.state == Move::Arriving; }
    // Whether the player is held in the air because its ground is not shown.
    bool holding() const { return moves_.state == Move::Held; }

    // The user events the controller handles: 10 shows the camera, 2 ticks,
    // 9 (a frame drawn) moves a waiting move on.
    bool eventUser(int id, int value);
    // Keeps the body out of solid cubes by 3 units a tick; true when it moved.
    bool pushOutOfCubes();
    // Registers the text commands; the developer ones only when allowed.
    void RegisterKeyCommand(bool developer);

private:
    struct Vec {
        float x = 0, y = 0, z = 0;
        bool operator==(const Vec& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct MapBox {
        int minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    };
    // The state of the moves and what it carries. The frames of the game loop
    // move a waiting move on, so no handler ever waits inside another, and a
    // later move takes the place of one still waiting.
    struct Moves {
        Move state = Move::Walking;
        // MovingTo, Arriving: the point (world units) whose area must be
        // ready; the move lands in its column.
        pos_t<int> area;
        // MovingTo: a leap's end waits behind the goto and ends with it.
        bool leapDue = false;
        // Leaping: the old map is still being cleared (a second leap is ignored).
        bool clearing = false;
        // Leaping: the server placed the player during the leap; the place is
        // where the leap ends.
        bool placed = false;
        // MovingTo, Arriving: the looks at the area since it was set (by
        // the move, or by a placement that moved the area).
        int passes = 0;
        // Any state: the body was taken off by a command (no-clip, the
        // movement test); no hold puts it back, goto does.
        bool noClip = false;
        // Any state: the map layer's completion of goto's own load is still to
        // come, and is not a leap's end.
        bool gotoLoadOwed = false;
        // The wait is shown on the screen (the loading words and the watch on
        // the server's silence).
        bool told = false;
    };

    void startCamera();
    void tick();
    bool specialCubes(pos_t<int> ground, int groundType, pos_t<int> feet);
    void registerKeyCombos();
    void riseForKey();
    void hopOutOfWater(I_Camera* cam, int x, int y, int z);
    void swimUpStep();
    void moveTestStep();

    void cmdNoClip();
    void cmdMoveTest();
    void cmdGoto(const wchar_t* text);
    // goto's move to a cube: flying over it until its area is there, then
    // down onto the highest cube of its column.
    void gotoCube(pos_t<int> cube);
    // A command takes the body off (no-clip, the movement test); a hold ends.
    void takeBodyOff();
    void cmdCopyMap(int message, bool leaving);
    // One look at the waiting move's area; ends the move once it is ready
    // or the wait has run out.
    void arrivalPass();
    void arrive();
    // goto's end without its drop: the mode and the body as they were.
    void endGoto();
    // The leap's end: the mode back, the drop into `column` (world units)
    // unless goto has dropped the player already, the game shown again.
    void finishLeap(bool dropped, pos_t<int> column);
    // The tick's part of the moves: with the ground under the eye missing the
    // player is held at the last good place; false while held.
    bool tickMoves(bool groundMissing);
    // The body comes off while the ground under the player is not shown (no
    // gravity, no fall building up), and back on when it is.
    void hold();
    void releaseHold();
    // The state becomes `next`; back to walking, a wait shown goes.
    void enter(Move next);
    // A move of the server's (or goto) waits for its ground: the player is told.
    void tellWait();
    // The state becomes `next` (MovingTo or Arriving), a move that waits for
    // the area around `area` (world units) and lands in its column; the
    // player is told.
    void awaitArea(Move next, pos_t<int> area);
    void leapCleared();
    // A fresh body at rest at the eye, over the collision data of the ground
    // around it as it is now.
    void newBody(I_Camera* cam);
    // Highest occupied cube layer of the column, from 159 down to 3; -1 when none.
    int groundLayer(int cx, int cz);

    I_Camera* camera();
    Vec eye();
    void setEye(const Vec& p);
    int cubeType(int x, int y, int z);
    bool solid(int x, int y, int z);
    bool standing();
    bool dead();
    MapBox mapBox();
    void tip(const wchar_t* text, int ms);
    // A callback that does nothing once this controller is gone.
    std::function<void()> guarded(void (CameraEx::*fn)());

    EngineBlock* block_ = nullptr;
    I_gEngine* engine_ = nullptr;
    I_Camera* camera_ = nullptr;
    I_MapLayer* map_ = nullptr;
    I_UI* ui_ = nullptr;
    I_StartUI* startUI_ = nullptr;
    I_NetClient* net_ = nullptr;
    I_DataCenter* data_ = nullptr;
    I_TimerFactory* timers_ = nullptr;
    I_KeyState* keys_ = nullptr;
    I_StepSound* steps_ = nullptr;

    bool started_ = false;
    int moveMode_ = MoveWalk;
    int restoreMode_ = MoveWalk;
    Vec savedPos_;
    bool triggerArmed_ = true;
    int riseHeight_ = 300;
    int riseTarget_ = -1;
    std::shared_ptr<I_Timer> riseTimer_;
    bool rising_ = false;

    pos_t<int> leapTarget_;
    std::shared_ptr<I_Timer> contactTimer_; // cube kind 105
    bool contactReported_ = false;

    bool moveTesting_ = false;
    int moveTestLeg_ = 0;
    int moveTestSteps_ = 0;
    std::shared_ptr<I_Timer> moveTestTimer_;

    Moves moves_;
    // Expires with the controller: callbacks and waits check it first.
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

// Parses goto's "x|y|z" (cube coordinates; spaces anywhere are ignored).
// False unless all three are decimal integers whose world position fits.
bool parseGotoText(const wchar_t* text, int& x, int& y, int& z);
