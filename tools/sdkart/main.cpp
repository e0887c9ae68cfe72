// sdkart: draws the publisher SDK's pictures into its resource folder,
// deterministically.
//   sdkart <Bin folder> <Latin font> <Chinese font>
// The floating toolbar's button: an orange disc with a white ring and a
// white four-point star, readable over any game scene.
#include "common/Canvas.h"
#include "common/PictureTool.h"

using namespace uiart;

namespace {

Canvas floatButton()
{
    Canvas c(90, 90);
    c.circle(45, 45, 44, hex(0x1C2733, 0.35f)); // a soft edge against bright ground
    c.circle(45, 45, 42, hex(0xFF8000));
    c.ring(45, 45, 33, 3, hex(0xFFFFFF, 0.95f));
    c.polygon({{45, 22}, {51, 39}, {68, 45}, {51, 51}, {45, 68}, {39, 51}, {22, 45}, {39, 39}}, hex(0xFFFFFF));
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    return runPictureTool("sdkart", argc, argv,
                          [](Out& out, Fonts&) { out.save(floatButton(), "DodevResource.bundle/dodev_image_hb_c.png"); });
}
