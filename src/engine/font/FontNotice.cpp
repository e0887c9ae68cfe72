#include "engine/font/FontNotice.h"

#include "core/text/TextConv.h"

#include <cstdio>

namespace fontnotice {

const wchar_t* const kMissingFontKey = L"set.游戏暂不支持中文路径请重新安装";

namespace {
Localize g_localize;
Show g_show;
} // namespace

void setHooks(Localize localize, Show show)
{
    g_localize = std::move(localize);
    g_show = std::move(show);
}

void missingFont(const std::string& path)
{
    std::wstring text = g_localize ? g_localize(kMissingFontKey) : std::wstring();
    if (text.empty())
        text = kMissingFontKey;
    if (g_show) {
        g_show(text);
        return;
    }
    std::fprintf(stderr, "%s (%s)\n", wideToUtf8(text).c_str(), path.c_str());
}

} // namespace fontnotice
