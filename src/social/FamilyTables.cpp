/*
 * Turns the family screen's config files into plain row structs and computes the pixel rectangles
 * of its cards. A caller first gets a path from tablePath() and hands it to one of the read
 * functions. These share readRows(), which walks the file and applies the aid rule, while a small
 * lambda for each table copies that table's own fields. The functions keep no state between calls,
 * and the rectangle functions depend on their arguments alone.
 */
#include "social/FamilyTables.h"

#include "base/Platform.h"
#include "core/config/ConfigLoader.h"
#include "core/text/TextConv.h"

#include <boost/property_tree/ptree.hpp>

#include <sys/stat.h>

namespace family {

namespace {

// The path goes to stat() as UTF-8. A directory of that name does not count as a file.
bool fileExists(const std::wstring& path)
{
    struct stat st {};
    return ::stat(wideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The rows of a table, those with a negative aid left out.
template <class Row, class Fill>
std::vector<Row> readRows(const std::wstring& path, Fill fill)
{
    std::vector<Row> out;
    const boost::property_tree::wptree table = loadConfigFile(path.c_str());
    // The optional lookup turns a missing "root" into an empty result instead of an exception.
    const auto root = table.get_child_optional(L"root");
    if (!root)
        return out;
    for (const auto& row : *root) {
        // A missing or unreadable aid becomes 0, which is not negative, so such a row is kept.
        const int aid = row.second.get(L"aid", 0);
        if (aid < 0)
            continue;
        Row r;
        r.aid = aid;
        fill(row.second, r);
        out.push_back(std::move(r));
    }
    return out;
}

// Drops the fraction towards zero, so 201.6 becomes 201. The rectangles below are built from
// values cut this way, and rounding instead would shift edges by a pixel.
int truncated(float v) { return static_cast<int>(v); }

} // namespace

std::wstring tablePath(const std::wstring& file, int language)
{
    const std::wstring dir = utf8ToWide(platform::resourceRoot()) + L"config/";
    if (language == 1) {
        // The suffix goes before the last dot: "familyStore.jml" becomes "familyStore_en.jml". The
        // name must contain a dot, since substr() throws when given npos as its start.
        const std::size_t dot = file.rfind(L'.');
        const std::wstring en = file.substr(0, dot) + L"_en" + file.substr(dot);
        if (fileExists(dir + en))
            return dir + en;
    }
    return dir + file;
}

std::vector<DonateRow> readDonateTable(const std::wstring& path)
{
    return readRows<DonateRow>(path, [](const boost::property_tree::wptree& t, DonateRow& r) {
        r.name = t.get(L"name", std::wstring());
        r.reward = t.get(L"Reward", 0);
        r.consume = t.get(L"consume", 0);
        r.imagePath = t.get(L"imagePath", std::wstring());
    });
}

std::vector<ActivityRow> readActivityTable(const std::wstring& path, int language)
{
    return readRows<ActivityRow>(path, [language](const boost::property_tree::wptree& t, ActivityRow& r) {
        r.name = t.get(L"name", std::wstring());
        r.minGrade = t.get(L"minGrade", 0);
        r.describe = cutLines(t.get(L"describe", std::wstring()), language == 1 ? 32 : 16);
        r.imagePath = t.get(L"imagePath", std::wstring());
    });
}

std::vector<StoreRow> readStoreTable(const std::wstring& path)
{
    return readRows<StoreRow>(path, [](const boost::property_tree::wptree& t, StoreRow& r) {
        r.minLvText = t.get(L"minLvText", std::wstring());
        r.minLv = t.get(L"minLv", 0);
    });
}

std::wstring cutLines(const std::wstring& text, std::size_t width)
{
    std::wstring out;
    // With a width of 0 the loop below would never advance.
    if (width == 0)
        return out;
    // substr() may start exactly at the end and then gives an empty piece. With width 16, a text
    // of 32 characters is cut at 0, 16 and 32, and an empty text yields a single "\n".
    for (std::size_t k = 0; k <= text.size(); k += width)
        out += text.substr(k, width) + L"\n";
    return out;
}

Rect2D donateCardRect(int card, const Rect2D& design, float scale)
{
    // The step is cut to whole pixels before it is multiplied, so the cards stay evenly spaced: at
    // scale 0.5 it is 171, and card 2 moves by 342.
    const int shift = card * truncated(342 * scale);
    return Rect2D{truncated(design.x1 * scale) + shift, truncated(design.y1 * scale),
                  truncated(design.x2 * scale) + shift, truncated(design.y2 * scale)};
}

ActivityCard activityCard(int j, float t)
{
    auto tv = [t](int v) { return truncated(t * static_cast<float>(v)); };
    ActivityCard c;
    int w = tv(288);
    // An even width makes w / 2 exact for the centring below. With t = 0.7, 288 scales to 201 and
    // is lowered to 200.
    w -= w % 2;
    c.width = w;
    const int P = tv(256), B = tv(130), G = tv(53);
    // Neighbouring cards lie one card width plus one gap apart: at t = 1 the step is 53 + 288 =
    // 341, so card 1 starts at 23 + 341 = 364.
    const int x = tv(23) + (G + w) * j;
    const int cx = tv(23) + w / 2 + (G + w) * j;
    const int top = tv(97) - tv(67);
    c.card = {x, top, x + w, top + tv(409)};
    // The picture is measured from the card's own left edge, while the level and the button add
    // the card's offset through cx. At t = 1 it spans 144 - 128 = 16 to 272 across and 52 to 308
    // down.
    c.picture = {w / 2 - P / 2, tv(52), w / 2 + P / 2, P + tv(52)};
    const int levelTop = tv(68) - tv(67);
    c.level = {cx - tv(60), levelTop, cx + tv(60), levelTop + tv(50)};
    const int buttonTop = tv(506) - tv(67);
    c.button = {cx - B / 2, buttonTop, cx + B / 2, buttonTop + tv(73)};
    return c;
}

} // namespace family
