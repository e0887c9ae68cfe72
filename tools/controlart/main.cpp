// controlart: draws the direction pad's buttons and the control-scheme
// dialog into both language folders of the resource tree, deterministically.
//   controlart <Bin folder> <Latin font> <Chinese font>
// Slate faces with white arrows; the chosen scheme is marked in amber.
#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <string>

using namespace uiart;

namespace {

const Rgba kSlate = hex(0x2B3A4A);
const Rgba kSlateDark = hex(0x1C2733);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kGreenDark = hex(0x3F7F28);
const Rgba kAmber = hex(0xF2B233);
const Rgba kWhite = hex(0xFFFFFF);

// One pad button, 128 x 128: a translucent rounded square with an arrow
// pointing `dir` (0 up, 1 down, 2 left, 3 right); pressed, it is lit.
Canvas padButton(int dir, bool pressed)
{
    Canvas c(128, 128);
    c.roundRect(6, 6, 122, 122, 22, pressed ? hex(0x5DAA3C, 0.85f) : hex(0x1C2733, 0.55f));
    c.roundFrame(6, 6, 122, 122, 22, 3, pressed ? hex(0xFFFFFF, 0.9f) : hex(0xFFFFFF, 0.5f));
    // The arrow: a triangle with its tip towards `dir`.
    Pt tip{64, 30}, l{36, 78}, r{92, 78};
    auto turn = [dir](Pt p) -> Pt {
        const float x = p.x - 64, y = p.y - 64;
        switch (dir) {
        case 1:
            return {64 - x, 64 - y};
        case 2:
            return {64 + y, 64 - x};
        case 3:
            return {64 - y, 64 + x};
        default:
            return p;
        }
    };
    c.polygon({turn(tip), turn(r), turn(l)}, pressed ? kWhite : hex(0xFFFFFF, 0.8f));
    return c;
}

void pad(Out& out, const std::string& folder)
{
    const char* names[4] = {"上", "下", "左", "右"};
    const std::string dir = "media/ui/" + folder + "/方向键/";
    for (int i = 0; i < 4; ++i) {
        out.save(padButton(i, false), dir + names[i] + ".png");
        out.save(padButton(i, true), dir + names[i] + "_点击.png");
    }
}

// The dialog's two pictures, 148 x 228: a phone held sideways showing the
// floating stick, or the four-button pad.
Canvas schemePicture(bool stick)
{
    Canvas c(148, 228);
    c.roundRect(4, 4, 144, 224, 14, kSlateDark);
    c.roundFrame(4, 4, 144, 224, 14, 3, kSlateEdge);
    c.roundRect(16, 40, 132, 188, 6, hex(0x6FA8D6));
    c.rect(16, 140, 132, 188, hex(0x5DAA3C));
    if (stick) {
        c.circle(50, 160, 20, hex(0xFFFFFF, 0.4f));
        c.line({50, 160}, {70, 150}, 16, hex(0xFFFFFF, 0.4f));
        c.circle(72, 149, 9, hex(0xFFFFFF, 0.85f));
    } else {
        const float s = 12, cx = 48, cy = 160;
        c.roundRect(cx - s / 2, cy - s * 1.5f, cx + s / 2, cy - s / 2, 2, kWhite);
        c.roundRect(cx - s / 2, cy + s / 2, cx + s / 2, cy + s * 1.5f, 2, kWhite);
        c.roundRect(cx - s * 1.5f, cy - s / 2, cx - s / 2, cy + s / 2, 2, kWhite);
        c.roundRect(cx + s / 2, cy - s / 2, cx + s * 1.5f, cy + s / 2, 2, kWhite);
    }
    return c;
}

// A 96 x 60 choice or confirm button with a label; lit adds an amber ring.
Canvas button(Fonts& f, const std::string& text, Rgba face, Rgba lip, bool lit, bool pressed)
{
    Canvas c(96, 60);
    const float y0 = pressed ? 4 : 2;
    c.roundRect(2, y0 + 4, 94, 58, 10, lip);
    c.roundRect(2, y0, 94, 54, 10, face);
    if (lit)
        c.roundFrame(1, 1, 95, 59, 11, 4, kAmber);
    c.text(f, text, text.size() > 8 ? 15 : 18, 48, y0 + 26, kWhite, Align::Centre, true);
    return c;
}

void dialog(Out& out, Fonts& f, const std::string& folder, bool english)
{
    const std::string dir = "media/ui/" + folder + "/phoneUI/设置/操作方式/";
    Canvas bg(599, 549);
    bg.roundRect(0, 0, 599, 549, 24, hex(0x2B3A4A, 0.96f));
    bg.roundFrame(0, 0, 599, 549, 24, 4, kSlateEdge);
    bg.text(f, english ? "Choose your controls" : "选择操作方式", 28, 299.5f, 40, kWhite, Align::Centre, true);
    out.save(bg, dir + "操作背景.png");
    out.save(schemePicture(true), dir + "操控拖拽图.png");
    out.save(schemePicture(false), dir + "实体按键图.png");
    const std::string drag = english ? "Drag" : "触控拖拽", keys = english ? "Buttons" : "实体按键";
    out.save(button(f, drag, kSlate, kSlateDark, false, false), dir + "触控拖拽1.png");
    out.save(button(f, drag, kSlate, kSlateDark, true, false), dir + "触控拖拽2.png");
    out.save(button(f, keys, kSlate, kSlateDark, false, false), dir + "实体按键1.png");
    out.save(button(f, keys, kSlate, kSlateDark, true, false), dir + "实体按键2.png");
    const std::string ok = english ? "OK" : "确定";
    out.save(button(f, ok, kGreen, kGreenDark, false, false), dir + "确定1.png");
    out.save(button(f, ok, kGreen, kGreenDark, false, true), dir + "确定2.png");
}

} // namespace

int main(int argc, char** argv)
{
    return runPictureTool("controlart", argc, argv, [](Out& out, Fonts& fonts) {
        for (const Language& l : kLanguages) {
            pad(out, l.folder);
            dialog(out, fonts, l.folder, l.english);
        }
    });
}
