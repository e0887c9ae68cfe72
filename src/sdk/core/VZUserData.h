// Stored accounts and the session: `VZLogInfo` (one parsed login reply),
// `VZUserInfo` (one stored account), `VZUserData` (the accounts of
// "userData.plist" in the documents folder, the current account in the
// preference suite "quenrix-userinfo") and `VZGlobalData` (the session's
// values). Records keep the "vz_" keys; no password is ever stored (the key
// stays with an empty value) and login tokens live in the secure store, not
// in the files. Main thread only.
#pragma once

#include "platform/Preferences.h"
#include "platform/PropertyList.h"
#include "platform/SecureStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

struct VZLogInfo {
    std::int64_t code = 0;
    std::optional<std::string> message;
    std::optional<std::string> accountId, mobile, nickName, email, thirdnickname, accountName, token, password;
    std::int64_t isBind = 0, isMsg = 0, isbindemail = 0, isIdVerify = 0, userType = 0;

    void parse(const nlohmann::json* reply);
    // For the log: the token is left out.
    std::string description() const;
};

struct VZUserInfo {
    std::string accountId, mobile, emailvz, thirdnickname, nickName, accountName, token, password;
    std::int64_t isBind = 0, isbindemail = 0, isIdVerify = 0, userType = 0, isMsg = 0;
};

class VZUserData {
public:
    static constexpr const char* kFileName = "userData.plist";
    static constexpr const char* kSuiteName = "quenrix-userinfo";
    static constexpr const char* kTokenService = "cubeclient.sdk.accounts";

    // The shared store on the documents folder, the preferences and the secure store.
    static VZUserData& sharedUserData();
    // Forgets the shared store (tests: the next use reads the files again).
    static void resetShared();

    VZUserData(std::string plistPath, std::shared_ptr<platform::I_PreferenceSuite> suite,
               std::shared_ptr<platform::I_SecureStore> secrets);

    void initUserData();
    const platform::PlistValue& readUserdata() const { return usersData_; }
    bool saveUserData();
    void addUserInfo(const VZUserInfo& user);
    void delUser(const std::string& accountName);
    // An empty VZUserInfo when there is no such record.
    VZUserInfo getUserByAccountName(const std::string& accountName) const;
    void updateUserBindByAccountName(const std::string& name, std::int64_t bind);
    void updateUserMobileByAccountName(const std::string& name, const std::string& mobile);
    void updateThirdNameByAccountName(const std::string& name, const std::string& thirdName);
    void upDateUserIsMsgByAccountName(const std::string& name, std::int64_t msgtype);
    // Passwords are not kept: the record's "vz_password" stays empty.
    void upDateUserPwdByaccountName(const std::string& name, const std::string& pwd);
    void upDateUserTypeByAccountName(const std::string& name, std::int64_t type);
    void upDateUserNickNameByAccountName(const std::string& name, const std::string& nickName);
    void saveUserDataAccountName(VZLogInfo info);
    void saveCurrentUserData(const platform::PlistValue& record);
    // The current account's value ("vz_token" from the secure store).
    std::string getUserDataForStringKey(const std::string& key) const;
    std::int64_t getUserDataForIntKey(const std::string& key) const;
    void setUserDataForLocalDataIntegerKey(const std::string& name, const std::string& key, std::int64_t value,
                                           const std::string& extra);

    const std::string& path() const { return path_; }

private:
    bool hasRecord(const std::string& name) const;
    void setField(const std::string& name, const std::string& key, platform::PlistValue value);

    std::string path_;
    std::shared_ptr<platform::I_PreferenceSuite> suite_;
    std::shared_ptr<platform::I_SecureStore> secrets_;
    platform::PlistValue usersData_;
    bool unreadable_ = false; // the file could not be read: set it aside before writing
};

struct VZGlobalData {
    static VZGlobalData& sharedGlobaDataInstance();

    bool isNewMessage = false;
    std::string coin, rate, bind;
    std::int64_t userState = 0; // 0 not initialised, 1 signed out, 2 sign-in failed, 3 signed in
    std::string userToken, userAccount, mobile, AppKey;
    std::int64_t AppId = 0;
    std::string myMuvMoney;
};

} // namespace sdk
