/*
 * Stores accounts after a login and answers questions about them later. A reply goes through
 * `VZLogInfo::parse` to `saveUserDataAccountName`, which writes the current account to the
 * preference suite, the account's record to `usersData_` and its token to the secure store, and
 * then updates `VZGlobalData`. `usersData_` is the copy in memory of the plist file, keyed by
 * account name, and changes to it are followed by `saveUserData`, which writes the whole file.
 * Nothing here takes a lock, so calls must not overlap.
 */
#include "sdk/core/VZUserData.h"

#include "sdk/core/SdkLog.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"
#include "sdk/util/JsonReply.h"

#include "base/Platform.h"

#include <cstdio>
#include <mutex>

namespace sdk {

using platform::PlistValue;

namespace {

// The keys `saveCurrentUserData` copies, split by the type they are stored as. A new record field
// also needs its place in `addUserInfo` and `getUserByAccountName`.
const char* const kTextKeys[] = {"vz_accountname", "vz_accountid", "vz_token",    "vz_password", "vz_mobile",
                                 "vz_thirdnickname", "vz_email",   "vz_nickname"};
const char* const kIntKeys[] = {"vz_isbind", "vz_isbindemail", "vz_usertype", "vz_msg", "vz_idverify"};

// Missing and null both give no value, which callers can tell from an empty string. A value that
// is not a string is turned into its JSON text, so an id sent as the number 123 reads as "123".
std::optional<std::string> textOf(const nlohmann::json& r, const char* key)
{
    auto it = r.find(key);
    if (it == r.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    return it->dump();
}

// A missing key, or a value `jsonInteger` does not accept, reads as 0.
std::int64_t intOf(const nlohmann::json& r, const char* key)
{
    auto it = r.find(key);
    if (it == r.end())
        return 0;
    return jsonInteger(*it).value_or(0);
}

// Accepts a null record and gives an empty string when the key is missing or holds something other
// than a string, so a damaged record reads as blanks.
std::string recordText(const PlistValue* rec, const char* key)
{
    const PlistValue* v = rec ? rec->find(key) : nullptr;
    return v && v->is(PlistValue::Kind::String) ? v->text() : std::string();
}

std::int64_t recordInt(const PlistValue* rec, const char* key)
{
    const PlistValue* v = rec ? rec->find(key) : nullptr;
    return v ? v->asInteger() : 0;
}

// Holds the shared store in one place that both `sharedUserData` and `resetShared` can reach; it
// is created empty at first use.
std::unique_ptr<VZUserData>& sharedSlot()
{
    static std::unique_ptr<VZUserData> slot;
    return slot;
}

} // namespace

// Takes null or a reply that is not an object as code 0 without a message. The account fields are
// read only when the code is 1; otherwise they keep what they held before.
void VZLogInfo::parse(const nlohmann::json* r)
{
    code = r && r->is_object() ? intOf(*r, "code") : 0;
    message = r && r->is_object() ? textOf(*r, "message") : std::nullopt;
    if (r && r->is_object() && code == 1) {
        accountId = textOf(*r, "accountid");
        isBind = intOf(*r, "isbind");
        mobile = textOf(*r, "mobile");
        email = textOf(*r, "email");
        // A nickname that does not decode is left without a value.
        if (auto t = textOf(*r, "thirdnickname"))
            thirdnickname = Utils::textFromBase64String(*t);
        if (auto t = textOf(*r, "nickname"))
            nickName = Utils::textFromBase64String(*t);
        accountName = textOf(*r, "realaccountname");
        token = textOf(*r, "token");
        isbindemail = intOf(*r, "isbindemail");
        userType = intOf(*r, "usertype");
        // Read only when present, so a reply without the key leaves the earlier value instead of
        // setting 0.
        if (r->contains("isidverify"))
            isIdVerify = intOf(*r, "isidverify");
        password = textOf(*r, "password");
    }
    // Runs for failed replies too, so these six have a value after any parse. The two nicknames
    // are not in the list and may still be empty optionals, which `saveUserDataAccountName`
    // handles.
    for (auto* f : {&password, &accountName, &accountId, &mobile, &email, &token})
        if (!*f)
            *f = "";
}

// Optionals without a value print as "(null)", which sets them apart from empty ones. The password
// and message are left out as well.
std::string VZLogInfo::description() const
{
    auto s = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
    return "code:" + std::to_string(code) + ",accountName:" + s(accountName) + ",isbind:" + std::to_string(isBind) +
           ",mobile:" + s(mobile) + ",nickname:" + s(nickName) + ",accountid:" + s(accountId) +
           ",usertype:" + std::to_string(userType) + ",isbindemail:" + std::to_string(isbindemail) +
           ",email:" + s(email) + ",thirdnickname:" + s(thirdnickname);
}

// Built at first use, which reads the plist file at once. The reference lasts until `resetShared`,
// so callers should not keep it across that call.
VZUserData& VZUserData::sharedUserData()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<VZUserData>(platform::getDocumentsDir() + "/" + kFileName,
                                            platform::preferences()->suite(kSuiteName), platform::secureStore());
    return *slot;
}

void VZUserData::resetShared() { sharedSlot().reset(); }

VZUserData::VZUserData(std::string plistPath, std::shared_ptr<platform::I_PreferenceSuite> suite,
                       std::shared_ptr<platform::I_SecureStore> secrets)
    : path_(std::move(plistPath)), suite_(std::move(suite)), secrets_(std::move(secrets))
{
    // Must come after the members are set, since it reads `path_`.
    initUserData();
}

// Replaces whatever is in memory with the file's content. Unless the read succeeds, the store
// starts with an empty dictionary, so `usersData_` is a dictionary in either case and `entries()`
// can be used on it.
void VZUserData::initUserData()
{
    PlistValue v;
    const platform::PlistRead r = platform::readPlistFile(path_, v, PlistValue::Kind::Dictionary);
    // Only an unreadable file sets the flag; with any other result the next save writes straight
    // to the path.
    unreadable_ = r == platform::PlistRead::Unreadable;
    usersData_ = r == platform::PlistRead::Ok ? std::move(v) : PlistValue::dictionary();
    if (unreadable_)
        sdkLog("stored accounts unreadable; starting with none");
}

// On a failed write the change stays in `usersData_`, so the next successful save includes it.
bool VZUserData::saveUserData()
{
    if (unreadable_) {
        // Kept beside, rather than overwritten.
        std::rename(path_.c_str(), (path_ + ".unreadable").c_str());
        // Cleared so that the next save does not move the newly written file aside as well.
        unreadable_ = false;
    }
    if (!platform::writePlistFile(path_, usersData_)) {
        sdkLog("stored accounts could not be written");
        return false;
    }
    return true;
}

// Replaces the account's whole record, so a field the caller leaves at its default overwrites the
// stored one. To change a single field, use the update methods, which go through `setField`.
void VZUserData::addUserInfo(const VZUserInfo& u)
{
    if (secrets_ && !u.accountName.empty()) {
        // An empty token removes the stored one, so a token from an earlier login does not outlive
        // it.
        if (u.token.empty())
            secrets_->remove(kTokenService, u.accountName);
        else
            secrets_->write(kTokenService, u.accountName, u.token);
    }
    PlistValue::Dictionary rec{
        {"vz_accountname", PlistValue::string(u.accountName)},
        {"vz_accountid", PlistValue::string(u.accountId)},
        {"vz_token", PlistValue::string("")},
        {"vz_password", PlistValue::string("")},
        {"vz_mobile", PlistValue::string(u.mobile)},
        {"vz_thirdnickname", PlistValue::string(u.thirdnickname)},
        {"vz_email", PlistValue::string(u.emailvz)},
        {"vz_nickname", PlistValue::string(u.nickName)},
        {"vz_isbind", PlistValue::integer(u.isBind)},
        {"vz_isbindemail", PlistValue::integer(u.isbindemail)},
        {"vz_usertype", PlistValue::integer(u.userType)},
        {"vz_msg", PlistValue::integer(u.isMsg)},
        {"vz_idverify", PlistValue::integer(u.isIdVerify)},
    };
    usersData_.entries()[u.accountName] = PlistValue::dictionary(std::move(rec));
    saveUserData();
}

// An unknown name erases nothing, though the file is still written. The preference suite is not
// touched.
void VZUserData::delUser(const std::string& name)
{
    usersData_.entries().erase(name);
    if (secrets_)
        secrets_->remove(kTokenService, name);
    saveUserData();
}

VZUserInfo VZUserData::getUserByAccountName(const std::string& name) const
{
    VZUserInfo u;
    const PlistValue* rec = usersData_.find(name);
    if (!rec || !rec->is(PlistValue::Kind::Dictionary))
        return u;
    u.accountName = recordText(rec, "vz_accountname");
    u.accountId = recordText(rec, "vz_accountid");
    u.mobile = recordText(rec, "vz_mobile");
    u.thirdnickname = recordText(rec, "vz_thirdnickname");
    u.emailvz = recordText(rec, "vz_email");
    u.nickName = recordText(rec, "vz_nickname");
    u.isBind = recordInt(rec, "vz_isbind");
    u.isbindemail = recordInt(rec, "vz_isbindemail");
    u.userType = recordInt(rec, "vz_usertype");
    u.isMsg = recordInt(rec, "vz_msg");
    u.isIdVerify = recordInt(rec, "vz_idverify");
    // The token comes from the secure store under the same name, and only once a record has been
    // found. The password is not filled in.
    if (secrets_)
        u.token = secrets_->read(kTokenService, name).value_or("");
    return u;
}

// An entry that is not a dictionary counts as no record, which is what lets `setField` call
// `entries()` on it.
bool VZUserData::hasRecord(const std::string& name) const
{
    const PlistValue* rec = usersData_.find(name);
    return rec && rec->is(PlistValue::Kind::Dictionary);
}

void VZUserData::setField(const std::string& name, const std::string& key, PlistValue value)
{
    // Without this check `operator[]` would create an entry for an unknown account. As it is, the
    // update methods change existing records only and do nothing for other names.
    if (!hasRecord(name))
        return;
    usersData_.entries()[name].entries()[key] = std::move(value);
    saveUserData();
}

void VZUserData::updateUserBindByAccountName(const std::string& n, std::int64_t v)
{
    setField(n, "vz_isbind", PlistValue::integer(v));
}
void VZUserData::updateUserMobileByAccountName(const std::string& n, const std::string& v)
{
    setField(n, "vz_mobile", PlistValue::string(v));
}
void VZUserData::updateThirdNameByAccountName(const std::string& n, const std::string& v)
{
    setField(n, "vz_thirdnickname", PlistValue::string(v));
}
void VZUserData::upDateUserIsMsgByAccountName(const std::string& n, std::int64_t v)
{
    setField(n, "vz_msg", PlistValue::integer(v));
}
// Ignores the password it is given and blanks the field, which also clears a value read from the
// file.
void VZUserData::upDateUserPwdByaccountName(const std::string& n, const std::string&)
{
    setField(n, "vz_password", PlistValue::string(""));
}
void VZUserData::upDateUserTypeByAccountName(const std::string& n, std::int64_t v)
{
    setField(n, "vz_usertype", PlistValue::integer(v));
}
void VZUserData::upDateUserNickNameByAccountName(const std::string& n, const std::string& v)
{
    setField(n, "vz_nickname", PlistValue::string(v));
}

// Takes its argument by value because it may fill in the third-party nickname before storing.
void VZUserData::saveUserDataAccountName(VZLogInfo l)
{
    const std::string name = l.accountName.value_or("");
    // A reply without this nickname keeps the stored one, but only if the account id matches too:
    // the same name with another id counts as another account. This has to happen before
    // `addUserInfo` replaces the old record.
    if (!l.thirdnickname || l.thirdnickname->empty()) {
        const PlistValue* rec = usersData_.find(name);
        if (rec && rec->is(PlistValue::Kind::Dictionary) && recordText(rec, "vz_accountid") == l.accountId.value_or(""))
            l.thirdnickname = recordText(rec, "vz_thirdnickname");
    }
    if (suite_) {
        // A missing value removes the key, so nothing from the previously current account shows
        // through.
        auto put = [&](const char* key, const std::optional<std::string>& v) {
            if (v)
                suite_->setString(key, *v);
            else
                suite_->remove(key);
        };
        put("vz_accountname", l.accountName);
        put("vz_accountid", l.accountId);
        suite_->setString("vz_password", "");
        put("vz_nickname", l.nickName);
        put("vz_mobile", l.mobile);
        put("vz_email", l.email);
        put("vz_thirdnickname", l.thirdnickname);
        suite_->remove("vz_token"); // kept in the secure store with the account
        suite_->setInteger("vz_isbindemail", l.isbindemail);
        suite_->setInteger("vz_isbind", l.isBind);
        suite_->setInteger("vz_msg", l.isMsg);
        suite_->setInteger("vz_usertype", l.userType);
        suite_->setInteger("vz_idverify", l.isIdVerify);
        suite_->synchronize();
    }
    VZUserInfo u;
    u.accountName = name;
    u.accountId = l.accountId.value_or("");
    u.nickName = l.nickName.value_or("");
    u.mobile = l.mobile.value_or("");
    u.emailvz = l.email.value_or("");
    u.thirdnickname = l.thirdnickname.value_or("");
    u.token = l.token.value_or("");
    u.isBind = l.isBind;
    u.isbindemail = l.isbindemail;
    u.isIdVerify = l.isIdVerify;
    u.userType = l.userType;
    // Stores the token in the secure store and writes the file; the session values follow after
    // it.
    addUserInfo(u);
    auto& g = VZGlobalData::sharedGlobaDataInstance();
    g.userAccount = name;
    g.userToken = l.token.value_or("");
}

// Copies a stored record into the suite. Unlike `saveUserDataAccountName`, it leaves the suite's
// value alone for a key the record lacks.
void VZUserData::saveCurrentUserData(const PlistValue& rec)
{
    if (!suite_)
        return;
    for (const char* k : kTextKeys) {
        const PlistValue* v = rec.find(k);
        // Both are blank in the records `addUserInfo` writes; the token is looked up in the secure
        // store instead.
        if (!v || std::string(k) == "vz_token" || std::string(k) == "vz_password")
            continue;
        suite_->setString(k, v->text());
    }
    for (const char* k : kIntKeys)
        if (const PlistValue* v = rec.find(k))
            suite_->setInteger(k, v->asInteger());
    suite_->synchronize();
}

std::string VZUserData::getUserDataForStringKey(const std::string& key) const
{
    if (!suite_)
        return "";
    // The suite holds no token, so the current account's name is read from it first and used to
    // look the token up. Without a name or a secure store the result is empty.
    if (key == "vz_token") {
        const std::string name = suite_->getString("vz_accountname").value_or("");
        return secrets_ && !name.empty() ? secrets_->read(kTokenService, name).value_or("") : "";
    }
    return suite_->getString(key).value_or("");
}

std::int64_t VZUserData::getUserDataForIntKey(const std::string& key) const
{
    return suite_ ? suite_->getInteger(key) : 0;
}

void VZUserData::setUserDataForLocalDataIntegerKey(const std::string& name, const std::string& key, std::int64_t value,
                                                   const std::string& extra)
{
    // Other keys are ignored without an error. `extra` is used for "vz_isbind" alone, as the
    // mobile number that goes with the binding.
    if (key != "vz_isbind" && key != "vz_usertype" && key != "vz_msg")
        return;
    if (suite_ && hasRecord(suite_->getString("vz_accountname").value_or(""))) {
        suite_->setInteger(key, value);
        if (key == "vz_isbind")
            suite_->setString("vz_mobile", extra);
        suite_->synchronize();
    }
    if (key == "vz_isbind") {
        updateUserBindByAccountName(name, value);
        updateUserMobileByAccountName(name, extra);
    } else if (key == "vz_usertype") {
        upDateUserTypeByAccountName(name, value);
    } else {
        upDateUserIsMsgByAccountName(name, value);
    }
}

VZGlobalData& VZGlobalData::sharedGlobaDataInstance()
{
    // Created on the first call and kept until the program ends.
    static VZGlobalData instance;
    return instance;
}

} // namespace sdk
