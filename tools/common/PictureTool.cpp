/*
 * Saves canvases under a resource folder and runs a tool from its argument check to its exit
 * status, which Out's failure count decides.
 */
#include "common/PictureTool.h"

#include <cstdio>
#include <sys/stat.h>

namespace uiart {

bool save(const Canvas& c, const std::string& bin, const std::string& rel)
{
    const std::string path = bin + "/" + rel;
    // Creates each parent in turn, outermost first. Results are ignored because an existing folder
    // also fails; a folder truly lacking shows up when the picture cannot be written.
    for (std::size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
    const bool jpeg = rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".jpg") == 0;
    return jpeg ? c.writeJpeg(path) : c.writePng(path);
}

void Out::save(const Canvas& c, const std::string& rel)
{
    // The qualifier is needed, since plain save would find this member.
    if (!uiart::save(c, bin, rel)) {
        std::fprintf(stderr, "%s: cannot write %s/%s\n", tool.c_str(), bin.c_str(), rel.c_str());
        ++failures;
    }
}

int runPictureTool(const char* tool, int argc, char** argv, const std::function<void(Out&, Fonts&)>& draw)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <Bin folder> <Latin font> <Chinese font>\n", tool);
        return 2;
    }
    Fonts fonts(argv[2], argv[3]);
    if (!fonts.ok()) {
        std::fprintf(stderr, "%s: cannot open the fonts %s and %s\n", tool, argv[2], argv[3]);
        return 1;
    }
    Out out{argv[1], tool};
    draw(out, fonts);
    return out.failures == 0 ? 0 : 1;
}

} // namespace uiart
