// A configuration file that cannot be used: each kind of damage is named on
// standard error with its file and why, the configuration stays empty, and the
// SDK's initialisation then sends nothing anywhere and fails at once.
#include "sdk/SdkDoubles.h"

#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkConfigProblem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using sdk::SdkConfig;

// The configuration of the file, read as the program reads it at start.
struct ReadBack {
    std::shared_ptr<const SdkConfig> config;
    std::string problem;
    std::string terminal;
};

ReadBack readConfigFile(const std::string& path)
{
    ::setenv("CUBECLIENT_SDK_CONFIG", path.c_str(), 1);
    sdk::setSdkConfig(nullptr);
    testing::internal::CaptureStderr();
    ReadBack r;
    r.config = sdk::sdkConfig();
    r.problem = sdk::sdkConfigProblem();
    r.terminal = testing::internal::GetCapturedStderr();
    ::unsetenv("CUBECLIENT_SDK_CONFIG");
    sdk::setSdkConfig(nullptr);
    return r;
}

const char* kGood = R"({"APPID": "1", "APIURLs": ["https://api.example/", "http://127.0.0.1:9/"],
    "MiddlewareURL": "https://mw.example/", "LandingURL": "http://127.0.0.1:47231/"})";

} // namespace

TEST(SdkConfigFile, EachDamageIsNamedWithWhyAndLeavesNothingToUse)
{
    struct Case {
        const char* text;
        const char* why; // part of the reason; "" for a usable file
    };
    const Case cases[] = {
        {kGood, ""},
        {"{\"APPID\": ", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {R"({"APPID": 10086, "APIURLs": ["https://a/"]})", "\"APPID\" is not a text"},
        {R"({"APIURLs": "https://a/"})", "\"APIURLs\" is not a list"},
        {R"({"APIURLs": []})", "\"APIURLs\" is not a list"},
        {R"({"APIURLs": ["https://a/", 5]})", "\"APIURLs\" holds something else"},
        {R"({"APIURLs": ["file:///etc/passwd"]})", "\"APIURLs\" is neither an https address"},
        {R"({"APIURLs": ["https://a/"], "MiddlewareURL": "ftp://mw.example/"})", "\"MiddlewareURL\" is neither"},
        {R"({"APIURLs": ["https://a/"], "AccountURL": "http://account.example/"})", "\"AccountURL\" is neither"},
        {R"({"APIURLs": ["https://a/"], "LandingURL": "https://127.0.0.1:47231/"})",
         "\"LandingURL\" is not an http address on this machine"},
        {R"({"APIURLs": ["https://a/"], "IsJailBreak": [true]})", "\"IsJailBreak\" is not a yes or no"},
        {R"({"APIURLs": ["https://user@a/"]})", "carries a user name"},
    };
    const std::string dir = testsupport::makeTempDir();
    for (const Case& c : cases) {
        const std::string path = dir + "/sdk_config.json";
        std::ofstream(path, std::ios::trunc) << c.text;
        const ReadBack r = readConfigFile(path);
        if (!*c.why) {
            EXPECT_TRUE(r.problem.empty()) << c.text << ": " << r.problem;
            EXPECT_EQ(2u, r.config->apiUrls.size());
            EXPECT_TRUE(r.terminal.empty()) << r.terminal;
            continue;
        }
        EXPECT_NE(std::string::npos, r.problem.find(c.why)) << c.text << ": " << r.problem;
        EXPECT_TRUE(r.config->apiUrls.empty() && r.config->middlewareUrl.empty() && r.config->accountUrl.empty())
            << c.text;
        // One line on the terminal names the file and why.
        EXPECT_NE(std::string::npos, r.terminal.find("cubeclient: SDK configuration " + path)) << r.terminal;
        EXPECT_NE(std::string::npos, r.terminal.find(c.why)) << r.terminal;
    }

    // Missing, a folder, and a file of 60 MB (never read whole).
    const std::string big = dir + "/big.json";
    std::ofstream(big) << "{";
    std::filesystem::resize_file(big, 60u << 20); // sparse: no 60 MB written
    for (const auto& [path, why] : {std::pair{dir + "/missing.json", "missing"}, std::pair{dir, "not a file"},
                                    std::pair{big, "more than"}}) {
        const ReadBack r = readConfigFile(path);
        EXPECT_NE(std::string::npos, r.problem.find(why)) << path << ": " << r.problem;
        EXPECT_NE(std::string::npos, r.terminal.find(path)) << r.terminal;
    }
}

class SdkConfigInit : public sdktest::SdkFixture {
protected:
    void SetUp() override
    {
        SdkFixture::SetUp();
        sdk::setSdkConfigProblem("it is not a JSON object");
    }
};

TEST_F(SdkConfigInit, WithAConfigurationThatCannotBeUsedTheInitialisationAsksNobodyAndFailsAtOnce)
{
    sdk::QuenrixPlatform::sharedUserData().quenrixInit();
    pump();
    EXPECT_TRUE(transport->sent.empty());
    ASSERT_EQ(1u, delegates->init.size());
    EXPECT_EQ(sdk::QuenrixPlatform::kInitTransportFailed, delegates->init[0].code);
}
