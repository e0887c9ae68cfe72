// cubeclient: the program's entry point. Reads the command line, starts the
// usage recorder, runs start-up and then the main loop.
#include "platform/Analytics.h"
#include "platform/App.h"
#include "platform/Platform.h"
#include "platform/ServerAddress.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* kAnalyticsAppId = "5C0B3E1A9D2F47A68E1B7C4D2A9F0E35";
const char* kAnalyticsChannel = "213700000";

void printHelp()
{
    std::printf(
        "Usage: cubeclient [options]\n"
        "\n"
        "Options:\n"
        "  --resources DIR  read the resource tree from DIR (also CUBECLIENT_RESOURCES)\n"
        "  --data DIR       keep options and account data in DIR (also CUBECLIENT_DATA;\n"
        "                   default $XDG_DATA_HOME/cubeclient or ~/.local/share/cubeclient)\n"
        "  --center HOST:PORT        sign in at this central server instead of the one\n"
        "                            in config/center_server.jml\n"
        "  --announcement HOST:PORT  fetch the announcement from this web server\n"
        "  --help           show this text\n"
        "  --version        show the version\n");
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            printHelp();
            return 0;
        }
        if (!std::strcmp(a, "--version")) {
            std::printf("cubeclient %s\n", CUBECLIENT_VERSION);
            return 0;
        }
        if ((!std::strcmp(a, "--resources") || !std::strcmp(a, "--data")) && i + 1 < argc) {
            if (a[2] == 'r')
                platform::setResourceDirOverride(argv[++i]);
            else
                platform::setDataDirOverride(argv[++i]);
            continue;
        }
        if ((!std::strcmp(a, "--center") || !std::strcmp(a, "--announcement")) && i + 1 < argc) {
            const char* address = argv[++i];
            const bool ok = a[2] == 'c' ? platform::setCenterServerOverride(address)
                                        : platform::setAnnouncementServerOverride(address);
            if (!ok) {
                std::fprintf(stderr, "cubeclient: '%s' is not HOST:PORT\n", address);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "cubeclient: unknown option '%s' (try --help)\n", a);
        return 2;
    }

    platform::Analytics::start(kAnalyticsAppId, kAnalyticsChannel);
    platform::Analytics::setAccount(platform::getAdvertisingId());

    switch (platform::startUp()) {
    case platform::StartResult::Ok:
        break;
    case platform::StartResult::BadResourceDir:
        std::fprintf(stderr, "cubeclient: the resource folder '%s' cannot be used\n",
                     platform::getResourceDir().c_str());
        return 1;
    case platform::StartResult::BadDocumentsDir:
        std::fprintf(stderr, "cubeclient: the data folder '%s' cannot be used\n",
                     platform::getDocumentsDir().c_str());
        return 1;
    case platform::StartResult::NoGameMain:
        std::fprintf(stderr, "cubeclient: the game could not be created\n");
        return 1;
    case platform::StartResult::InitFailed:
        return 1; // the game has said why

    }

    platform::mainLoop();
    return platform::exitStatus();
}
