/*
 * Turns a failed conversion into an empty string, so callers test for empty before opening
 * anything.
 */
#include "engine/node/EnginePath.h"

#include "core/config/DataFiles.h"

namespace engine {

std::string toEnginePath(const wchar_t* path)
{
    std::string out;
    if (!datafiles::toUtf8Path(path, datafiles::kEnginePathBytes, out))
        return {};
    return out;
}

} // namespace engine
