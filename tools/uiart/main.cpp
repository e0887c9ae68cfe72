// uiart: draws the pictures of the start screen, the server list, the notice
// board and the panel widgets into the resource tree, deterministically.
//   uiart <Bin folder> <Latin font> <Chinese font>
// One palette throughout: slate panels, green for "go", amber for "chosen",
// white labels; the scenery is made of flat cubes like the world itself.
#include "uiart/Body.h"
#include "common/Canvas.h"
#include "common/PictureTool.h"
#include "uiart/Chat.h"
#include "uiart/Chest.h"
#include "uiart/Contacts.h"
#include "uiart/Family.h"
#include "uiart/Home.h"
#include "uiart/FamilyPages.h"
#include "uiart/DesktopInventory.h"
#include "uiart/Equipment.h"
#include "uiart/Hud.h"
#include "uiart/SideBar.h"
#include "uiart/Settings.h"
#include "uiart/Inventory.h"
#include "uiart/Quests.h"
#include "uiart/Events.h"
#include "uiart/Stations.h"
#include "uiart/Store.h"

#include <cmath>
#include <string>

using namespace uiart;

namespace {

// The palette.
const Rgba kSlate = hex(0x2B3A4A);
const Rgba kSlateDark = hex(0x1C2733);
const Rgba kSlateDeep = hex(0x121A22);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kGreenDark = hex(0x3F7F28);
const Rgba kGreenLight = hex(0x8FD16A);
const Rgba kAmber = hex(0xF2B233);
const Rgba kAmberDark = hex(0xB9801A);
const Rgba kDirt = hex(0x8B5A2B);
const Rgba kDirtDark = hex(0x6E4520);
const Rgba kStone = hex(0x7C8086);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kRed = hex(0xE05A47);

// A cheap deterministic noise in 0 .. 1.
float hash(int a, int b)
{
    unsigned h = static_cast<unsigned>(a) * 374761393u + static_cast<unsigned>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// An isometric grass cube seen from above the corner: top centre (cx, cy).
void isoCube(Canvas& c, float cx, float cy, float s, Rgba top, Rgba left, Rgba right, bool grass)
{
    const float k = 0.866f * s;
    const Pt t{cx, cy - s}, r{cx + k, cy - s / 2}, m{cx, cy}, l{cx - k, cy - s / 2};
    const Pt lb{cx - k, cy + s / 2}, b{cx, cy + s}, rb{cx + k, cy + s / 2};
    c.polygon({l, m, b, lb}, left);
    c.polygon({m, r, rb, b}, right);
    if (grass) {
        const float g = s * 0.28f;
        c.polygon({l, m, {m.x, m.y + g}, {l.x, l.y + g}}, mix(kGreen, hex(0x000000), 0.12f));
        c.polygon({m, r, {r.x, r.y + g}, {m.x, m.y + g}}, mix(kGreen, hex(0x000000), 0.28f));
    }
    c.polygon({t, r, m, l}, top);
    // Crisp edges between the faces.
    const Rgba edge = hex(0x000000, 0.25f);
    c.line(l, m, 2, edge);
    c.line(m, r, 2, edge);
    c.line(m, b, 2, edge);
}

// A rounded button face with a darker lip under it; pressed, it sits lower.
void buttonFace(Canvas& c, float w, float h, Rgba face, Rgba lip, bool pressed, float radius)
{
    const float lipH = pressed ? 0 : std::max(2.0f, h * 0.09f);
    c.roundRect(1, 1 + (pressed ? lipH + 2 : 0), w - 1, h - 1, radius, lip);
    c.roundRectGradient(1, pressed ? 3 : 1, w - 1, h - 1 - lipH, radius, mix(face, kWhite, 0.12f), face);
    c.roundFrame(1, 1, w - 1, h - 1, radius, 1.5f, hex(0x000000, 0.35f));
}

void label(Canvas& c, Fonts& f, const std::string& text, float px, float cx, float cy, Rgba colour, bool bold)
{
    c.text(f, text, px, cx + 1, cy + 2, hex(0x000000, 0.35f), Align::Centre, bold);
    c.text(f, text, px, cx, cy, colour, Align::Centre, bold);
}

// ---- start screen -------------------------------------------------------

void splash(Out& out, Fonts& f)
{
    Canvas c(1280, 720);
    c.verticalGradient(0, 720, hex(0x22313F), hex(0x0F161D));
    // A floor of faint tiles gives the dark some depth.
    for (int i = 0; i < 9; ++i)
        c.ring(640, 330, 180.0f + i * 70.0f, 1.5f, hex(0xFFFFFF, 0.035f));
    isoCube(c, 640, 300, 130, kGreen, kDirt, kDirtDark, true);
    isoCube(c, 470, 400, 54, kGreen, kDirt, kDirtDark, true);
    isoCube(c, 810, 400, 54, kStone, mix(kStone, hex(0x000000), 0.15f), mix(kStone, hex(0x000000), 0.35f), false);
    c.text(f, "cubeclient", 64, 640, 520, kWhite, Align::Centre, true);
    c.rect(560, 566, 720, 570, kAmber);
    out.save(c, "media/启动画面.jpg");
}

// The welcome picture: a blocky landscape under a clear sky. The server list
// covers its middle and the loading bar its bottom, so the detail is at the sides.
void welcome(Out& out, const std::string& folder)
{
    Canvas c(1280, 720);
    c.verticalGradient(0, 560, hex(0x5DB7EA), hex(0xCDEBFA));
    // A square sun with a soft square halo.
    c.roundRect(1030, 70, 1170, 210, 10, hex(0xFFF3B0, 0.35f));
    c.roundRect(1050, 90, 1150, 190, 6, hex(0xFFE27A));
    // Blocky clouds.
    const float clouds[][3] = {{120, 90, 1.0f}, {420, 150, 0.8f}, {820, 70, 0.9f}, {1150, 260, 0.7f}};
    for (const auto& cl : clouds) {
        const float x = cl[0], y = cl[1], s = cl[2];
        c.rect(x, y, x + 200 * s, y + 40 * s, hex(0xFFFFFF, 0.92f));
        c.rect(x + 40 * s, y - 30 * s, x + 140 * s, y, hex(0xFFFFFF, 0.92f));
    }
    // Far hills: a hazy stepped line.
    const int cell = 40;
    for (int col = 0; col < 1280 / cell; ++col) {
        const float h = 5 + 2.5f * std::sin(col * 0.35f) + 1.5f * std::sin(col * 0.9f + 1.0f);
        const float top = 560 - std::floor(h) * cell * 0.5f;
        c.rect(col * cell, top, (col + 1) * cell, 720, hex(0x8DC07A));
    }
    // Near ground: columns of cubes with grass on top, dirt and stone below.
    for (int col = 0; col < 1280 / cell; ++col) {
        const int blocks = 3 + static_cast<int>(std::floor(1.6f + 1.4f * std::sin(col * 0.28f + 2.0f)));
        const float top = 720 - blocks * cell;
        for (int b = 0; b < blocks; ++b) {
            const float y = top + b * cell;
            const float x = col * cell;
            const Rgba base = b == 0 ? kDirt : (b >= blocks - 1 ? kStone : kDirt);
            c.rect(x, y, x + cell, y + cell, base);
            // A few darker specks per block, the same every build.
            for (int k = 0; k < 4; ++k) {
                const float sx = x + 4 + std::floor(hash(col * 7 + k, b) * 28);
                const float sy = y + 6 + std::floor(hash(b * 5 + k, col) * 26);
                c.rect(sx, sy, sx + 6, sy + 6, mix(base, hex(0x000000), 0.18f));
            }
            if (b == 0) {
                c.rect(x, y, x + cell, y + 10, kGreen);
                for (int t = 0; t < 4; ++t)
                    if (hash(col, t) > 0.4f)
                        c.rect(x + t * 10, y + 10, x + t * 10 + 6, y + 16, kGreen);
            }
            c.rect(x, y + cell - 2, x + cell, y + cell, hex(0x000000, 0.18f));
            c.rect(x + cell - 2, y, x + cell, y + cell, hex(0x000000, 0.12f));
        }
        // Trees on a few columns.
        if (col == 3 || col == 8 || col == 24 || col == 29) {
            c.rect(col * cell + 12, top - 3 * cell, col * cell + 28, top, hex(0x6B4423));
            for (int ly = 0; ly < 2; ++ly)
                for (int lx = -1; lx <= 1; ++lx) {
                    const float x = col * cell + lx * cell, y = top - 5 * cell + ly * cell;
                    c.rect(x, y, x + cell, y + cell, hex(0x3F8F2F));
                    c.rect(x + 8, y + 8, x + 18, y + 18, hex(0x58A844));
                }
            c.rect(col * cell, top - 6 * cell, col * cell + cell, top - 5 * cell, hex(0x3F8F2F));
        }
    }
    out.save(c, "media/ui/" + folder + "/welcome.jpg");
}

void memoryWarning(Out& out)
{
    Canvas c(800, 400);
    c.roundRect(0, 0, 800, 400, 24, hex(0x3A1F22, 0.96f));
    c.roundFrame(0, 0, 800, 400, 24, 5, kRed);
    // A warning sign left of the program's text.
    c.polygon({{140, 110}, {225, 270}, {55, 270}}, kAmber);
    c.line({140, 160}, {140, 220}, 14, hex(0x3A1F22));
    c.circle(140, 247, 8, hex(0x3A1F22));
    out.save(c, "media/ui/内存不足警告.png");
}

void progressBar(Out& out)
{
    // 886 x 24 on the design screen; the mask is 6 in at the sides and 3 at
    // top and bottom; the fill is 12 high and slides in from the left.
    Canvas bg(886, 24);
    bg.roundRect(0, 0, 886, 24, 12, hex(0x16202A, 0.92f));
    bg.roundFrame(0, 0, 886, 24, 12, 2, kSlateEdge);
    out.save(bg, "media/ProgressBar/background.png");

    Canvas mask(874, 18);
    mask.roundRect(0, 0, 874, 18, 9, kOutline);
    out.save(mask, "media/ProgressBar/mask.png");

    Canvas fill(874, 12);
    fill.roundRect(0, 0, 874, 12, 6, kGreen);
    fill.roundRect(4, 2, 870, 5, 1.5f, kGreenLight);
    out.save(fill, "media/ProgressBar/Guandao.png");
}

// ---- server list --------------------------------------------------------

void serverList(Out& out, Fonts& f, const std::string& folder, bool english)
{
    const std::string dir = "media/ui/" + folder + "/服务器/";

    // The window: 561 x 679, a title band of 55 above the rows, the OK
    // button at (227, 620) .. (332, 670), the settings button at the top right.
    Canvas bg(561, 679);
    bg.roundRect(0, 0, 561, 679, 22, kSlate);
    bg.roundRect(0, 0, 561, 55, 22, kGreenDark);
    bg.rect(0, 30, 561, 55, kGreenDark);
    bg.rect(0, 52, 561, 55, hex(0x000000, 0.3f));
    bg.roundFrame(0, 0, 561, 679, 22, 4, kOutline);
    bg.roundFrame(4, 4, 557, 675, 19, 1.5f, hex(0xFFFFFF, 0.08f));
    label(bg, f, english ? "Choose a server" : "选择服务器", 26, 280, 28, kWhite, true);
    out.save(bg, dir + "背景.png");

    Canvas inner(499, 558);
    inner.roundRect(0, 0, 499, 558, 10, kSlateDark);
    inner.roundFrame(0, 0, 499, 558, 10, 2, kOutline);
    out.save(inner, dir + "内景.png");

    // Rows: 479 x 54, text from x 50; a small cube marks each server.
    for (int selected = 0; selected < 2; ++selected) {
        Canvas row(479, 54);
        row.roundRect(0, 0, 479, 54, 9, selected ? hex(0x3E5873) : hex(0x34485C));
        row.roundFrame(0, 0, 479, 54, 9, selected ? 3.0f : 2.0f, selected ? kAmber : kSlateEdge);
        isoCube(row, 27, 27, 12, selected ? kAmber : kGreen, selected ? kAmberDark : kDirt, kDirtDark, false);
        out.save(row, dir + (selected ? "字框2.png" : "字框.png"));
    }

    // OK: 105 x 50; "1" is the normal picture, "2" the pressed one.
    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas ok(105, 50);
        buttonFace(ok, 105, 50, pressed ? kGreenDark : kGreen, hex(0x2C5A1C), pressed != 0, 12);
        label(ok, f, english ? "OK" : "确定", 24, 52, pressed ? 27.0f : 23.0f, kWhite, true);
        out.save(ok, dir + (pressed ? "确定2.png" : "确定1.png"));
    }

    // The scroll bar: track 22 wide, thumb, and arrow buttons 22 x 22 ("2"
    // normal, "1" pressed).
    Canvas track(22, 558);
    track.roundRect(3, 0, 19, 558, 8, kSlateDeep);
    track.roundFrame(3, 0, 19, 558, 8, 1.5f, kSlateEdge);
    out.save(track, dir + "ScrollBar/长条.png");

    Canvas thumb(22, 110);
    thumb.roundRect(2, 1, 20, 109, 8, hex(0x8AA3BA));
    thumb.roundFrame(2, 1, 20, 109, 8, 1.5f, kOutline);
    for (int i = -1; i <= 1; ++i)
        thumb.rect(6, 54 + i * 6, 16, 56 + i * 6, hex(0x2B3A4A, 0.7f));
    out.save(thumb, dir + "ScrollBar/拉动按钮.png");

    for (int up = 0; up < 2; ++up)
        for (int pressed = 0; pressed < 2; ++pressed) {
            Canvas b(22, 22);
            b.roundRect(0, 0, 22, 22, 5, pressed ? kAmber : hex(0x3F5468));
            b.roundFrame(0, 0, 22, 22, 5, 1.5f, kOutline);
            const Rgba arrow = pressed ? kSlateDark : kWhite;
            if (up)
                b.polygon({{11, 6}, {17, 15}, {5, 15}}, arrow);
            else
                b.polygon({{5, 7}, {17, 7}, {11, 16}}, arrow);
            out.save(b, dir + "ScrollBar/" + (up ? "按钮上" : "按钮下") + (pressed ? "1.png" : "2.png"));
        }
}

// A gear on a round plate: "1" normal, "2" pressed.
void settingsButton(Out& out)
{
    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas c(64, 64);
        c.circle(32, 32, 30, pressed ? kAmberDark : kSlate);
        c.ring(32, 32, 30, 3, kOutline);
        const Rgba gear = pressed ? hex(0xFFF1CC) : hex(0xDCE4EC);
        for (int t = 0; t < 8; ++t) {
            const float a = t * 3.14159265f / 4;
            const float ca = std::cos(a), sa = std::sin(a);
            auto at = [&](float along, float across) {
                return Pt{32 + ca * along - sa * across, 32 + sa * along + ca * across};
            };
            c.polygon({at(12, -4.5f), at(22, -3.5f), at(22, 3.5f), at(12, 4.5f)}, gear);
        }
        c.circle(32, 32, 15, gear);
        c.circle(32, 32, 6, pressed ? kAmberDark : kSlate);
        out.save(c, pressed ? "media/setting2.png" : "media/setting1.png");
    }
}

