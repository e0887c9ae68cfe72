#include "ui/options/NameRules.h"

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
    const std::size_t n = gbkCutLength(gbk.data(), gbk.size(), size - 1);
    std::memcpy(field, gbk.data(), n);
}

std::wstring fromGbkField(const char* field, std::size_t size)
{
    if (!field)
        return std::wstring();
    const std::size_t n = std::find(field, field + size, '\0') - field;
    return gbkToWide(std::string(field, n));
}

} // namespace namerules
