#include "core/config/DataFiles.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace datafiles {

bool toUtf8Path(const wchar_t* path, std::size_t maxBytes, std::string& out)
{
    if (!path || !*path)
        return false;
    std::wstring wide(path);
    std::string utf8 = wideToUtf8(wide);
    // The conversion stops at an invalid character: a shorter round trip means
    // the path was cut.
    if (utf8ToWide(utf8).size() != wide.size() || utf8.size() > maxBytes)
        return false;
    out = std::move(utf8);
    return true;
}

bool readRegularFile(const std::string& path, std::string& bytes)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return false;
    bytes = ss.str();
    return true;
}

void report(const std::wstring& text)
{
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log)
        ctx->engineBlock->log(text.c_str());
    std::fprintf(stderr, "cubeclient: %s\n", wideToUtf8(text).c_str());
}

} // namespace datafiles