// ---- notice board -------------------------------------------------------

void noticeBoard(Out& out)
{
    // 1057 x 674 on the design screen, the text panel at (80, 62) .. (977, 564),
    // the close button 150 x 70 centred near the bottom.
    Canvas bg(1057, 674);
    bg.roundRect(0, 0, 1057, 674, 28, hex(0x2B3A4A, 0.97f));
    bg.roundRect(0, 0, 1057, 50, 28, kGreenDark);
    bg.rect(0, 26, 1057, 50, kGreenDark);
    bg.roundFrame(0, 0, 1057, 674, 28, 5, kOutline);
    // A loudspeaker in the title band.
    bg.rect(498, 17, 510, 33, kWhite);
    bg.polygon({{509, 17}, {532, 7}, {532, 43}, {509, 33}}, kWhite);
    bg.arc(534, 25, 12, 3, 0.9f, kWhite);
    bg.arc(534, 25, 20, 3, 0.9f, hex(0xFFFFFF, 0.75f));
    out.save(bg, "media/Billboard/background.png");

    Canvas mask(897, 502);
    mask.roundRect(0, 0, 897, 502, 12, kSlateDark);
    mask.roundFrame(0, 0, 897, 502, 12, 2, kOutline);
    out.save(mask, "media/Billboard/mask.png");

    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas b(150, 70);
        buttonFace(b, 150, 70, pressed ? kGreenDark : kGreen, hex(0x2C5A1C), pressed != 0, 16);
        const float dy = pressed ? 4.0f : 0.0f;
        b.line({52, 34 + dy}, {68, 48 + dy}, 9, kWhite);
        b.line({68, 48 + dy}, {98, 20 + dy}, 9, kWhite);
        out.save(b, pressed ? "media/Billboard/点击.png" : "media/Billboard/未点击.png");
    }
}

