/*
 * Signs a returning player in with a stored login token and lets them pick, delete or bind stored
 * accounts. viewDidLoad fills arrData_ from the store and builds the list, and each appearance
 * chooses the current account and its token. Login and both kinds of binding first verify
 * currentToken_ with the server, then go on to completeLogin, a binding screen or the provider's
 * page. List rows are indexes into arrData_ plus one last row for other ways to sign in, so
 * changes to arrData_ must be followed by a reload.
 */
#include "sdk/login/TokenViewController.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/LoginCompletion.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/StoredAccountRows.h"
#include "sdk/login/VerifyEmailViewController.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"

#include <algorithm>

namespace sdk {

namespace {

[[maybe_unused]] const bool kRegistered =
    (registerScreen("TokenViewController", [] { return std::make_shared<TokenViewController>(); }), true);

// Stores the account of a verified token and marks the user signed in.
VZLogInfo keepSignedIn(const nlohmann::json& reply)
{
    // For the paths that go on to a binding; a plain login hands its reply to completeLogin
    // instead.
    VZLogInfo info;
    info.parse(&reply);
    VZUserData::sharedUserData().saveUserDataAccountName(info);
    VZGlobalData::sharedGlobaDataInstance().userState = 3;
    return info;
}

constexpr double kPi = 3.14159265358979323846;
// The blue of the last row ("其他登录方式").
const Color kOtherWaysBlue{0.1644f, 0.7067f, 0.9111f, 1.f};

using accountrows::intOf;
using accountrows::textOf;

// A record's login token: kept in the secure store with the account, not in the record.
std::string tokenOf(const platform::PlistValue& rec)
{
    // Looked up by account name; callers take an empty result to mean that there is no token.
    return VZUserData::sharedUserData().getUserByAccountName(textOf(rec, "vz_accountname")).token;
}

} // namespace

void TokenViewController::viewDidLoad()
{
    // Centred for the scene as loaded: the bind row of the first stored
    // account changes the height below, and must not move the panel's top.
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
    createUI();
    // Comes before the taps are wired: it guarantees that accountTableView_ exists, and
    // listButtonClick uses it without a check.
    setUpTableView();
    onTap(*this, "listButton", &TokenViewController::listButtonClick);
    onTap(*this, "accountView", &TokenViewController::listButtonClick); // the account's frame is a button too
    onTap(*this, "loginButton", &TokenViewController::loginButtonClick);
    onTap(*this, "bindButton", &TokenViewController::BindButtonClick);
    onTap(*this, "butQQBind", &TokenViewController::BindQQ);
    onTap(*this, "butSinaWeiboBind", &TokenViewController::BindSinaWeibo);
}

void TokenViewController::viewWillAppear()
{
    // Done at each appearance, so an account stored or changed by another screen is picked up. It
    // precedes the automatic login, which needs currentToken_.
    setAccountAndToken();
    if (QuenrixPlatform::sharedUserData().isAutoLogin)
        if (auto d = dispatch()) {
            std::weak_ptr<ViewController> weak = weak_from_this();
            // Posted with a 10 ms delay so that this appearance finishes first; the weak pointer
            // drops the login if the screen is gone by then.
            d->afterOnMain(10, [weak] {
                if (auto me = std::dynamic_pointer_cast<TokenViewController>(weak.lock()))
                    me->loginButtonClick();
            });
        }
}

void TokenViewController::createUI()
{
    if (auto v = outlet<View>("accountView"))
        setMyViewLayer(*v);
    for (const char* name : {"loginButton", "bindButton"})
        if (auto b = outlet<Button>(name))
            createBlueButton(*b, 20);
}

void TokenViewController::setUpTableView()
{
    // Cleared first, so a repeated call rebuilds the list and does not append to it.
    arrData_.clear();
    for (const auto& entry : VZUserData::sharedUserData().readUserdata().entries())
        arrData_.push_back(entry.second);
    // A first layout from the first record; currentAccount() lays the row out again for the
    // account that is really current.
    placeBindRow(!arrData_.empty() && intOf(arrData_.front(), "vz_isbind") == 1);
    // The table is looked up and styled once. If the scene has none, one is made and added to the
    // panel.
    if (!accountTableView_) {
        accountTableView_ = outlet<TableView>("accountTableView");
        if (!accountTableView_) {
            accountTableView_ = std::make_shared<TableView>();
            if (auto bg = outlet<View>("bgView"))
                bg->subviews.push_back(accountTableView_);
        }
        // The list hangs directly below the account frame: a frame at y 40 with height 40 puts it
        // at y 80.
        if (auto anchor = outlet<View>("accountView")) {
            accountTableView_->frame.x = anchor->frame.x;
            accountTableView_->frame.y = anchor->frame.y + anchor->frame.height;
            accountTableView_->frame.width = anchor->frame.width;
        }
        accountTableView_->cornerRadius = 20;
        accountTableView_->borderColor = panelGrey();
        accountTableView_->borderWidth = 1;
    }
    reloadTableViewHeigth();
    accountTableView_->rowHeight = kRowHeight;
    // One row more than there are accounts: the row whose index equals arrData_.size() is the one
    // for other ways. The callbacks read arrData_ when called, so they need no rewiring after a
    // deletion.
    accountTableView_->numberOfRows = [this] { return static_cast<int>(arrData_.size()) + 1; };
    accountTableView_->textOfRow = [this](int row) {
        return static_cast<std::size_t>(row) == arrData_.size() ? tr(kOtherWays) : showCellTextForType(row);
    };
    accountTableView_->didSelectRow = [this](int row) { selectRow(row); };
    accountTableView_->viewsOfRow = [this](int row) { return viewsOfRow(row); };
    accountTableView_->hidden = true;
    isAccountListShow_ = false;
}

void TokenViewController::reloadTableViewHeigth()
{
    // Up to two accounts the list is as high as its rows: none gives one row, two give three. From
    // three accounts on the height stays at kMaxListHeight.
    if (accountTableView_)
        accountTableView_->frame.height =
            arrData_.size() <= 2 ? kRowHeight * static_cast<double>(arrData_.size() + 1) : kMaxListHeight;
}

void TokenViewController::setAccountAndToken()
{
    auto& store = VZUserData::sharedUserData();
    // Reads the store afresh at each call, since the current account may be changed between the
    // two calls below.
    auto tokenOfCurrent = [&store]() -> std::optional<std::string> {
        const VZUserInfo u = store.getUserByAccountName(store.getUserDataForStringKey("vz_accountname"));
        return u.token.empty() ? std::nullopt : std::optional<std::string>(u.token);
    };
    currentToken_ = tokenOfCurrent();
    // The current account has no token, so the first stored record is made current and asked in
    // its turn. It may have none either; currentToken_ then stays empty and the login and binding
    // requests are not sent. With no records at all, label and layout are left alone.
    if (!currentToken_) {
        if (arrData_.empty())
            return;
        store.saveCurrentUserData(arrData_.front());
        currentToken_ = tokenOfCurrent();
    }
    currentAccount();
}

void TokenViewController::currentAccount()
{
    auto& store = VZUserData::sharedUserData();
    const VZUserInfo u = store.getUserByAccountName(store.getUserDataForStringKey("vz_accountname"));
    std::string text;
    bool bound = false;
    // Shows the mobile, else the e-mail, else the nickname of a type 4 or 5 account, else the
    // account name. Only a bound mobile takes the bind button away; a bound e-mail leaves it.
    if (u.isBind == 1) {
        text = u.mobile;
        bound = true;
    } else if (u.isbindemail == 1) {
        text = u.emailvz;
    } else if ((u.userType == 5 || u.userType == 4) && !u.thirdnickname.empty()) {
        text = u.thirdnickname;
    } else {
        text = u.accountName;
    }
    if (auto lab = outlet<Label>("accountLab"))
        lab->text = text;
    placeBindRow(bound);
}

void TokenViewController::placeBindRow(bool bound)
{
    auto bind = outlet<Button>("bindButton");
    auto qq = outlet<Button>("butQQBind");
    if (!bind || !qq || !view())
        return;
    // Measured once, on the layout as loaded.
    if (bindRowHeight_ < 0) {
        // A negative height means not measured yet. Measuring later would read frames that this
        // method has already moved.
        bindRowHeight_ = qq->frame.y - bind->frame.y;
        fullHeight_ = view()->frame.height;
    }
    bind->hidden = bound;
    // With the phone bound its button goes and what lies under it moves up
    // into its place: the screen is that much lower, with no empty gap.
    const double up = bound ? bindRowHeight_ : 0;
    // Placed from the measured values, so repeated calls don't add up. With the bind button at
    // 150, the QQ button at 200 and a height of 350, the row is 50: bound puts these buttons at
    // 150 and the height at 300, unbound gives 200 and 350 again.
    for (const char* name : {"butQQBind", "butSinaWeiboBind"})
        if (auto b = outlet<Button>(name))
            b->frame.y = bind->frame.y + bindRowHeight_ - up;
    view()->frame.height = fullHeight_ - up;
    if (auto bg = outlet<View>("bgView"))
        bg->frame.height = fullHeight_ - up;
}

std::string TokenViewController::showCellText(int row) const
{
    // Also covers the last row, which has no record behind it.
    if (row < 0 || static_cast<std::size_t>(row) >= arrData_.size())
        return std::string();
    const auto& rec = arrData_[row];
    const std::int64_t type = intOf(rec, "vz_usertype");
    // The same order of preference as currentAccount(), so a picked row and the current account
    // are named alike. The text is bare; showCellTextForType gives the one with a prefix.
    if (intOf(rec, "vz_isbind") == 1)
        return textOf(rec, "vz_mobile");
    if (intOf(rec, "vz_isbindemail") == 1)
        return textOf(rec, "vz_email");
    if ((type == 5 || type == 4) && !textOf(rec, "vz_thirdnickname").empty())
        return textOf(rec, "vz_thirdnickname");
    return textOf(rec, "vz_accountname");
}

std::string TokenViewController::showCellTextForType(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= arrData_.size())
        return std::string();
    return accountrows::rowLabel(arrData_[row]);
}

