#include "engine/node/EnginePath.h"

#include "core/text/TextConv.h"

namespace engine {

std::string toEnginePath(const wchar_t* path)
{
    if (!path)
        return {};
    // wcsToUtf8 keeps room for the terminator, so 251 bytes hold 250 of text.
    char buf[kEnginePathMaxBytes + 1];
    wcsToUtf8(path, buf, sizeof buf);
    return buf;
}

} // namespace engine
