// What the picture tools share around the canvas: writing pictures into the
// resource tree and the frame of a tool's main. Every tool is called as
//   <tool> <Bin folder> <Latin font> <Chinese font>
#pragma once

#include "common/Canvas.h"

#include <functional>
#include <string>

namespace uiart {

// Writes the canvas to <bin>/<rel>, making the folders on the way; a name
// ending in ".jpg" is written as JPEG, any other as PNG.
bool save(const Canvas& c, const std::string& bin, const std::string& rel);

// Pictures going into one resource tree; the ones that cannot be written are
// told on stderr and counted.
struct Out {
    std::string bin;
    std::string tool; // names the tool in its messages
    int failures = 0;

    void save(const Canvas& c, const std::string& rel);
};

// The interface pictures' language folders; pictures with words come once in each.
struct Language {
    const char* folder;
    bool english;
};
inline constexpr Language kLanguages[] = {{"chinese", false}, {"english", true}};

// Checks the arguments, opens the fonts and runs `draw` on the tree; the exit
// status: 0 when every picture was written, 1 when one was not or the fonts
// did not open, 2 for a wrong call.
int runPictureTool(const char* tool, int argc, char** argv, const std::function<void(Out&, Fonts&)>& draw);

} // namespace uiart
