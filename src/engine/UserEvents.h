// The ids of the engine's user events: numbered notifications posted with
// I_gEngine::postUserEvent(id, value) and delivered at once to every
// user-event handler (and, below EventReceiver::kUserEventIds, to the handlers
// of that id). docs/modules.md lists who posts and who handles each.
#pragma once

namespace userevent {

constexpr int SceneDrawn = 1;  // after the scene, before the GUI: screen overlays
constexpr int TimeElapsed = 2; // at most every 50 ms; value: the elapsed milliseconds
constexpr int SoundOff = 3;
constexpr int SoundOn = 4;
constexpr int Relayout = 5;        // lay out again from the screen size
constexpr int MoveKeyReleased = 6; // W, A, S, D, space or shift released
constexpr int MoveKeyPressed = 7;
constexpr int FrameDrawn = 9; // after each drawn game frame: map, network and timer pump
constexpr int MapFirstLoadDone = 10;
constexpr int InWater = 11;       // value: non-zero in water, 0 out of it
constexpr int TextInput = 888888; // never posted; the text input answers it

} // namespace userevent
