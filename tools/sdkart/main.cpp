// sdkart: draws the publisher SDK's pictures into its resource folder,
// deterministically.
//   sdkart <Bin folder> <Latin font> <Chinese font>
// The floating toolbar's button: an orange disc with a white ring and a
// white four-point star, readable over any game scene. The password page of
// an account without a bound mobile: an amber disc with a white mobile
// phone (the page asks for one to be bound first).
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

Canvas bindPhoneIcon()
{
    Canvas c(80, 80);
    c.circle(40, 40, 39, hex(0xFFC850));
    c.ring(40, 40, 37, 2, hex(0xFFFFFF, 0.6f));
    c.roundRect(27, 13, 53, 67, 6, hex(0xFFFFFF)); // the phone
    c.rect(31, 20, 49, 55, hex(0xE39A2C));          // its screen
    c.circle(40, 61, 2.6f, hex(0xE39A2C));          // its button
    c.rect(36, 16, 44, 17.5f, hex(0xE39A2C));       // its speaker
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    return runPictureTool("sdkart", argc, argv,
                          [](Out& out, Fonts&) {
                              out.save(floatButton(), "DodevResource.bundle/dodev_image_hb_c.png");
                              out.save(bindPhoneIcon(), "DodevResource.bundle/dodev_image_bind_phone.png");
                          });
}
