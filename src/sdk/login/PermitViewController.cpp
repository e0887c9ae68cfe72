/*
 * Signs a player in with an account name and password, typed or picked from a drop-down of stored
 * accounts. Loading the view styles the controls, then copies the bound accounts into arrData_,
 * from which the table's callbacks and the row text methods read. A tap on the login button or the
 * last return key goes through validationError, loginRequest and the network call; the reply ends
 * in completeLogin or a dialog. accountShow_, the table's hidden flag and the arrow's rotation
 * describe one state and have to change together.
 */
#include "sdk/login/PermitViewController.h"

#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/LoginCompletion.h"
#include "sdk/login/SmsCodeForms.h"
#include "sdk/login/StoredAccountRows.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utf16.h"
#include "sdk/util/Utils.h"

#include <algorithm>
#include <cmath>

namespace sdk {

namespace {

// The comma expression drops the result of registerScreen and yields true, which lets the call run
// as the initialiser of a namespace-scope constant.
[[maybe_unused]] const bool kRegistered =
    (registerScreen("PermitViewController", [] { return std::make_shared<PermitViewController>(); }), true);

constexpr double kPi = 3.14159265358979323846;

using accountrows::intOf;
using accountrows::textOf;

} // namespace

void PermitViewController::viewDidLoad()
{
    createUI();
    createTableView();
    onTap(*this, "listButton", &PermitViewController::listButtonClick);
    onTap(*this, "promptlyLoginButton", &PermitViewController::loginButtonClick);
    onTap(*this, "quickButton", &PermitViewController::quickRegisterButtonClick);
    onTap(*this, "forgetPwdButton", &PermitViewController::forgetPwdButtonClick);
    onTap(*this, "backButton", &PermitViewController::backButtonClick);
    // Set directly because the handler needs the button itself, whose title it changes.
    if (auto eye = outlet<Button>("eyeButton"))
        eye->onTouchUpInside = [this](Button& b) { eyeButtonClick(b); };
    // The panel is laid out for 290 points; moved once (a second layout pass
    // must not walk it further down).
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void PermitViewController::createUI()
{
    if (auto b = outlet<Button>("promptlyLoginButton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 17.5);
    }
    if (auto q = outlet<Button>("quickButton")) {
        q->cornerRadius = 17.5;
        q->clipsToBounds = true;
        q->borderWidth = 1;
        q->borderColor = Color{13 / 255.f, 111 / 255.f, 210 / 255.f, 1.f};
    }
    for (const char* name : {"viewPwd", "viewAccount"})
        if (auto v = outlet<View>(name))
            setMyViewLayer(*v);
}

void PermitViewController::createTableView()
{
    // The records are copied into arrData_, so a later change in the store shows here only after
    // this method has run again. A record bound to both a number and an e-mail address is added
    // once.
    const platform::PlistValue& all = VZUserData::sharedUserData().readUserdata();
    arrData_.clear();
    for (const auto& [name, rec] : all.entries())
        if (intOf(rec, "vz_isbind") == 1 || intOf(rec, "vz_isbindemail") == 1)
            arrData_.push_back(rec);
    // The field starts with the first listed record: its mobile number, or the e-mail address when
    // that number is empty. With no bound account the field is left as it was.
    if (!arrData_.empty())
        if (auto field = outlet<TextField>("accountTextfield")) {
            const std::string mobile = textOf(arrData_.front(), "vz_mobile");
            field->text = mobile.empty() ? textOf(arrData_.front(), "vz_email") : mobile;
        }
    if (!accountTableView_) {
        // The scene may place the table so the host routes touches to it;
        // otherwise it is made here.
        accountTableView_ = outlet<TableView>("accountTableView");
        if (!accountTableView_) {
            accountTableView_ = std::make_shared<TableView>();
            if (auto bg = outlet<View>("bgView"))
                bg->subviews.push_back(accountTableView_);
        }
        Rect f;
        if (auto anchor = outlet<View>("viewAccount")) {
            f.x = anchor->frame.x;
            f.y = anchor->frame.y + anchor->frame.height;
            f.width = anchor->frame.width;
        }
        // The height follows the number of rows up to the cap: two accounts give 80 points, three
        // or more give 120, none gives 0.
        f.height = std::min(kMaxListHeight, kRowHeight * static_cast<double>(arrData_.size()));
        accountTableView_->frame = f;
        accountTableView_->cornerRadius = 20;
        accountTableView_->borderColor = panelGrey();
        accountTableView_->borderWidth = 1;
    }
    accountTableView_->rowHeight = kRowHeight;
    // The callbacks look at arrData_ each time they are called, so the row count and the texts
    // come from the same current list.
    accountTableView_->numberOfRows = [this] { return static_cast<int>(arrData_.size()); };
    accountTableView_->textOfRow = [this](int row) { return showCellTextForType(row); };
    accountTableView_->didSelectRow = [this](int row) { selectRow(row); };
    // The list starts closed. listButtonClick decides by accountShow_ alone, so the flag has to
    // agree with the table's visibility.
    accountTableView_->hidden = true;
    accountShow_ = false;
}

std::string PermitViewController::showCellText(int row) const
{
    // The sign is tested before the cast, since a negative row would turn into a huge unsigned
    // index. A row outside the list gives an empty text.
    if (row < 0 || static_cast<std::size_t>(row) >= arrData_.size())
        return std::string();
    const auto& rec = arrData_[row];
    // The mobile number wins when a record is bound both ways.
    if (intOf(rec, "vz_isbind") == 1)
        return textOf(rec, "vz_mobile");
    if (intOf(rec, "vz_isbindemail") == 1)
        return textOf(rec, "vz_email");
    return std::string();
}

std::string PermitViewController::showCellTextForType(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= arrData_.size())
        return std::string();
    return accountrows::rowLabel(arrData_[row]);
}

void PermitViewController::selectRow(int row)
{
    // The same half turn as closing by the button, which undoes the one made on opening. It counts
    // on the list being open when a row is picked.
    turnListImage(kPi);
    // The bare value goes into the field, not the labelled row text, because the field's content
    // is sent as the account name.
    currentAccountName = showCellText(row);
    if (auto field = outlet<TextField>("accountTextfield"))
        field->text = currentAccountName;
    accountTableView_->hidden = true;
    accountShow_ = false;
    accountTableView_->reloadData();
}

void PermitViewController::turnListImage(double by)
{
    // The turns add up: opening takes 0 to -π and closing brings it back to 0. The sum is kept
    // even when the scene has no arrow to draw it.
    listImageRotation_ += by;
    if (auto arrow = outlet<ImageView>("listImage"))
        arrow->rotation = listImageRotation_;
}

void PermitViewController::listButtonClick()
{
    if (accountShow_) {
        accountShow_ = false;
        accountTableView_->hidden = true;
        turnListImage(kPi);
    } else {
        accountShow_ = true;
        accountTableView_->hidden = false;
        turnListImage(-kPi);
    }
}

void PermitViewController::eyeButtonClick(Button& eye)
{
    // The field is masked exactly when the eye is not selected, so the old state is the new mask.
    // The first tap selects the eye, offers to hide and sets secureTextEntry to false; the second
    // reverses all three.
    const bool wasSelected = eyeSelected_;
    eyeSelected_ = !wasSelected;
    eye.setTitle(eyeSelected_ ? tr("隐藏") : tr("显示"), ControlState::Normal);
    if (auto pwd = outlet<TextField>("pwdTextField"))
        pwd->secureTextEntry = wasSelected;
}

bool PermitViewController::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] { loginButtonClick(); });
    return true;
}

