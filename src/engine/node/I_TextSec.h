// A text at a point of the 3-D scene, always facing the screen, in the game
// font: name plates and sign texts. Made by the engine facade; ends with remove().
#pragma once

#include "engine/node/I_BaseNode.h"

class I_TextSec : public I_BaseNode {
public:
    virtual void setText(const wchar_t* text) = 0;
    virtual void setTextColor(int a, int r, int g, int b) = 0;

protected:
    ~I_TextSec() = default;
};
