/*
 * Strips control characters from a line and hands it to the engine block's log, or writes it to
 * standard error as UTF-8 when the context, the block or its log is absent.
 */
#include "net/NetLog.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <algorithm>
#include <cstdio>

std::wstring printableText(const std::wstring& text)
{
    std::wstring out = text;
    out.erase(
        std::remove_if(out.begin(), out.end(), [](wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }),
        out.end());
    return out;
}

void netLog(const std::wstring& text)
{
    const std::wstring line = printableText(text);
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log) {
        ctx->engineBlock->log(line.c_str());
        return;
    }
    std::fprintf(stderr, "[net] %s\n", wideToUtf8(line).c_str());
}
