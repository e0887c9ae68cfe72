// cubeclient: the program's entry point. Reads the command line, starts the
// usage recorder, runs start-up and then the main loop.
#include "platform/Analytics.h"
#include "platform/App.h"
#include "platform/DeviceIds.h"
#include "platform/Heap.h"
#include "base/Platform.h"
#include "platform/ServerAddress.h"

#include <cstdio>
#include <string>

namespace {

const char* kAnalyticsAppId = "5C0B3E1A9D2F47A68E1B7C4D2A9F0E35";
const char* kAnalyticsChannel = "213700000";

void printHelp()
{
    std::printf("Usage: cubeclient [options]\n"
                "\n"
                "Options:\n"
                "  --resources DIR  read the resource tree from DIR (also --resources=DIR,\n"
                "                   or CUBECLIENT_RESOURCES)\n"
                "  --data DIR       keep options and account data in DIR (also --data=DIR,\n"
                "                   or CUBECLIENT_DATA; default $XDG_DATA_HOME/cubeclient\n"
                "                   or ~/.local/share/cubeclient)\n"
                "  --center HOST:PORT        sign in at this central server instead of the one\n"
                "                            in config/center_server.jml\n"
                "  --announcement HOST:PORT  fetch the announcement from this web server\n"
                "  --help           show this text\n"
                "  --version        show the version\n");
}

} // namespace

int main(int argc, char** argv)
{
    platform::tuneHeap(); // before the first large block is handed out
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        }
        if (a == "--version") {
            std::printf("cubeclient %s\n", CUBECLIENT_VERSION);
            return 0;
        }
        // "--data DIR" or "--data=DIR", and the same for --resources.
        bool matched = false;
        for (const char* name : {"--resources", "--data"}) {
            const std::string option = name;
            std::string value;
            bool given = false;
            if (a == option) {
                // The next word is the folder, unless it is another option.
                given = i + 1 < argc && argv[i + 1][0] != '-';
                if (given)
                    value = argv[++i];
            } else if (a.compare(0, option.size() + 1, option + "=") == 0) {
                given = true;
                value = a.substr(option.size() + 1);
            } else {
                continue;
            }
            if (!given || value.empty()) {
                std::fprintf(stderr, "cubeclient: option '%s' needs a folder: %s DIR or %s=DIR\n", name, name,
                             name);
                return 2;
            }
            if (option == "--resources")
                platform::setResourceDirOverride(value);
            else
                platform::setDataDirOverride(value);
            matched = true;
            break;
        }
        if (matched)
            continue;
        if ((a == "--center" || a == "--announcement") && i + 1 < argc) {
            const char* address = argv[++i];
            const bool ok = a == "--center" ? platform::setCenterServerOverride(address)
                                            : platform::setAnnouncementServerOverride(address);
            if (!ok) {
                std::fprintf(stderr, "cubeclient: '%s' is not HOST:PORT\n", address);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "cubeclient: unknown option '%s' (try --help)\n", a.c_str());
        return 2;
    }

    // Nothing is written anywhere (the install id included) before the
    // folders are known to be usable.
    std::string why;
    if (platform::prepareFolders(&why) != platform::StartResult::Ok) {
        std::fprintf(stderr, "cubeclient: %s\n", why.c_str());
        return 1;
    }

    platform::Analytics::start(kAnalyticsAppId, kAnalyticsChannel);
    platform::Analytics::setAccount(platform::getAdvertisingId());

    switch (platform::startUp(&why)) {
    case platform::StartResult::Ok:
        break;
    case platform::StartResult::BadResourceDir:
    case platform::StartResult::BadDocumentsDir:
    case platform::StartResult::DataDirInUse:
    case platform::StartResult::BadKeychainDir:
        std::fprintf(stderr, "cubeclient: %s\n", why.c_str());
        return 1;
    case platform::StartResult::NoGameMain:
        std::fprintf(stderr, "cubeclient: the game could not be created\n");
        return 1;
    case platform::StartResult::InitFailed:
        platform::shutDown(); // what was made before the failure
        return 1;             // the game has said why
    }

    platform::mainLoop();
    platform::shutDown();
    if (platform::restartRequested()) {
        // Every module has closed its links and files: a fresh run begins.
        platform::startAgain(argv);
        return 1;
    }
    return platform::exitStatus();
}