// ---- slider -------------------------------------------------------------

void slider(Out& out, const std::string& folder)
{
    // 320 x 40 on the design screen, knob 41 wide. The fill is stretched from
    // the left end to the knob, so it stays the same all along its width.
    const std::string dir = "media/ui/" + folder + "/phoneUI/设置/";
    Canvas track(320, 40);
    track.roundRect(2, 13, 318, 27, 7, kSlateDeep);
    track.roundFrame(2, 13, 318, 27, 7, 2, kSlateEdge);
    out.save(track, dir + "换掉_加载条底图.png");

    Canvas fill(320, 40);
    fill.rect(0, 15, 320, 25, kGreen);
    fill.rect(0, 16, 320, 18, kGreenLight);
    out.save(fill, dir + "换掉_加载条.png");

    Canvas knob(41, 40);
    knob.circle(20.5f, 20, 17, kAmber);
    knob.ring(20.5f, 20, 17, 2.5f, hex(0x5A3D0A));
    knob.circle(15, 14, 5, hex(0xFFFFFF, 0.55f));
    out.save(knob, dir + "小按钮.png");
}

} // namespace

int main(int argc, char** argv)
{
    return runPictureTool("uiart", argc, argv, [](Out& out, Fonts& fonts) {
        splash(out, fonts);
        memoryWarning(out);
        progressBar(out);
        settingsButton(out);
        noticeBoard(out);
        for (const Language& l : kLanguages) {
            const std::string folder = l.folder;
            const bool english = l.english;
            welcome(out, folder);
            serverList(out, fonts, folder, english);
            slider(out, folder);
            if (!drawHud(out.bin, folder))
                ++out.failures;
            if (!drawStatusPanel(out.bin, folder, english, fonts))
                ++out.failures;
            if (!drawSideBar(out.bin, fonts, folder, english))
                ++out.failures;
            if (!drawChat(out.bin, fonts, folder, english))
                ++out.failures;
            if (!drawSettings(out.bin, fonts, folder, english))
                ++out.failures;
            if (!drawInventory(out.bin, folder, fonts, english))
                ++out.failures;
            if (!drawStations(out.bin, folder))
                ++out.failures;
            if (!drawEquipment(out.bin, folder))
                ++out.failures;
            if (!drawDesktopEquipment(out.bin, folder))
                ++out.failures;
            if (!drawChest(out.bin, folder, fonts, english))
                ++out.failures;
            if (!drawFamily(out.bin, folder, fonts, english))
                ++out.failures;
            if (!drawContacts(out.bin, folder, fonts, english))
                ++out.failures;
            if (!drawHome(out.bin, folder, fonts, english))
                ++out.failures;
            if (!drawFamilyPages(out.bin, folder, fonts, english))
                ++out.failures;
            if (!drawStore(out.bin, fonts, folder, english))
                ++out.failures;
            drawQuests(out, fonts, folder, english);
            drawEvents(out, fonts, folder, english);
        }
        drawEventIcons(out, fonts);
        if (!drawDeathScreens(out.bin, fonts))
            ++out.failures;
        if (!drawHudShared(out.bin))
            ++out.failures;
        if (!drawDesktopBags(out.bin))
            ++out.failures;
    });
}