std::vector<std::shared_ptr<View>> TokenViewController::viewsOfRow(int row)
{
    std::vector<std::shared_ptr<View>> out;
    // Compares with > where the text methods use >=, because the row just past the accounts is
    // valid here.
    if (row < 0 || static_cast<std::size_t>(row) > arrData_.size())
        return out;
    const bool last = static_cast<std::size_t>(row) == arrData_.size();
    if (last) {
        auto other = std::make_shared<Label>();
        other->frame = {0, 0, accountTableView_ ? accountTableView_->frame.width : 0, kRowHeight};
        other->text = tr(kOtherWays);
        other->alignment = TextAlignment::Center;
        other->textColor = Color::white();
        other->font.size = 16;
        other->backgroundColor = kOtherWaysBlue;
        out.push_back(other);
    }
    auto del = std::make_shared<Button>();
    del->tag = kDeleteTag;
    del->frame = {205, 10, 20, 20};
    auto miss = std::make_shared<Image>();
    miss->name = "dodev_image_miss";
    if (auto bundle = StoryboardFactory::getResourceBundle())
        miss->file = *bundle + "/dodev_image_miss.png";
    miss->size = {20, 20};
    del->setBackgroundImage(miss, ControlState::Normal);
    del->setTitle("×", ControlState::Normal);
    del->setTitleColor(Color::rgb255(90, 90, 90), ControlState::Normal);
    // The last row gets the button as well, but hidden, as there is no account to delete.
    del->hidden = last;
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The index is fixed when the row's views are made. A deletion shifts the rows behind it, so
    // confirmDelete reloads the table.
    del->onTouchUpInside = [weak, row](Button&) {
        if (auto me = std::dynamic_pointer_cast<TokenViewController>(weak.lock()))
            me->deleAccount(row);
    };
    out.push_back(del);
    return out;
}

