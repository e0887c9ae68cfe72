/*
 * Looks up the notice and sends it to the tip and the log when the engine block offers them;
 * standard error gets it in either case, so a failure before the block exists is still reported.
 */
#include "engine/font/FontNotice.h"

#include "core/EngineBlock.h"
#include "core/lang/StartUpText.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <cstdio>

namespace fontnotice {

const wchar_t* const kMissingFontKey = L"set.游戏暂不支持中文路径请重新安装";

void missingFont(const std::string& path)
{
    const std::wstring text = lang::startUpText(kMissingFontKey);
    EngineBlock* eb = Plug::context() ? Plug::context()->engineBlock : nullptr;
    if (eb && eb->showTip)
        eb->showTip(text.c_str());
    if (eb && eb->log)
        eb->log((text + L" (" + utf8ToWide(path) + L")").c_str());
    std::fprintf(stderr, "%s (%s)\n", wideToUtf8(text).c_str(), path.c_str());
}

} // namespace fontnotice
