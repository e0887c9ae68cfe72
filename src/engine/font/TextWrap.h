// Lines of text fitted to a width in the game font: Latin words break at
// spaces, Chinese text between any two characters (never before a closing
// mark such as "，" or "。"), and a word breaks inside only when it alone is
// wider than the line. Line breaks already in the text are kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
}

namespace textwrap {

// Whether `c` closes what comes before it ("，", "。", ")", ...): such a mark
// never starts a line.
bool closingMark(wchar_t c);

// Width in pixels of a text as it would be drawn.
using Measure = std::function<int(const std::wstring&)>;

// The lines of `text`, each no wider than `width` where it can be (a single
// character wider than the line stands alone). Spaces at a break are dropped.
// `brokeWord`, when given, tells whether a word had to break inside.
std::vector<std::wstring> wrapLines(const std::wstring& text, int width, const Measure& measure,
                                    bool* brokeWord = nullptr);

// The same lines joined by "\n".
std::wstring wrap(const std::wstring& text, int width, const Measure& measure);

// The game font's measure at `pixelSize` on the device; without a device or
// font, every character counts `pixelSize` wide.
Measure fontMeasure(irr::IrrlichtDevice* device, int pixelSize);

} // namespace textwrap
