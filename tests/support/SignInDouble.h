// "GameSDK" as the start screen sees it, for tests of the start screen: its
// first login sends the central server a sign-in record with a fixed session
// at once (the publisher's screens and the middleware are left out); later
// logins send nothing, as the SDK then waits for the player. The real modules
// are tested in tests/sdk.
#pragma once

#include "contracts/I_GameSDK.h"
#include "core/plug/Plug.h"
#include "net/CenSvrRecords.h"
#include "net/I_CenSvrClient.h"
#include "sdk/bridge/GameSDKIOS.h"

namespace testsupport {

class SignInDouble : public I_GameSDK {
public:
    static constexpr const char* kSession = "ZGV2ZWxvcG1lbnQtc2Vzc2lvbg==";

    bool start() override { return true; }
    void initSDK() override {}
    void onLaunch() override {}
    void login() override
    {
        auto* central = Plug::find(svc::CenSvrClient);
        if (sent || !central)
            return;
        _login3sdkRequest record;
        if (!GameSDKIOS::buildRecord(record, "10.0.0.2", "00000000-0000-0000-0000-000000000000", kSession))
            return;
        sent = true;
        central->signInWithSdk(&record);
    }
    void reserved() override {}
    void pay(const char*, const char*, const char*, int, int, int, const char*, const char*, int, int, const char*,
             const char*) override
    {}
    void reportPay(const char*, const char*, const char*, const char*, int, const char*, const char*, const char*,
                   const char*) override
    {}
    void setRoleInfo(const char*, const char*) override {}

    bool sent = false;
};

} // namespace testsupport
