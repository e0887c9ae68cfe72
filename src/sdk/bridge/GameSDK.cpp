#include "sdk/bridge/GameSDK.h"

#include "core/config/I_SaveOption.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/CenSvrRecords.h"
#include "net/I_CenSvrClient.h"
#include "net/NetLog.h"
#include "base/Platform.h"
#include "platform/DeviceIds.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

PLUG_REGISTER_MODULE(GameSDK, I_GameSDK)

namespace {

// UTF-8 -> wide -> GBK, as the record's texts travel; false when it does not fit.
bool putText(char* field, std::size_t size, const std::string& utf8)
{
    const std::string gbk = wideToGbk(utf8ToWide(utf8));
    if (gbk.size() >= size)
        return false;
    std::memcpy(field, gbk.data(), gbk.size());
    return true;
}

} // namespace

void GameSDK::initSDK() { platformPayCb_ = payCb; }

std::string GameSDK::localIp()
{
    std::string ip = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return ip;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) ||
            (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {0};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            ip = text;
            break;
        }
    }
    ::freeifaddrs(list);
    return ip;
}

std::string GameSDK::developmentSession()
{
    auto options = Plug::createPrivate(mod::SaveOption);
    if (!options)
        return std::string();
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"config/option.xml";
    options->load(path.c_str());
    return wideToUtf8(options->getString(L"set.dev_sdk_session"));
}

bool GameSDK::buildRecord(_login3sdkRequest& record, const std::string& ip, const std::string& advertisingId,
                          const std::string& session)
{
    std::memset(&record, 0, sizeof record);
    if (session.size() >= sizeof record.session)
        return false;
    std::memcpy(record.session, session.data(), session.size());
    std::memcpy(record.gameCode, kGameCode, std::strlen(kGameCode));
    return putText(record.deviceId, sizeof record.deviceId, advertisingId + "_ios") &&
           putText(record.ip, sizeof record.ip, ip);
}

void GameSDK::login()
{
    const std::string session = developmentSession();
    if (session.empty()) {
        netLog(L"sign-in: no development session set (\"set.dev_sdk_session\" in config/option.xml)");
        return;
    }
    // The account service would now wait for the player to sign in again; the
    // same text would only be refused again, so it is not resent.
    if (session == sentSession_) {
        netLog(L"sign-in: the development session was refused");
        return;
    }
    _login3sdkRequest record;
    if (!buildRecord(record, localIp(), platform::getAdvertisingId(), session)) {
        netLog(L"sign-in: the development session is too long for the sign-in record");
        return;
    }
    auto* central = Plug::find(svc::CenSvrClient);
    if (!central) {
        netLog(L"sign-in: no central-server client");
        return;
    }
    sentSession_ = session;
    central->signInWithSdk(&record);
}

void GameSDK::pay(const char*, const char*, const char*, int, int, int, const char*, const char*, int, int,
                  const char*, const char*)
{
    netLog(L"payments are not available in this build");
}
