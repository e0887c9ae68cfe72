#include "uiart/Quests.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

namespace uiart {

namespace {

const Rgba kSlate = hex(0x2B3A4A);
const Rgba kSlateDark = hex(0x1C2733);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kAmber = hex(0xF2B233);
const Rgba kWhite = hex(0xFFFFFF);

} // namespace

void drawQuests(Out& out, Fonts& fonts, const std::string& folder, bool english)
{
    const std::string dir = "media/ui/" + folder + "/任务/";

    // The panel, 494 x 494: a slate card with an amber rule at the top and
    // darker wells behind the title, the description and the rewards.
    Canvas panel(494, 494);
    panel.roundRect(0, 0, 494, 494, 26, kSlate);
    panel.rect(40, 24, 454, 28, kAmber);
    panel.roundRect(40, 44, 454, 136, 14, kSlateDark);
    panel.roundRect(40, 150, 454, 300, 14, kSlateDark);
    panel.roundRect(40, 312, 454, 400, 14, kSlateDark);
    panel.roundFrame(0, 0, 494, 494, 26, 6, kSlateEdge);
    out.save(panel, dir + "任务.png");

    // The complete button, 107 x 54, raised; the pressed one darker and lower.
    for (bool pressed : {false, true}) {
        Canvas b(107, 54);
        const float dy = pressed ? 3.0f : 0.0f;
        b.roundRect(0, 4, 107, 54, 10, kOutline);
        b.roundRectGradient(0, dy, 107, 50 + dy, 10, pressed ? mix(kGreen, kOutline, 0.25f) : kGreen,
                            mix(kGreen, kOutline, pressed ? 0.45f : 0.25f));
        b.roundFrame(0, dy, 107, 50 + dy, 10, 2, kOutline);
        b.text(fonts, english ? "Complete" : "完成任务", english ? 18 : 20, 53.5f, 25 + dy, kWhite);
        out.save(b, dir + (pressed ? "完成任务2.png" : "完成任务.png"));
    }

    // The task line's button: clear, and a faint shade while pressed.
    out.save(Canvas(100, 40), dir + "透明1.png");
    out.save(Canvas(100, 40, hex(0xFFFFFF, 0.16f)), dir + "透明2.png");
}

} // namespace uiart
