// The development "GameSDK": the sign-in record it builds and when it sends it.
#include "core/CoreFixtures.h"
#include "core/plug/Plug.h"
#include "net/CenSvrRecords.h"
#include "net/I_CenSvrClient.h"
#include "sdk/bridge/GameSDK.h"
#include "support/TestSupport.h"

#include "support/ScopedPublish.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordingCentral : public I_CenSvrClient {
public:
    bool start(const char*, int) override { return true; }
    void signInWithSdk(const void* record) override
    {
        records.emplace_back(static_cast<const char*>(record), sizeof(_login3sdkRequest));
    }
    void requestServerList() override {}
    void sendText(const char*) override {}
    void login(const char*, const char*) override {}
    void sendZipped(const char*, const void*, int) override {}
    void update() override {}
    void close() override {}
    int lastStartError() const override { return kStartOk; }

    std::vector<std::string> records;
};

using Published = testsupport::ScopedPublish;

// A resource tree whose option.xml carries the development session.
class DevSession {
public:
    explicit DevSession(const std::string& session) : root_(testsupport::makeTempDir() + "/")
    {
        ::mkdir((root_ + "config").c_str(), 0700);
        set(session);
        scope_ = std::make_unique<coretest::ScopedResourceRoot>(root_);
    }
    void set(const std::string& session)
    {
        coretest::writeFile(root_ + "config/option.xml",
                            "<set><dev_sdk_session>" + session + "</dev_sdk_session></set>");
    }

private:
    std::string root_;
    std::unique_ptr<coretest::ScopedResourceRoot> scope_;
};

} // namespace

TEST(GameSdk, TheSignInRecordCarriesAddressDeviceGameCodeAndSession)
{
    _login3sdkRequest r;
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E"; // 36 characters
    ASSERT_TRUE(GameSDK::buildRecord(r, "192.168.1.20", id, "c2Vzc2lvbg=="));
    EXPECT_EQ("192.168.1.20", fieldText(r.ip));
    EXPECT_EQ(id + "_ios", fieldText(r.deviceId));
    EXPECT_EQ(40u, fieldText(r.deviceId).size());
    EXPECT_EQ("235426772", fieldText(r.gameCode));
    EXPECT_EQ("c2Vzc2lvbg==", fieldText(r.session));
    // Everything after each text is zero.
    const std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
    EXPECT_EQ(std::string(64 - 12, '\0'), bytes.substr(12, 64 - 12));
    EXPECT_EQ(std::string(512 - 12, '\0'), bytes.substr(192 + 12));

    // The session field holds 511 bytes and its NUL; a longer session is not cut.
    EXPECT_TRUE(GameSDK::buildRecord(r, "10.0.0.1", id, std::string(511, 'A')));
    EXPECT_EQ(std::string(511, 'A'), fieldText(r.session));
    EXPECT_FALSE(GameSDK::buildRecord(r, "10.0.0.1", id, std::string(512, 'A')));
}

TEST(GameSdk, SignInSendsTheDevelopmentSessionOnceAndNeverARefusedOneAgain)
{
    coretest::ScopedEngineBlock block;
    RecordingCentral central;
    Published published(svc::CenSvrClient, &central);
    DevSession dev("ZGV2ZWxvcG1lbnQ=");
    GameSDK sdk;
    EXPECT_TRUE(sdk.start());
    sdk.initSDK();
    sdk.onLaunch();

    sdk.login();
    ASSERT_EQ(1u, central.records.size());
    _login3sdkRequest r;
    std::memcpy(&r, central.records[0].data(), sizeof r);
    EXPECT_EQ("ZGV2ZWxvcG1lbnQ=", fieldText(r.session));
    EXPECT_EQ("235426772", fieldText(r.gameCode));
    EXPECT_EQ(GameSDK::localIp(), fieldText(r.ip));

    // The server refused it and the start screen signs in again: the same text
    // would be refused again, so nothing is sent; a changed one is.
    sdk.login();
    EXPECT_EQ(1u, central.records.size());
    dev.set("b3RoZXI=");
    sdk.login();
    EXPECT_EQ(2u, central.records.size());

    dev.set("");
    sdk.login();
    EXPECT_EQ(2u, central.records.size());
}
