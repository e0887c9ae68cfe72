// What creatures and other players' avatars reach outside themselves: the
// engine's figure and text factories, the sky light, the camera, sounds,
// delayed calls and dice. The managers fill it from the engine facade and the
// registry (engineFigureEnv); tests fill it with doubles. Main thread only.
#pragma once

#include "engine/posge.h"

#include <functional>
#include <string>

class I_BaseNode;
class I_Spirit;
class I_TextSec;
struct SItem;

struct FigureEnv {
    std::function<I_Spirit*()> createSpirit;                   // null when there is no engine
    std::function<I_TextSec*(const wchar_t*)> createText;      // a 3-D name plate
    std::function<I_BaseNode*()> rootNode;                     // parent of every figure
    std::function<int()> skyLight;                             // the sky light level now
    std::function<posge()> cameraPos;                          // the engine camera's position
    std::function<void(int)> playSound;                        // a numbered sound of the sound table
    std::function<void()> playHit;                             // the next of the hit sounds
    std::function<void(std::function<void()>, int)> delayCall; // once, after ms, on the main thread
    std::function<int()> idleRoll; // the idle-call dice, reseeded with the second: equal within a second
    std::function<int()> random;   // any other dice
    std::function<bool(int, SItem&)> itemDef; // the local player's item definitions
    std::function<bool()> mapReady;           // the map is loaded and shown
    std::wstring root;                        // the resource root, with a trailing "/"
};

// The env of the running program: the engine facade of the engine block, the
// shared "Sound" and "TimerFactory", the C random generator.
FigureEnv engineFigureEnv();

// A count of full models from "user_option.xml" in the writable folder; a
// value below 1 becomes `fallback`, which is written back and saved.
int readFullModelCount(const wchar_t* key, int fallback);
