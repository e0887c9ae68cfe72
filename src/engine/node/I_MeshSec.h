// A static or animated mesh loaded from a file (the cube selection box, models
// placed by gameplay code), or a handle bound to an existing scene node.
#pragma once

#include "engine/node/I_BaseNode.h"

class I_Texture;

class I_MeshSec : public I_BaseNode {
public:
    // False when the file does not load (the path is logged); the handle is
    // then without a node.
    virtual bool load(const wchar_t* path) = 0;
    virtual bool setTexture(I_Texture* texture) = 0;
};
