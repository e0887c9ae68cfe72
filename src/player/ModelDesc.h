// The description file of an animated model ("media/obj/<name>/<name>.xml"):
// the model's offsets and its named frame ranges, keys "m.x_3ds", "m.y_3ds",
// "m.z_3ds" and "m.animat_<N>.name|start|end|fps".
#pragma once

#include <map>
#include <string>

struct AnimRange {
    int start = 0;
    int end = 0;
    int fps = 0;
};

struct ModelDesc {
    int offsetX = 0;
    int offsetUp = 0; // added to the server's height of a creature
    int offsetDepth = 0;
    std::map<std::wstring, AnimRange> anims;
};

// resource root + "media/obj/" + name + "/" + name + ".xml"
std::wstring modelDescPath(const std::wstring& root, const std::wstring& name);

// Reads the offsets (absent: 0) and the ranges N = 1 .. maxAnims up to the
// first empty name, into desc (a repeated name keeps the later range). A
// missing file leaves every key absent.
void loadModelDesc(const std::wstring& path, int maxAnims, ModelDesc& desc);
