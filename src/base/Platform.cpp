#include "base/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string g_resourceOverride;
std::string g_dataOverride;
std::string g_resourceRoot;

bool isDir(const std::string& p)
{
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string stripTrailingSlash(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

void makeDirs(const std::string& path)
{
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    if (!path.empty() && path[0] == '/')
        cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty())
            continue;
        cur += part;
        ::mkdir(cur.c_str(), 0700);
        cur += "/";
    }
}

std::string exeDir()
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    std::string p(buf);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash);
}

const char* envOrNull(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

} // namespace

void setResourceDirOverride(const std::string& dir) { g_resourceOverride = dir; }
void setDataDirOverride(const std::string& dir) { g_dataOverride = dir; }

std::string getDocumentsDir()
{
    std::string dir;
    if (!g_dataOverride.empty())
        dir = g_dataOverride;
    else if (const char* env = envOrNull("CUBECLIENT_DATA"))
        dir = env;
    else if (const char* xdg = envOrNull("XDG_DATA_HOME"))
        dir = std::string(xdg) + "/cubeclient";
    else if (const char* home = envOrNull("HOME"))
        dir = std::string(home) + "/.local/share/cubeclient";
    else
        dir = "/tmp/cubeclient-" + std::to_string(::getuid());
    dir = stripTrailingSlash(dir);
    makeDirs(dir);
    return dir;
}

std::string getResourceDir()
{
    if (!g_resourceOverride.empty())
        return stripTrailingSlash(g_resourceOverride);
    if (const char* env = envOrNull("CUBECLIENT_RESOURCES"))
        return stripTrailingSlash(env);
    std::string exe = exeDir();
    if (!exe.empty()) {
        if (isDir(exe + "/Bin"))
            return exe + "/Bin";
        if (isDir(exe + "/../share/cubeclient/Bin"))
            return exe + "/../share/cubeclient/Bin";
    }
#ifdef CUBECLIENT_DEFAULT_RESOURCES
    return CUBECLIENT_DEFAULT_RESOURCES;
#else
    return "Bin";
#endif
}

std::string getAdvertisingId()
{
    static const std::regex uuidPattern(
        "^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::string path = getDocumentsDir() + "/advertising_id";
    std::string stored;
    if (readWholeFile(path, stored)) {
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
            stored.pop_back();
        if (std::regex_match(stored, uuidPattern))
            return stored;
    }
    std::random_device rd;
    unsigned char b[16];
    for (auto& x : b)
        x = static_cast<unsigned char>(rd() & 0xFF);
    b[6] = (b[6] & 0x0F) | 0x40; // version 4
    b[8] = (b[8] & 0x3F) | 0x80; // variant 1
    char text[37];
    std::snprintf(text, sizeof(text),
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
                  b[12], b[13], b[14], b[15]);
    writeFileAtomically(path, std::string(text) + "\n");
    return text;
}

int getPhysicalMemoryMB()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>((static_cast<unsigned long long>(pages) * pageSize) / 1048576ULL);
}

std::optional<double> getResidentMemoryMB()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return std::nullopt;
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return std::nullopt;
    return static_cast<double>(resident) * pageSize / 1024.0 / 1024.0;
}

const char* resourceRoot() { return g_resourceRoot.c_str(); }
void setResourceRoot(const std::string& root) { g_resourceRoot = root; }

bool writeFileAtomically(const std::string& path, const std::string& bytes)
{
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return !in.bad();
}

} // namespace platform
