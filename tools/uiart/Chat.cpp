/*
 * Draws the chat pictures one after another, each on its own canvas sized to the finished picture,
 * and saves them under the language folder. The language picks the folder and the drawn labels,
 * while file names stay the same in both. Buttons and tabs are drawn twice by a loop over 0 and 1,
 * which selects colours and file suffix.
 */
#include "uiart/Chat.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

namespace uiart {

namespace {

const Rgba kPanel = hex(0x2B3A4A, 0.94f);
const Rgba kPanelEdge = hex(0x4E6A86);
const Rgba kWell = hex(0x121A22, 0.80f);
const Rgba kOutline = hex(0x0E151C);
const Rgba kTab = hex(0x3A4D61);
const Rgba kTabChosen = hex(0xF2B233);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kDark = hex(0x1C2733);
const Rgba kPink = hex(0xE0607A);

// A heart of radius-like size s centred on (cx, cy).
void heart(Canvas& c, float cx, float cy, float s, Rgba colour)
{
    // Two circles form the lobes and a triangle the point, overlapping so no gap shows. With s =
    // 28 at (64, 60) the lobes have radius 15.4 at x 50 and 78, and the tip lies at y 90.8.
    c.circle(cx - s * 0.5f, cy - s * 0.2f, s * 0.55f, colour);
    c.circle(cx + s * 0.5f, cy - s * 0.2f, s * 0.55f, colour);
    c.polygon({{cx - s * 1.02f, cy - s * 0.05f}, {cx + s * 1.02f, cy - s * 0.05f}, {cx, cy + s * 1.1f}}, colour);
}

} // namespace

bool drawChat(const std::string& bin, Fonts& f, const std::string& folder, bool english)
{
    const std::string chat = "media/ui/" + folder + "/聊天/";
    // `&=` does not short-circuit, so one failed save is remembered but the later pictures are
    // still written.
    bool ok = true;

    Canvas window(776, 601);
    window.roundRect(0, 0, 776, 601, 24, kPanel);
    window.roundFrame(0, 0, 776, 601, 24, 5, kPanelEdge);
    window.text(f, english ? "Chat" : "聊天", 30, 700, 560, hex(0xFFFFFF, 0.35f), Align::Right, true);
    ok &= save(window, bin, chat + "背景.png");

    Canvas dialog(593, 460);
    dialog.roundRect(0, 0, 593, 460, 14, kWell);
    dialog.roundFrame(0, 0, 593, 460, 14, 3, kOutline);
    ok &= save(dialog, bin, chat + "对话框.png");

    // `file` names the picture in either language; just the label switches between `cn` and `en`.
    const struct {
        const char *file, *cn, *en;
    } tabs[] = {{"世界", "世界", "World"},  {"家族", "家族", "Family"}, {"队伍", "队伍", "Team"},
                {"当前", "当前", "Nearby"}, {"系统", "系统", "System"}, {"综合", "综合", "All"}};
    for (const auto& t : tabs)
        for (int chosen = 0; chosen < 2; ++chosen) {
            Canvas tab(108, 66);
            tab.roundRect(0, 0, 108, 66, 12, chosen ? kTabChosen : kTab);
            tab.roundFrame(0, 0, 108, 66, 12, 3, kOutline);
            // English words are longer, so they get size 20 instead of 26 to fit the 108-pixel
            // tab.
            tab.text(f, english ? t.en : t.cn, english ? 20 : 26, 54, 33, chosen ? kDark : kWhite, Align::Centre,
                     true);
            ok &= save(tab, bin, chat + t.file + (chosen ? "2.png" : "1.png"));
        }

    Canvas frame(404, 60);
    frame.roundRect(0, 0, 404, 60, 10, hex(0x9B7E6C));
    frame.roundFrame(0, 0, 404, 60, 10, 3, kOutline);
    ok &= save(frame, bin, chat + "聊天框.png");

    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas face(57, 59);
        face.circle(28.5f, 29.5f, 26, pressed ? hex(0xB9801A) : kTabChosen);
        face.ring(28.5f, 29.5f, 26, 3, kOutline);
        face.circle(20, 24, 4, kDark);
        face.circle(37, 24, 4, kDark);
        // The smile is two strokes meeting at (28.5, 43); y grows downwards, so the middle hangs
        // below the ends.
        face.line({18, 36}, {28.5f, 43}, 3.5f, kDark);
        face.line({28.5f, 43}, {39, 36}, 3.5f, kDark);
        ok &= save(face, bin, chat + (pressed ? "表情2.png" : "表情1.png"));
    }

    // The ticker's strip: a faint band the red lines scroll through.
    Canvas strip(640, 35);
    strip.roundRect(0, 0, 640, 35, 8, hex(0x000000, 0.35f));
    ok &= save(strip, bin, chat + "透明.png");

    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas like(128, 128);
        like.circle(64, 64, 60, pressed ? hex(0x3F7F28) : hex(0x5DAA3C));
        like.ring(64, 64, 60, 5, kOutline);
        heart(like, 64, 60, 28, pressed ? hex(0xF5C2CC) : kPink);
        // Unlike the tabs and the emoticon button, this goes to the 家族 folder and its unpressed
        // picture has no digit.
        ok &= save(like, bin,
                   "media/ui/" + folder + (pressed ? "/家族/家族点赞按钮2.png" : "/家族/家族点赞按钮.png"));
    }
    return ok;
}

} // namespace uiart
