/*
 * Draws the fixed-size pictures of two screens and writes them as PNG files under one language's
 * phoneUI folder. drawSettings paints one Canvas per picture, directly or through labelButton and
 * figure, and hands it to a single Out, whose failure count becomes the result. Rectangles are
 * given as left, top, right and bottom in pixels from the top left corner. Later shapes cover
 * earlier ones, so the order of the drawing calls matters. The state of a button is part of its
 * file name, which the code spells out literally.
 */
#include "uiart/Settings.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

namespace uiart {

namespace {

const Rgba kPanel = hex(0xE9DCC6);
const Rgba kPanelEdge = hex(0x7A5A3C);
const Rgba kBrown = hex(0x9B7E6C);
const Rgba kBrownDark = hex(0x664433);
// Besides outlines and lips, this is the colour labelButton mixes into a face for its lower edge
// and its pressed state.
const Rgba kOutline = hex(0x0E151C);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kGreenDark = hex(0x3F7F28);
const Rgba kAmber = hex(0xF2B233);
const Rgba kAmberDark = hex(0xB9801A);
const Rgba kBlue = hex(0x3C8DDA);
const Rgba kPink = hex(0xE07AA8);
const Rgba kSkin = hex(0xF1C9A0);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kRed = hex(0xE05A47);

// A labelled button face: raised when normal, darker and lower when pressed.
Canvas labelButton(Fonts& f, int w, int h, const std::string& label, Rgba face, bool pressed, float px)
{
    Canvas c(w, h);
    // The face is 4 px shorter than the picture, so the dark shape under it shows as a lip. With h
    // = 60 a normal face covers 0 to 56 and leaves 4 px of lip; pressed, it covers 3 to 59 and
    // leaves 1. Frame and label add the same dy, so the parts move together.
    const float dy = pressed ? 3.0f : 0.0f;
    c.roundRect(0, 4, w, h, 10, kOutline);
    c.roundRectGradient(0, dy, w, h - 4 + dy, 10, pressed ? mix(face, kOutline, 0.25f) : face,
                        mix(face, kOutline, pressed ? 0.45f : 0.25f));
    c.roundFrame(0, dy, w, h - 4 + dy, 10, 2, kOutline);
    c.text(f, label, px, w / 2.0f, (h - 4) / 2.0f + dy, kWhite);
    return c;
}

// A simple blocky figure: head, body, arms and legs; `hair` marks the sex.
void figure(Canvas& c, Rgba shirt, Rgba hair, bool longHair, float lit)
{
    // The width follows the canvas, but the body's heights are fixed: the legs end at 214, so the
    // canvas must be taller than that, as the 228 used below is.
    const float w = c.width();
    // `lit` is both the share of white in the backdrop and a switch: above 0 it also gives the
    // thick amber rim, at 0 the thin brown one.
    c.roundRect(4, 4, w - 4, c.height() - 4, 14, mix(hex(0xD9C7AE), kWhite, lit));
    const float cx = w / 2;
    // Long hair goes on before the head and shirt, which cover its middle. What stays visible is a
    // strip at either side, as it reaches 34 from the centre and the head 28.
    if (longHair)
        c.rect(cx - 34, 40, cx + 34, 110, hair);
    c.rect(cx - 28, 30, cx + 28, 86, kSkin);
    c.rect(cx - 30, 24, cx + 30, 42, hair);
    c.rect(cx - 16, 54, cx - 8, 62, kOutline);
    c.rect(cx + 8, 54, cx + 16, 62, kOutline);
    c.rect(cx - 30, 90, cx + 30, 160, shirt);
    c.rect(cx - 46, 92, cx - 32, 150, shirt);
    c.rect(cx + 32, 92, cx + 46, 150, shirt);
    c.rect(cx - 28, 160, cx - 4, 214, hex(0x37474F));
    c.rect(cx + 4, 160, cx + 28, 214, hex(0x37474F));
    c.roundFrame(4, 4, w - 4, c.height() - 4, 14, lit > 0 ? 6 : 3, lit > 0 ? kAmber : kPanelEdge);
}

} // namespace

// There is no early return, so a file that fails does not keep the later ones from being drawn;
// the failures are judged once, at the end.
bool drawSettings(const std::string& bin, Fonts& f, const std::string& folder, bool english)
{
    Out out{bin, "uiart"};
    const std::string ui = "media/ui/" + folder + "/phoneUI/";

    // The options frame, 1108 x 614: a parchment panel with a title band.
    Canvas bg(1108, 614);
    bg.roundRect(0, 0, 1108, 614, 30, kPanel);
    bg.roundRect(0, 0, 1108, 70, 30, kBrown);
    // Squares off the title band's lower corners: with a radius of 30 they begin to curve at y =
    // 40, and this fills from there to 70. The upper corners stay round like the panel's.
    bg.rect(0, 40, 1108, 70, kBrown);
    bg.roundFrame(0, 0, 1108, 614, 30, 6, kPanelEdge);
    bg.text(f, english ? "Settings" : "设置", 36, 554, 36, kWhite, Align::Centre, true);
    // This is kPanelEdge's value written out again to give it half opacity, so a new edge colour
    // has to be changed here too.
    bg.rect(560, 95, 563, 480, hex(0x7A5A3C, 0.5f)); // between the sliders and the method choice
    out.save(bg, ui + "设置/换掉_设置背景.png");

    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas x(90, 88);
        x.circle(45, 44, 38, pressed ? hex(0xA83A2C) : kRed);
        x.ring(45, 44, 38, 4, kOutline);
        x.line({30, 29}, {60, 59}, 9, kWhite);
        x.line({60, 29}, {30, 59}, 9, kWhite);
        out.save(x, ui + (pressed ? "开关/点击.png" : "开关/未点击.png"));

        out.save(labelButton(f, 77, 46, english ? "Rename" : "改名", kGreen, pressed, english ? 16 : 20),
                 ui + (pressed ? "设置/改名2.png" : "设置/改名.png"));
        // The file name is kept apart from the label because they can differ: the button reading
        // 记录坐标 is saved as 记录坐标点.png.
        const struct {
            const char *cn, *en, *file;
            Rgba face;
        } big[] = {{"记录坐标", "Set point", "记录坐标点", kGreen},
                   {"返回坐标", "Go back", "返回坐标点", kBlue},
                   {"帮助", "Help", "帮助", kAmberDark}};
        for (const auto& b : big)
            out.save(labelButton(f, 130, 63, english ? b.en : b.cn, b.face, pressed, 24),
                     ui + "设置/按钮/" + b.file + (pressed ? "2.png" : ".png"));
    }