void TokenViewController::selectRow(int row)
{
    // Undoes the turn listButtonClick made when it opened the list; done before the row is looked
    // at, so the last row turns the arrow back too.
    turnListImage(kPi);
    if (row < 0)
        return;
    // The last row leads to the other sign-in ways and leaves the current account untouched.
    if (static_cast<std::size_t>(row) >= arrData_.size()) {
        jumpCheckLoginView();
        return;
    }
    const auto& rec = arrData_[row];
    // The screen is laid out for the account picked: its 绑定手机 row is
    // there or gone as for that account, not as for the one shown first.
    placeBindRow(intOf(rec, "vz_isbind") == 1);
    currentAccountName = showCellText(row);
    if (auto lab = outlet<Label>("accountLab"))
        lab->text = currentAccountName;
    // The next verification uses this token. Only currentToken_ changes here; the store's current
    // account is not rewritten. An account without a token leaves it empty, and then no request is
    // sent.
    const std::string token = tokenOf(rec);
    currentToken_ = token.empty() ? std::nullopt : std::optional<std::string>(token);
    accountTableView_->hidden = true;
    isAccountListShow_ = false;
    if (auto b = outlet<Button>("loginButton"))
        b->hidden = false;
    accountTableView_->reloadData();
}

void TokenViewController::turnListImage(double by)
{
    // The angle adds up, so each opening turn of minus pi needs one closing turn of pi to bring
    // the arrow back.
    listImageRotation_ += by;
    if (auto arrow = outlet<ImageView>("listImage"))
        arrow->rotation = listImageRotation_;
}