std::string PermitViewController::validationError(const std::string& account, const std::string& password)
{
    if (isNil(account) || isNil(password))
        return tr("用户名或密码不能为空");
    // Lengths are counted in UTF-16 units, not bytes: four common Chinese characters count as 4
    // although they take 12 bytes in UTF-8. Both limits are inclusive, so 4 and 50 pass while 3
    // and 51 fail.
    const std::size_t a = utf::utf16Length(account);
    if (a < 4 || a > 50)
        return tr("用户名长度只能为4～50个字符");
    const std::size_t p = utf::utf16Length(password);
    if (p < 6 || p > 16)
        return tr("密码为6-16位字符");
    return std::string();
}

std::string PermitViewController::loginFailureText(std::int64_t code)
{
    // A text shared between requests takes precedence; the codes below are looked at only when
    // there is none.
    if (auto shared = sharedReplyText(code))
        return *shared;
    switch (code) {
    case 5:
        return tr("账号不存在");
    case 6:
        return tr("密码错误");
    default:
        return otherErrorText(code);
    }
}

nlohmann::json PermitViewController::loginRequest(const std::string& account, const std::string& password)
{
    // Takes the plain password and hashes it here, so callers must not pass a digest. The "mobile"
    // entry carries the percent-escaped device information, not a telephone number.
    // PhoneRegViewController builds its login after a registration with this method too.
    return {{"accountname", account},
            {"password", Extension::MD5(password)},
            {"mobile", Utils::encodeToPercentEscapeString(Tools::getDeviceInfo())},
            {"method", "3"},
            {"path", "api/v1/Login.ashx"}};
}

void PermitViewController::loginButtonClick()
{
    const std::string account = smsforms::fieldText(*this, "accountTextfield");
    const std::string password = smsforms::fieldText(*this, "pwdTextField");
    const std::string error = validationError(account, password);
    if (!error.empty()) {
        SimpleDialog(error);
        return;
    }
    nlohmann::json request = loginRequest(account, password);
    // The reply may come after the screen has gone. The weak pointer does not keep the screen
    // alive, and the callback returns without doing anything if it can no longer be locked.
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithLoadingWithGetParam(
        std::move(request),
        [weak](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto me = std::dynamic_pointer_cast<PermitViewController>(weak.lock());
            if (!me)
                return;
            // completeLogin needs the body, so code 1 without one is handled as a failure.
            if (code == 1 && reply) {
                LoginFlow flow;
                flow.toast = tr("登录成功");
                flow.level = LoginFlow::Level::Login;
                flow.animated = true;
                completeLogin(*me, *reply, flow);
                return;
            }
            me->SimpleDialog(loginFailureText(code));
        },
        [](const NetError&) {});
}

} // namespace sdk
