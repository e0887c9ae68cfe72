#include "net/NetLog.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <cstdio>

void netLog(const std::wstring& text)
{
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log) {
        ctx->engineBlock->log(text.c_str());
        return;
    }
    std::fprintf(stderr, "[net] %s\n", wideToUtf8(text).c_str());
}
