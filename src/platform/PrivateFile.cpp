/*
 * Reads and writes files, and prepares folders, that are meant for their owner alone. Reading
 * judges the opened descriptor instead of the name, so the file that was checked is the one that
 * is read. The folder functions share one step that creates missing levels and ignores its errors;
 * each then checks the outcome as strictly as it needs.
 */
#include "platform/PrivateFile.h"

#include "base/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileRead readPrivateFile(const std::string& path, std::string& bytes, std::size_t maxBytes)
{
    bytes.clear();
    // O_NOFOLLOW concerns the last part of the path only; links among the folders before it are
    // followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file counts as absent. Callers may create a file after that answer, so a link
    // or a refused open must not give it.
    if (fd < 0)
        return errno == ENOENT ? FileRead::Absent : FileRead::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return FileRead::Unreadable;
    }
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Counted again here because the file can grow after fstat. The test for n < 0 comes
        // first, so the cast sees no negative number.
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            bytes.clear();
            return FileRead::Unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FileRead::Ok;
}

bool isPlainFileName(const std::string& s)
{
    // Refusing a leading dot also rules out "." and "..".
    if (s.empty() || s.size() > 128 || s[0] == '.')
        return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool writePrivateFile(const std::string& path, const std::string& bytes)
{
    return writeFileAtomically(path, bytes, 0600);
}

namespace {

void makeDirs(const std::string& dir)
{
    // Parents are made as the data folder's are; only the last one must be private.
    std::string cur = dir[0] == '/' ? "/" : "";
    std::size_t start = 0;
    // For "/a//b" this makes "/a" and then "/a/b"; empty parts are skipped. An existing folder
    // makes mkdir fail, which is expected, so the callers look at the final folder instead.
    while (start <= dir.size()) {
        const std::size_t slash = dir.find('/', start);
        const std::string part = dir.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            cur += part;
            ::mkdir(cur.c_str(), 0700);
            cur += "/";
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}

} // namespace

bool ensureDir(const std::string& dir)
{
    if (dir.empty())
        return false;
    makeDirs(dir);
    struct stat st {};
    // stat follows links, so a link to a folder is accepted here.
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ensurePrivateDir(const std::string& dir)
{
    if (dir.empty())
        return false;
    makeDirs(dir);
    struct stat st {};
    // lstat looks at the name itself, so a link fails the folder test even when it points to a
    // folder.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Mode 0750 has the bits 050 for others and is narrowed; 0700 is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string privateDirProblem(const std::string& dir)
{
    struct stat st {};
    // A link is never taken for the folder: the store would not use it.
    if (!dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "it is a symbolic link, not a folder of its own";
    std::string problem = dataDirProblem(dir); // made when missing; a folder files can be written in
    if (!problem.empty())
        return problem;
    // Looked up again, since the folder may have been created only by the call above.
    if (::lstat(dir.c_str(), &st) != 0)
        return std::string("it cannot be reached (") + std::strerror(errno) + ")";
    if (st.st_uid != ::getuid())
        return "it belongs to another user";
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return std::string("others may enter it and its rights cannot be narrowed (") + std::strerror(errno) + ")";
    return "";
}

} // namespace platform
