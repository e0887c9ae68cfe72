/*
 * Turns wide paths into UTF-8, reads whole files, recognises dangling links, moves damaged files
 * aside and reports diagnostics. Failures come back as false or an empty string rather than as
 * messages. renameNoReplace also leaves its reason in errno, which moveAside reads to choose
 * between trying the next name and giving up.
 */
#include "core/config/DataFiles.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

// Moves `from` to `to` unless `to` exists; errno tells why on failure.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean the flag is not supported here; any other error, EEXIST included, goes
    // to the caller as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: look first (a race here only loses an old copy).
    if (::access(to.c_str(), F_OK) == 0) {
        // A successful access sets no error, so the code moveAside looks for is put in by hand.
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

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
    // stat follows links, so a link to a regular file is accepted. A file of exactly kMaxFileBytes
    // still passes.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Copying an empty file sets the fail bit on `ss`, not on `in`, so an empty file succeeds with
    // empty bytes.
    if (in.bad())
        return false;
    bytes = ss.str();
    return true;
}

bool danglingLink(const std::string& path, std::string& target)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    // Only ENOENT counts as dangling; a link loop or a denied folder fails with another code.
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    char buf[4096];
    // readlink writes no closing zero, so the text is built from the count. If it fails, the
    // result is still true, with an empty target.
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    target.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return true;
}

std::string moveAside(const std::string& path)
{
    // Tries ".bad", ".bad.2" and so on up to ".bad.1000". An error other than EEXIST would meet
    // the next name too, so it ends the search.
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (renameNoReplace(path, aside))
            return aside;
        if (errno != EEXIST)
            break;
    }
    return {};
}

void report(const std::wstring& text)
{
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log)
        ctx->engineBlock->log(text.c_str());
    std::fprintf(stderr, "cubeclient: %s\n", wideToUtf8(text).c_str());
}

} // namespace datafiles