void TokenViewController::listButtonClick()
{
    // Opening ends here; the lines below only serve closing, which also scrolls the list back to
    // its top.
    if (!isAccountListShow_) {
        accountTableView_->hidden = false;
        isAccountListShow_ = true;
        turnListImage(-kPi);
        return;
    }
    if (auto b = outlet<Button>("loginButton"))
        b->hidden = false;
    accountTableView_->hidden = true;
    accountTableView_->contentOffset = 0;
    isAccountListShow_ = false;
    turnListImage(kPi);
    // The current account is recognised by its token, not by a row number. Without a token or a
    // matching record the layout stays as it is.
    for (const auto& rec : arrData_)
        if (currentToken_ && tokenOf(rec) == *currentToken_) {
            placeBindRow(intOf(rec, "vz_isbind") != 0);
            break;
        }
}

void TokenViewController::deleAccount(int row)
{
    auto* h = anyHost();
    if (!h || row < 0 || static_cast<std::size_t>(row) >= arrData_.size())
        return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Buttons count from 0 in the order of the titles, so 1 is the confirming one and cancelling
    // does nothing.
    h->showAlert({tr("温馨提示"), tr("确定要删除该账号"), {tr("取消"), tr("确定")}, [weak, row](int button) {
                      if (auto me = std::dynamic_pointer_cast<TokenViewController>(weak.lock()); me && button == 1)
                          me->confirmDelete(row);
                  },
                  0});
}

void TokenViewController::confirmDelete(int row)
{
    // Checked again because the list may have changed while the alert was open.
    if (row < 0 || static_cast<std::size_t>(row) >= arrData_.size())
        return;
    // Read before the erase, which destroys the record holding it.
    const std::string name = textOf(arrData_[row], "vz_accountname");
    arrData_.erase(arrData_.begin() + row);
    VZUserData::sharedUserData().delUser(name);
    // Runs after both the list and the store have lost the account: if it was the current one, the
    // first remaining record takes its place.
    setAccountAndToken();
    reloadTableViewHeigth();
    accountTableView_->reloadData();
    // Nothing is left to sign in with: the token is dropped, the list closed and the player sent
    // on to the other sign-in.
    if (arrData_.empty()) {
        currentToken_.reset();
        accountTableView_->hidden = true;
        isAccountListShow_ = false;
        jumpCheckLoginView();
    }
}

std::string TokenViewController::failureText(std::int64_t code)
{
    // A shared text wins; otherErrorText serves the remaining codes.
    return sharedReplyText(code).value_or(otherErrorText(code));
}

nlohmann::json TokenViewController::verifyTokenRequest() const
{
    // Both callers return early without a token, so the empty fallback isn't what they send.
    return {{"token", currentToken_.value_or("")},
            {"mobile", Utils::encodeToPercentEscapeString(Tools::getDeviceInfo())},
            {"method", "31"},
            {"path", "api/v1/VerifyToken.ashx"}};
}

void TokenViewController::LoginInterface(int action)
{
    if (!currentToken_)
        return;
    nlohmann::json request = verifyTokenRequest();
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithLoadingWithGetParam(
        std::move(request),
        [weak, action](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto me = std::dynamic_pointer_cast<TokenViewController>(weak.lock());
            if (!me)
                return;
            if (code == 1 && reply) {
                // Action 2 stores the verified account and goes on to binding; other values
                // complete the login.
                if (action == 2) {
                    me->jumpBindView(keepSignedIn(*reply));
                    return;
                }
                LoginFlow flow;
                flow.toast = tr("登录成功");
                flow.level = LoginFlow::Level::Login;
                flow.animated = false;
                completeLogin(*me, *reply, flow);
                return;
            }
            me->tokenRefused(code);
        },
        [](const NetError&) {});
}

void TokenViewController::tokenRefused(std::int64_t code)
{
    // Codes 5 and 6 mean that the token no longer serves: once the alert is confirmed, the player
    // goes to the other sign-in. Other codes keep the screen, show their text and set userState to
    // 2.
    if (code == 5 || code == 6) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        if (auto* h = anyHost())
            h->showAlert({tr("温馨提示"), tr("token无效，请重新登录"), {tr("确定")}, [weak](int button) {
                              auto s = std::dynamic_pointer_cast<TokenViewController>(weak.lock());
                              if (!s || button != 0)
                                  return;
                              s->accountTableView_->hidden = true;
                              s->isAccountListShow_ = false;
                              s->jumpCheckLoginView();
                          }});
        return;
    }
    SimpleDialog(failureText(code));
    VZGlobalData::sharedGlobaDataInstance().userState = 2;
}

