#include "net/AccountFile.h"

#include "base/Platform.h"

#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "net/I_NetClient.h"

#include <sstream>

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

std::map<std::string, std::string> read(const std::string& path)
{
    std::map<std::string, std::string> lines;
    std::string bytes;
    if (path.empty() || !platform::readWholeFile(path, bytes))
        return lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string account, word, rest;
        if (!(words >> account))
            continue;
        while (words >> word)
            rest += (rest.empty() ? "" : " ") + word;
        if (!rest.empty())
            lines[account] = rest;
    }
    return lines;
}

void write(const std::string& path, const std::map<std::string, std::string>& lines)
{
    std::string text;
    for (const auto& [account, rest] : lines)
        text += account + " " + rest + "\n";
    platform::writeFileAtomically(path, text, 0600);
}

} // namespace accountfile
