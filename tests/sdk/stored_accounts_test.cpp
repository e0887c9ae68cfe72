// Stored accounts: login replies parsed, accounts kept in "userData.plist",
// the current one in its preference suite, tokens in the secure store and no
// password anywhere; the facade singleton and its delegates.
#include "platform/PropertyList.h"
#include "platform/SecureStore.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/VZUserData.h"
#include "sdk/util/Utils.h"
#include "support/ScopedDataDir.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace sdk;
using platform::PlistValue;

namespace {

nlohmann::json boundLoginReply(const std::string& name, const std::string& id)
{
    return {{"code", 1},         {"message", "ok"},   {"accountid", id},  {"realaccountname", name},
            {"token", "tok-" + id}, {"isbind", "1"},  {"mobile", "13800000000"}, {"email", ""},
            {"usertype", 5},     {"isbindemail", 0},  {"nickname", Utils::base64StringFromText("小明")}};
}

VZLogInfo parsed(const nlohmann::json& r)
{
    VZLogInfo l;
    l.parse(&r);
    return l;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StoredAccounts : public ::testing::Test {
protected:
    std::unique_ptr<VZUserData> open()
    {
        return std::make_unique<VZUserData>(dirs.data() + "/userData.plist",
                                            platform::preferences()->suite(VZUserData::kSuiteName),
                                            platform::secureStore());
    }
    PlistValue file()
    {
        PlistValue v;
        EXPECT_EQ(platform::PlistRead::Ok, platform::readPlistFile(dirs.data() + "/userData.plist", v, PlistValue::Kind::Dictionary));
        return v;
    }
    testsupport::ScopedDataDir dirs;
};

} // namespace

TEST_F(StoredAccounts, ALoginReplyIsStoredWithDecodedNamesTokenApartAndNoPassword)
{
    auto store = open();
    nlohmann::json r = boundLoginReply("qq_user", "77");
    r["thirdnickname"] = Utils::base64StringFromText("企鹅");
    r["password"] = "e10adc3949ba59abbe56e057f20f883e";
    VZLogInfo l = parsed(r);
    EXPECT_EQ("企鹅", l.thirdnickname.value());
    EXPECT_EQ("小明", l.nickName.value());
    EXPECT_EQ(std::string::npos, l.description().find("tok-77"));
    store->saveUserDataAccountName(l);

    const VZUserInfo u = open()->getUserByAccountName("qq_user");
    EXPECT_EQ("77", u.accountId);
    EXPECT_EQ("企鹅", u.thirdnickname);
    EXPECT_EQ("tok-77", u.token); // from the secure store
    EXPECT_EQ("", u.password);
    EXPECT_EQ(1, u.isBind);
    EXPECT_EQ(5, u.userType);

    const PlistValue stored = file();
    const PlistValue* rec = stored.find("qq_user");
    ASSERT_TRUE(rec);
    EXPECT_EQ("", rec->find("vz_password")->text());
    EXPECT_EQ("", rec->find("vz_token")->text());
    const std::string bytes = fileBytes(dirs.data() + "/userData.plist");
    EXPECT_EQ(std::string::npos, bytes.find("tok-77"));
    EXPECT_EQ(std::string::npos, bytes.find("e10adc39"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((dirs.data() + "/userData.plist").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    EXPECT_EQ("qq_user", store->getUserDataForStringKey("vz_accountname"));
    EXPECT_EQ("tok-77", store->getUserDataForStringKey("vz_token"));
    EXPECT_EQ("", store->getUserDataForStringKey("vz_password"));
    EXPECT_EQ(5, store->getUserDataForIntKey("vz_usertype"));
    EXPECT_EQ("tok-77", VZGlobalData::sharedGlobaDataInstance().userToken);
    EXPECT_EQ("qq_user", VZGlobalData::sharedGlobaDataInstance().userAccount);
}

TEST_F(StoredAccounts, AStoredThirdPartyNicknameStaysOnlyForTheSameAccountId)
{
    auto store = open();
    nlohmann::json first = boundLoginReply("same", "1");
    first["thirdnickname"] = Utils::base64StringFromText("微博名");
    store->saveUserDataAccountName(parsed(first));

    store->saveUserDataAccountName(parsed(boundLoginReply("same", "1")));
    EXPECT_EQ("微博名", store->getUserByAccountName("same").thirdnickname);

    store->saveUserDataAccountName(parsed(boundLoginReply("same", "2")));
    EXPECT_EQ("", store->getUserByAccountName("same").thirdnickname);
}

TEST_F(StoredAccounts, ReplyFieldsThatAreMissingOrRefusedBecomeEmpty)
{
    nlohmann::json r = boundLoginReply("a", "9");
    r.erase("password");
    r["nickname"] = "%%%not base64";
    VZLogInfo l = parsed(r);
    EXPECT_EQ("", l.password.value());
    EXPECT_FALSE(l.nickName.has_value());

    VZLogInfo refused = parsed({{"code", "3"}, {"message", "签名错误"}, {"token", "x"}});
    EXPECT_EQ(3, refused.code);
    EXPECT_EQ("", refused.token.value());
    EXPECT_EQ("", refused.accountName.value());
    VZLogInfo none;
    none.parse(nullptr);
    EXPECT_EQ(0, none.code);
}

TEST_F(StoredAccounts, LocalIntegerKeysUpdateSuiteAndRecordOnlyForTheirKeys)
{
    auto store = open();
    store->saveUserDataAccountName(parsed(boundLoginReply("m", "5")));
    store->setUserDataForLocalDataIntegerKey("m", "vz_msg", 61, "");
    EXPECT_EQ(61, store->getUserDataForIntKey("vz_msg"));
    EXPECT_EQ(61, file().find("m")->find("vz_msg")->asInteger());

    store->setUserDataForLocalDataIntegerKey("m", "vz_isbind", 0, "13900000000");
    EXPECT_EQ("13900000000", store->getUserDataForStringKey("vz_mobile"));
    EXPECT_EQ("13900000000", open()->getUserByAccountName("m").mobile);

    const PlistValue before = file();
    store->setUserDataForLocalDataIntegerKey("m", "vz_email", 1, "x@y");
    EXPECT_EQ(before, file());
    EXPECT_EQ("", store->getUserDataForStringKey("vz_email"));
}

TEST_F(StoredAccounts, DeletingAndUpdatingFollowTheRecords)
{
    auto store = open();
    EXPECT_EQ("", store->getUserByAccountName("nobody").accountName);
    store->updateUserBindByAccountName("nobody", 1);
    struct stat st {};
    EXPECT_NE(0, ::stat((dirs.data() + "/userData.plist").c_str(), &st)); // nothing written

    store->saveUserDataAccountName(parsed(boundLoginReply("only", "3")));
    store->upDateUserPwdByaccountName("only", "plain");
    EXPECT_EQ("", file().find("only")->find("vz_password")->text());
    store->delUser("only");
    EXPECT_TRUE(file().entries().empty());
    EXPECT_FALSE(platform::secureStore()->read(VZUserData::kTokenService, "only").has_value());
}

TEST_F(StoredAccounts, ADamagedFileIsSetAsideNotOverwritten)
{
    const std::string path = dirs.data() + "/userData.plist";
    ASSERT_EQ(0, std::system(("mkdir -p '" + dirs.data() + "'").c_str()));
    std::ofstream(path) << "not a property list";
    auto store = open();
    EXPECT_TRUE(store->readUserdata().entries().empty());
    EXPECT_EQ("not a property list", fileBytes(path + ".bad"));
    store->saveUserDataAccountName(parsed(boundLoginReply("new", "1")));
    EXPECT_TRUE(file().find("new"));
}

namespace {

struct LoginRecorder : QuenrixPlatformLoginDelegate, QuenrixPlatformCutDelegate {
    void quenrixLoginCallBack(std::int64_t code, const ResultDict& r) override { calls.push_back({code, r}); }
    void quenrixCutCallBack(std::int64_t code, const ResultDict& r) override { calls.push_back({code, r}); }
    std::vector<std::pair<std::int64_t, ResultDict>> calls;
};

} // namespace

TEST(QuenrixPlatformFacade, OneInstanceAndResultsReachOnlyARegisteredDelegate)
{
    auto& p = QuenrixPlatform::sharedUserData();
    p.reset();
    EXPECT_EQ(&p, &QuenrixPlatform::sharedUserData());
    EXPECT_FALSE(p.sendLoginResult(QuenrixPlatform::kLoginDone, nlohmann::json{{"token", "t"}}));

    auto r = std::make_shared<LoginRecorder>();
    p.setQuenrixLoginDelegate(r);
    p.setQuenrixCutDelegate(r);
    EXPECT_TRUE(p.sendLoginResult(3, nlohmann::json{{"accountID", "7"}, {"token", "t"}}));
    EXPECT_TRUE(p.sendCutResult(1, std::nullopt));
    EXPECT_FALSE(p.sendPayResult(100, std::nullopt));
    ASSERT_EQ(2u, r->calls.size());
    EXPECT_EQ(3, r->calls[0].first);
    EXPECT_EQ("7", (*r->calls[0].second)["accountID"]);
    EXPECT_FALSE(r->calls[1].second.has_value());

    r.reset(); // a delegate that is gone receives nothing
    EXPECT_FALSE(p.sendLoginResult(3, std::nullopt));
    p.reset();
}

TEST(SdkConfiguration, TheFileGivesTheKeysAndTheEnvironmentReplacesThem)
{
    const char* text = R"({"SDK_Debug": "YES", "APPID": "1", "APPKEY": "file-key", "GAMEID": "g",
        "APIURLs": ["https://a/", "https://b/", "https://c/"], "APITestURL": "http://127.0.0.1:1/"})";
    ::unsetenv("CUBECLIENT_SDK_APPKEY");
    auto c = SdkConfig::parse(text);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->debug);
    EXPECT_EQ("file-key", c->appKey);
    EXPECT_EQ(3u, c->apiUrls.size());
    ::setenv("CUBECLIENT_SDK_APPKEY", "env-key", 1);
    EXPECT_EQ("env-key", SdkConfig::parse(text)->appKey);
    ::unsetenv("CUBECLIENT_SDK_APPKEY");
    EXPECT_FALSE(SdkConfig::parse("[1]"));

    // The shipped file: no built-in key.
    std::ifstream in(std::string(testsupport::testSourceDir()) + "/../res/Bin/config/sdk_config.json");
    std::stringstream s;
    s << in.rdbuf();
    auto shipped = SdkConfig::parse(s.str());
    ASSERT_TRUE(shipped);
    EXPECT_EQ(3u, shipped->apiUrls.size());
}