void TokenViewController::BindThirdPlatformAccount(std::int64_t type)
{
    // Binding takes three steps: verify the token, fetch the provider's page, present it. The
    // outcome comes back through thirdBindCodeGetSuccess. Each step locks the weak pointer again,
    // as the screen may go away between them.
    if (!currentToken_)
        return;
    nlohmann::json request = verifyTokenRequest();
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithLoadingWithGetParam(
        std::move(request),
        [weak, type](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto me = std::dynamic_pointer_cast<TokenViewController>(weak.lock());
            if (!me)
                return;
            if (code != 1 || !reply) {
                me->tokenRefused(code);
                return;
            }
            keepSignedIn(*reply);
            // For other types the verified account is stored, but no page is opened.
            if (type != kBindQQ && type != kBindWeibo)
                return;
            // The web API numbers the providers "2" for QQ and "1" for Weibo, apart from the
            // action type, which travels on unchanged to present().
            ThirdLoginViewController::requestPage(type == kBindQQ ? "2" : "1", [weak, type](const std::string& url) {
                auto self = std::dynamic_pointer_cast<TokenViewController>(weak.lock());
                // The login delegate stays empty, since this screen only waits for a binding.
                if (auto* h = self ? self->anyHost() : nullptr)
                    ThirdLoginViewController::present(*h, url, type, {}, self);
            });
        },
        [](const NetError&) {});
}

void TokenViewController::thirdBindCodeGetSuccess(std::int64_t actionType, const std::string& state,
                                                  const std::string& code)
{
    // "other" carries the provider's state, which is empty for Weibo. currentAccount() is
    // qualified because this class has a method of that name, which hides the base one and returns
    // nothing.
    nlohmann::json request = {{"type", actionType == kBindQQ ? "2" : "1"},
                              {"code", code},
                              {"other", state},
                              {"mobile", Utils::encodeToPercentEscapeString(Tools::getDeviceInfo())},
                              {"action", "2"},
                              {"platformid", BestViewController::currentAccount().second},
                              {"method", "29"},
                              {"path", "api/v1/ThirdVerify.ashx"}};
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        std::move(request),
        [weak](const std::optional<nlohmann::json>& reply, std::int64_t replyCode) {
            auto me = std::dynamic_pointer_cast<TokenViewController>(weak.lock());
            if (!me)
                return;
            // A refusal leaves the screen open with its text, and the player can start the binding
            // again.
            if (replyCode != 1 || !reply) {
                me->ErrorDialog(bindFailureText(replyCode));
                return;
            }
            // A binding ends a sign-in like any other: through the real-name gate.
            LoginFlow flow;
            flow.toast = tr("绑定成功");
            flow.level = LoginFlow::Level::Login;
            flow.animated = true;
            completeLogin(*me, *reply, flow);
        },
        [](const NetError&) {});
}

std::string TokenViewController::bindFailureText(std::int64_t code)
{
    // The binding is a "ThirdVerify" request: its texts but for the two that
    // say the binding failed.
    switch (code) {
    // Codes 9 and 10 must be caught here, before the general table is asked.
    case 9:
        return tr("绑定失败！第三方账号已绑定其他{AccountBrand}账号");
    case 10:
        return tr("绑定失败！该账号已绑定,不需要重新绑定");
    default:
        return LoginViewController::thirdVerifyFailureText(code);
    }
}

void TokenViewController::jumpBindView(const VZLogInfo& info)
{
    // The mobile is already bound, so there is nothing to open; the label and the bind row are
    // brought up to date.
    if (info.isBind == 1) {
        currentAccount();
        return;
    }
    // An account with a bound e-mail goes to the e-mail check and not straight to the mobile form.
    if (info.isbindemail == 1) {
        auto next = std::dynamic_pointer_cast<VerifyEmailViewController>(
            StoryboardFactory::instantiate("DODEV", "VerifyEmailViewController"));
        auto* h = anyHost();
        if (!next || !h)
            return;
        // The address and the container are set before the push, so the new screen has them when
        // it comes up.
        next->emailString = info.email.value_or("");
        next->setContainer(container());
        h->push(next, false);
        return;
    }
    // Neither mobile nor e-mail is bound: the player goes directly to binding a mobile.
    pushScreen("BindMobileViewController");
}

} // namespace sdk
