#include "net/AccountFile.h"

#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "net/I_NetClient.h"

namespace accountfile {

std::string path(const char* name)
{
    PlugContext* ctx = Plug::context();
    if (!ctx || !ctx->writableDir[0])
        return std::string();
    return wideToUtf8(std::wstring(ctx->writableDir)) + name;
}

std::string account()
{
    auto* net = Plug::find(svc::NetClient);
    const std::string account = net ? wideToUtf8(net->loginAccount()) : std::string();
    if (account.empty() || account.find_first_of(" \t\r\n") != std::string::npos)
        return std::string();
    return account;
}

} // namespace accountfile
