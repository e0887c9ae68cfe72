/*
 * Keeps small text files of keyed lines in the plug context's writable directory and builds the
 * keys for them. The keys come from live state, the net client's login account and the start
 * screen's chosen server, looked up anew on each call. Reading splits on white space, so the key
 * builders refuse or escape it. Writing replaces the whole file, so changing one entry means
 * reading the map, altering it and writing all of it back.
 */
#include "net/AccountFile.h"

#include "base/Platform.h"

#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"

#include <sstream>

namespace accountfile {

namespace {

// A lone "@" is refused, in step with serverWord, which gives "" rather than "@" for an empty
// name.
bool isServerWord(const std::string& word) { return word.size() > 1 && word[0] == '@'; }

// The words of a line after its first `keyWords`, one space between them.
bool splitLine(const std::string& line, int keyWords, std::string& key, std::string& rest)
{
    std::istringstream words(line);
    std::string word;
    key.clear();
    rest.clear();
    for (int i = 0; i < keyWords; ++i) {
        if (!(words >> word))
            return false;
        key += (key.empty() ? "" : " ") + word;
    }
    // Extraction swallows runs of white space: with two key words, "bob  @S1 a   b" gives the key
    // "bob @S1" and the rest "a b".
    while (words >> word)
        rest += (rest.empty() ? "" : " ") + word;
    return !rest.empty();
}

std::map<std::string, std::string> readLines(const std::string& path, int keyWords)
{
    std::map<std::string, std::string> lines;
    std::string bytes;
    if (path.empty() || !platform::readWholeFile(path, bytes))
        return lines;
    std::istringstream in(bytes);
    std::string line, key, rest;
    while (std::getline(in, line)) {
        if (!splitLine(line, keyWords, key, rest))
            continue;
        // A two-word key holds exactly one space, so what follows it is the second word.
        if (keyWords == 2 && !isServerWord(key.substr(key.find(' ') + 1)))
            continue;
        // When a key occurs twice, the later line wins.
        lines[key] = rest;
    }
    return lines;
}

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
    const std::string account = net ? wideToUtf8(net->loginAccount()) : std::string();
    // White space inside the account would shift the word boundaries when the line is read back.
    if (account.empty() || account.find_first_of(" \t\r\n\v\f") != std::string::npos)
        return std::string();
    return account;
}

std::string serverWord(const std::wstring& name)
{
    if (name.empty())
        return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string word = "@";
    for (const char c : wideToUtf8(name)) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test below
        // and index kHex out of range. With the cast, "S 1" becomes "@S%201".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || byte == '%') {
            word += '%';
            word += kHex[byte >> 4];
            word += kHex[byte & 15];
        } else {
            word += c;
        }
    }
    return word;
}

std::string server()
{
    auto* start = Plug::find(svc::StartUI);
    return start ? serverWord(start->chosenServer()) : std::string();
}

std::string character()
{
    const std::string who = account(), where = server();
    return who.empty() || where.empty() ? std::string() : who + " " + where;
}

std::map<std::string, std::string> read(const std::string& path) { return readLines(path, 1); }

std::map<std::string, std::string> readCharacters(const std::string& path) { return readLines(path, 2); }

void write(const std::string& path, const std::map<std::string, std::string>& lines)
{
    std::string text;
    // An entry with an empty rest is written too, but readLines skips it next time.
    for (const auto& [key, rest] : lines)
        text += key + " " + rest + "\n";
    platform::writeFileAtomically(path, text, 0600);
}

} // namespace accountfile
