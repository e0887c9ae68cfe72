/*
 * Converts player names between wide text and GBK bytes, supplies the tips for the name states and
 * unpacks the server's answer. The functions keep no state of their own: the player's record and
 * the language table are looked up through Plug when needed. keepName stores a name through
 * fillGbkField, and fromGbkField reads such a field back.
 */
#include "ui/options/NameRules.h"

#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/GbkCut.h"

#include <algorithm>
#include <cstring>

namespace namerules {

std::string gbkOf(const std::wstring& name) { return wideToGbk(name); }

std::wstring cutToGbkBytes(const std::wstring& name, std::size_t maxBytes)
{
    const std::string gbk = wideToGbk(name);
    return gbkToWide(gbk.substr(0, gbkCutLength(gbk.data(), gbk.size(), maxBytes)));
}

void fillGbkField(const std::wstring& name, char* field, std::size_t size)
{
    if (!field || size == 0)
        return;
    std::memset(field, 0, size);
    const std::string gbk = wideToGbk(name);
    // One byte is held back for the terminator: three two-byte characters in a 5-byte field give a
    // limit of 4, so two fit and a zero follows.
    const std::size_t n = gbkCutLength(gbk.data(), gbk.size(), size - 1);
    std::memcpy(field, gbk.data(), n);
}

std::wstring fromGbkField(const char* field, std::size_t size)
{
    if (!field)
        return std::wstring();
    // Without a zero byte the whole field is text.
    const std::size_t n = std::find(field, field + size, '\0') - field;
    return gbkToWide(std::string(field, n));
}

std::wstring localText(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key); t && *t)
            return t;
    // The cut is at the first dot: "set.名字过长" becomes "名字过长".
    std::wstring k = key;
    const auto dot = k.find(L'.');
    return dot == std::wstring::npos ? k : k.substr(dot + 1);
}

std::wstring stateTip(int state)
{
    switch (state) {
    case NoName:
        return localText(L"set.请输入你的名字");
    case NameTaken:
        return localText(L"set.这个名字已经有主了");
    case TooLong:
        return localText(L"set.名字过长");
    case Sending:
        return localText(L"set.正在上传");
    default:
        return std::wstring();
    }
}

bool readResult(const void* data, int length, std::int32_t& result)
{
    if (!data || length < static_cast<int>(sizeof result))
        return false;
    // Copied bytewise, so data need not be aligned.
    std::memcpy(&result, data, sizeof result);
    return true;
}

void keepName(const std::wstring& name)
{
    auto* dc = Plug::find(svc::DataCenter);
    if (!dc)
        return;
    LocPlayerInfo info = dc->getLocPlayerInfo();
    fillGbkField(name, info.name, sizeof info.name);
    dc->setLocPlayerInfo(&info);
}

} // namespace namerules