    Canvas nameBox(248, 56);
    nameBox.roundRect(0, 0, 248, 56, 10, kBrownDark);
    nameBox.roundFrame(0, 0, 248, 56, 10, 3, kOutline);
    out.save(nameBox, ui + "昵称修改框.png");

    Canvas slot(40, 30);
    slot.roundRect(2, 2, 38, 28, 5, kWhite);
    slot.roundFrame(2, 2, 38, 28, 5, 3, kBrownDark);
    out.save(slot, ui + "设置/操作选择槽.png");

    Canvas tick(40, 30);
    tick.line({9, 15}, {17, 23}, 6, kGreenDark);
    tick.line({17, 23}, {33, 5}, 6, kGreenDark);
    out.save(tick, ui + "设置/对号.png");

    // The help page: the keys of the game on a dark sheet.
    Canvas help(1280, 720);
    help.fill(hex(0x1C2733, 0.94f));
    help.roundFrame(20, 20, 1260, 700, 24, 5, kAmber);
    help.text(f, english ? "Help" : "帮助", 48, 640, 80, kAmber, Align::Centre, true);
    // Both lists must keep the same length and order, since the loop below picks from either with
    // one index.
    const char* cn[] = {
        "W A S D：行走", "空格：跳跃",  "鼠标：转动视角", "左键：挖方块，放方块",   "E：背包",
        "O：设置",       "F：隐藏界面", "Esc：退出",      "记录坐标：记下当前位置", "返回坐标：回到记下的位置",
        "点击任意处关闭"};
    const char* en[] = {"W A S D: walk",
                        "Space: jump",
                        "Mouse: look around",
                        "Left button: dig, place",
                        "E: bag",
                        "O: settings",
                        "F: hide the screen",
                        "Esc: leave",
                        "Set point: remember this place",
                        "Go back: return there",
                        "Tap anywhere to close"};
    // Rows are 46 px apart, from y = 170 to 170 + 10 * 46 = 630. Amber is tied to index 10, the
    // closing hint, so adding a line means changing the count and that index as well.
    for (int i = 0; i < 11; ++i)
        help.text(f, english ? en[i] : cn[i], 30, 200, 170 + i * 46.0f, i == 10 ? kAmber : kWhite, Align::Left);
    out.save(help, ui + "设置/帮助页面.png");

    // ---- registration, 599 x 549
    const std::string role = ui + "角色/";
    Canvas frame(599, 549);
    frame.roundRect(0, 0, 599, 549, 26, kPanel);
    frame.roundFrame(0, 0, 599, 549, 26, 6, kPanelEdge);
    frame.text(f, english ? "Choose your player" : "创建角色", 30, 300, 40, kBrownDark, Align::Centre, true);
    frame.roundRect(73, 436, 287, 496, 8, hex(0xFFFFFF, 0.8f)); // under the name field
    frame.roundFrame(73, 436, 287, 496, 8, 2, kPanelEdge);
    out.save(frame, role + "背景.png");
    for (int pressed = 0; pressed < 2; ++pressed) {
        const std::string n = pressed ? "2.png" : "1.png";
        out.save(labelButton(f, 96, 60, english ? "OK" : "确定", kGreen, pressed, 24), role + "确定" + n);
        out.save(labelButton(f, 96, 60, english ? "Random" : "随机", kAmberDark, pressed, english ? 18 : 24),
                 role + "随机" + n);
        // The sex boxes change hue as well as height: picture 1 is brown and raised, picture 2
        // blue, or pink for the other box, and lowered.
        out.save(labelButton(f, 96, 60, english ? "Male" : "男", pressed ? kBlue : kBrown, pressed, 26),
                 role + "男性" + n);
        out.save(labelButton(f, 96, 60, english ? "Female" : "女", pressed ? kPink : kBrown, pressed,
                             english ? 20 : 26),
                 role + "女性" + n);
    }
    // The numbering is the reverse of the buttons': the plain name is the lit portrait and the 2
    // marks the dim one.
    for (int lit = 0; lit < 2; ++lit) {
        Canvas man(148, 228);
        figure(man, kBlue, hex(0x3B2A1A), false, lit ? 0.6f : 0.0f);
        out.save(man, role + (lit ? "男.png" : "男2.png"));
        Canvas woman(148, 228);
        figure(woman, kPink, hex(0x5A3A20), true, lit ? 0.6f : 0.0f);
        out.save(woman, role + (lit ? "女.png" : "女2.png"));
    }
    return out.failures == 0;
}

} // namespace uiart
