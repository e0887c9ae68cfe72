/*
 * Breaks text into lines no wider than a limit, with the width of a string supplied by the caller
 * as a function. wrapLines cuts the text at its newlines, units splits each paragraph into pieces
 * to keep whole, and wrapParagraph packs them greedily, starting a new line when the next piece no
 * longer fits. Widths are taken of the whole joined line, not summed piece by piece. No state is
 * kept between calls.
 */
#include "engine/font/TextWrap.h"

#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"

#include <cwchar>

namespace textwrap {

// wcschr also finds the terminating zero, so a null character has to be ruled out first.
bool closingMark(wchar_t c) { return c != 0 && std::wcschr(L"，。、；：！？）》」』】〕…,.;:!?)]}%", c) != nullptr; }

namespace {

// Characters of scripts written without spaces: a line may break on either
// side of each.
bool breaksAnywhere(wchar_t c)
{
    // These ranges also hold closing marks such as "，" and "。", so callers test closing()
    // alongside this.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool closing(wchar_t c) { return closingMark(c); }

struct Unit {
    std::wstring text;
    bool spaceBefore = false;
};

// Splits a paragraph into what a line may not break inside: Latin words,
// single Chinese characters, each with the closing marks that follow it.
std::vector<Unit> units(const std::wstring& paragraph)
{
    std::vector<Unit> out;
    bool space = false;
    for (std::size_t i = 0; i < paragraph.size();) {
        const wchar_t c = paragraph[i];
        if (c == L' ' || c == L'\t' || c == L'\u3000') {
            space = true;
            ++i;
            continue;
        }
        Unit u;
        // Spaces that open the paragraph are dropped; a run between two units is remembered as one
        // flag and becomes one space.
        u.spaceBefore = space && !out.empty();
        space = false;
        if (breaksAnywhere(c) && !closing(c)) {
            u.text = c;
            ++i;
        } else {
            // The first character passes the test below, so the outer loop moves on by at least
            // one.
            while (i < paragraph.size()) {
                const wchar_t d = paragraph[i];
                if (d == L' ' || d == L'\t' || d == L'\u3000' || (breaksAnywhere(d) && !closing(d)))
                    break;
                u.text += d;
                ++i;
            }
        }
        // Closing marks stay with what they close.
        while (i < paragraph.size() && closing(paragraph[i]))
            u.text += paragraph[i++];
        if (!out.empty() && !u.spaceBefore && closing(u.text[0])) {
            out.back().text += u.text;
            continue;
        }
        out.push_back(std::move(u));
    }
    return out;
}

void wrapParagraph(const std::wstring& paragraph, int width, const Measure& measure, std::vector<std::wstring>& lines,
                   bool& brokeWord)
{
    std::wstring line;
    for (const Unit& u : units(paragraph)) {
        if (line.empty()) {
            line = u.text;
        } else {
            const std::wstring joined = line + (u.spaceBefore ? L" " : L"") + u.text;
            if (measure(joined) <= width) {
                line = joined;
                continue;
            }
            lines.push_back(line);
            line = u.text;
        }
        // A word wider than the whole line breaks where it must.
        while (line.size() > 1 && measure(line) > width) {
            brokeWord = true;
            // One character is taken even when it is too wide, so the loop ends. At 10 pixels a
            // character and a width of 35, "abcdefgh" gives "abc" and "def", and "gh" stays open
            // for the next unit.
            std::size_t fit = 1;
            while (fit + 1 < line.size() && measure(line.substr(0, fit + 1)) <= width)
                ++fit;
            lines.push_back(line.substr(0, fit));
            line.erase(0, fit);
        }
    }
    // An empty paragraph yields an empty line, so blank lines in the text survive.
    lines.push_back(line);
}

} // namespace

std::vector<std::wstring> wrapLines(const std::wstring& text, int width, const Measure& measure, bool* brokeWord)
{
    std::vector<std::wstring> lines;
    bool broke = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(L'\n', start);
        wrapParagraph(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start), width,
                      measure, lines, broke);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    if (brokeWord)
        *brokeWord = broke;
    return lines;
}

std::wstring wrap(const std::wstring& text, int width, const Measure& measure)
{
    std::wstring out;
    bool first = true;
    for (const std::wstring& line : wrapLines(text, width, measure)) {
        if (!first)
            out += L'\n';
        first = false;
        out += line;
    }
    return out;
}

Measure fontMeasure(irr::IrrlichtDevice* device, int pixelSize)
{
    CGUIFreetypeFont* font = device ? fontcache::getFont(device, pixelSize) : nullptr;
    if (!font)
        return [pixelSize](const std::wstring& t) { return int(t.size()) * pixelSize; };
    // The function keeps a bare pointer to the cached font, so use it only while that font is
    // cached.
    return [font](const std::wstring& t) { return int(font->getDimension(t.c_str()).Width); };
}

} // namespace textwrap
