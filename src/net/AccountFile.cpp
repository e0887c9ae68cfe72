#include "net/AccountFile.h"

#include "base/Platform.h"

#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "net/I_NetClient.h"

#include <sstream>

namespace accountfile {

namespace {

// One word of a line: not empty, no white space.
std::string oneWord(const std::wstring& text)
{
    const std::string word = wideToUtf8(text);
    if (word.empty() || word.find_first_of(" \t\r\n\v\f") != std::string::npos)
        return std::string();
    return word;
}

// A game server's word: "s" and more. The older lines have a number here.
bool isServerWord(const std::string& word) { return word.size() > 1 && word[0] == 's'; }

} // namespace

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
    return net ? oneWord(net->loginAccount()) : std::string();
}

std::string server()
{
    auto* net = Plug::find(svc::NetClient);
    const std::string word = net ? oneWord(net->serverKey()) : std::string();
    return isServerWord(word) ? word : std::string();
}

std::string key()
{
    const std::string who = account(), where = server();
    return who.empty() || where.empty() ? std::string() : who + " " + where;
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
        std::string who, where, word, rest;
        if (!(words >> who >> where) || !isServerWord(where))
            continue;
        while (words >> word)
            rest += (rest.empty() ? "" : " ") + word;
        if (!rest.empty())
            lines[who + " " + where] = rest;
    }
    return lines;
}

void write(const std::string& path, const std::map<std::string, std::string>& lines)
{
    std::string text;
    for (const auto& [key, rest] : lines)
        text += key + " " + rest + "\n";
    platform::writeFileAtomically(path, text, 0600);
}

} // namespace accountfile
