/*
 * Runs the user centre: a tab bar page that switches titles, pushes the other tabs' pages and
 * signs the account out, and the account page that lives on its outlets. The tab bar page owns the
 * account page and forwards loading and appearing to it, so `viewDidLoad` must run before `home()`
 * or `viewWillAppear` is used. Account data is read afresh from the stored account whenever it is
 * needed, while the balance comes from a web request and is kept for the recharge centre. Button
 * handlers and replies hold the tab bar page weakly and do nothing once it is gone.
 */
#include "sdk/usercenter/UserCenterMain.h"

#include "sdk/core/NotificationCenter.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/PayAccount.h"
#include "sdk/pay/PayCenterViewController.h"
#include "sdk/usercenter/AccountForms.h"
#include "sdk/usercenter/ChangePwdPages.h"
#include "sdk/usercenter/UserCenterPages.h"

namespace sdk {

namespace {

// Registered during static initialisation under the storyboard's identifier, which differs from
// the class name. `TabbarMenuView::openUserCenter` asks for the page by this identifier.
const struct Registrar {
    Registrar() { registerScreen("NavViewController", [] { return std::make_shared<TabbarViewController>(); }); }
} g_registrar;

const Color kDotRed{1, 0, 0, 1};
constexpr double kBelowAccountBlock = 16;

} // namespace

// ---- the tab bar page

void TabbarViewController::viewDidLoad()
{
    // The navigation bar's title is white.
    if (auto l = outlet<Label>("titleLabel"))
        l->textColor = Color::white();
    // The page holds its buttons, so a strong pointer in their handlers would keep the page alive
    // in a cycle.
    std::weak_ptr<ViewController> self = shared_from_this();
    auto tab = [&](const char* name, int index) {
        if (auto b = outlet<Button>(name))
            b->onTouchUpInside = [self, index](Button&) {
                if (auto p = std::static_pointer_cast<TabbarViewController>(self.lock()))
                    p->tabBarControllerDidSelect(index);
            };
    };
    tab("homeTab", 0);
    tab("bbsTab", 1);
    tab("zoneTab", 2);
    tab("moreTab", 3);
    usercenter::onTap(*this, "backButton", &TabbarViewController::backClick);
    usercenter::onTap(*this, "switchButton", &TabbarViewController::switchAcccountClick);
    // The account page keeps a reference to this page and is owned by it, so the reference stays
    // valid for its whole life.
    home_ = std::make_unique<MainViewController>(*this);
    home_->viewDidLoad();
}

void TabbarViewController::viewWillAppear()
{
    // The first appearance takes the title and tab passed in by the opener. The flag is set before
    // a tab's page is pushed, so coming back from that page takes the other path. With tab 1 the
    // home tab is filled first, the forum page is pushed over it, and going back leads to home.
    if (!shown_) {
        shown_ = true;
        if (auto t = value<std::string>("navigationTitle"))
            title = *t;
        if (auto l = outlet<Label>("titleLabel"))
            l->text = title;
        home_->viewWillAppear();
        // The toolbar's forum and zone entries show their tab at once.
        if (const int* tab = value<int>("selectedIndex"); tab && (*tab == 1 || *tab == 2))
            tabBarControllerDidSelect(*tab);
        return;
    }
    // Back from a pushed page: the home tab again.
    tabBarControllerDidSelect(0);
    home_->viewWillAppear();
}

void TabbarViewController::tabBarControllerDidSelect(int index)
{
    const char* const titles[] = {"首页", "论坛", "专区", "更多"};
    static const char* const pages[] = {nullptr, "BBSViewController", "ZoneViewController", "MoreViewController"};
    // The index selects from both tables, so they must keep the same order and length; anything
    // outside 0 to 3 changes nothing.
    if (index < 0 || index > 3)
        return;
    selected_ = index;
    title = tr(titles[index]);
    if (auto l = outlet<Label>("titleLabel"))
        l->text = title;
    // Home has no page of its own, so choosing it changes only the selection and the title.
    if (!pages[index] || !host())
        return;
    if (auto page = StoryboardFactory::instantiate(storyboard(), pages[index]))
        host()->push(page, true);
}

void TabbarViewController::backClick()
{
    if (host())
        host()->dismiss(shared_from_this(), true, {});
}

void TabbarViewController::switchAcccountClick()
{
    auto h = host();
    if (!h)
        return;
    std::weak_ptr<ViewController> self = shared_from_this();
    h->showAlert({tr("温馨提示"), tr(kSwitchQuestion), {tr("取消"), tr("确定 ")}, [self](int index) {
                      if (auto p = std::static_pointer_cast<TabbarViewController>(self.lock()))
                          p->alertViewDidDismissWithButtonIndex(index);
                  },
                  0});
}

void TabbarViewController::alertViewDidDismissWithButtonIndex(int index)
{
    // Index 1 is "确定 ", the second button of the alert; cancelling keeps the account.
    if (index != 1 || !host())
        return;
    // The sign-out is the dismissal's completion handler. `setCutAccount` is static, so the
    // handler needs no pointer to the page being closed.
    host()->dismiss(shared_from_this(), true, [] { setCutAccount(); });
}

void TabbarViewController::setCutAccount()
{
    auto& global = VZGlobalData::sharedGlobaDataInstance();
    // With state 1, a tap on the floating button asks for a sign-in instead of opening the menu.
    global.userState = 1;
    auto& platform = QuenrixPlatform::sharedUserData();
    // Cleared before the result is sent, so the game's delegate no longer finds the old user
    // information when it is called.
    platform.gameUserInfo.reset();
    platform.sendCutResult(global.userState, usercenter::signOutRecord(usercenter::currentAccount()));
}

// ---- the account page

void MainViewController::viewDidLoad()
{
    // When the flag is off, the balance and recharge views are hidden and the gap they leave is
    // closed. They stay outlets, so later code may still write to their labels.
    is_JailBreak = sdkConfig()->jailBreak;
    if (!is_JailBreak) {
        for (const char* name : {"muvCoinLab", "rechargeView", "labRemainingMon", "paymuvButton"})
            if (auto v = page_.outlet<View>(name))
                v->hidden = true;
        // The lower block (and what lies on it) moves up to 16 points under the account block.
        auto top = page_.outlet<View>("topView");
        auto other = page_.outlet<View>("otherView");
        if (top && other) {
            // The old edges are saved before anything moves, as they decide which views lie on the
            // block.
            const double oldTop = other->frame.y, oldBottom = other->frame.y + other->frame.height;
            // The shift is negative when the block moves up. With an account block from 80 to 200
            // and the lower block at 300, it is 200 + 16 - 300 = -84, and a view at 310 goes to
            // 226.
            const double by = top->frame.y + top->frame.height + kBelowAccountBlock - oldTop;
            // A view belongs to the block when its top edge lies within it, the bottom edge
            // excluded. The block itself is left out here and moved once after the loop.
            for (const auto& [name, v] : page_.outlets())
                if (v != other && v->frame.y >= oldTop && v->frame.y < oldBottom)
                    v->frame.y += by;
            other->frame.y += by;
        }
    }
    for (const char* name : {"paymuvButton", "myMessageButton", "bindPhoneButton", "changePwdButton"})
        if (auto b = page_.outlet<Button>(name)) {
            void (MainViewController::*action)() = nullptr;
            // Copied to a string so that the comparisons below look at the text; on plain `const
            // char*` they would compare addresses. The last branch serves "changePwdButton", so a
            // name added to the list needs a branch of its own.
            const std::string n = name;
            action = n == "paymuvButton"      ? &MainViewController::payCenterButtonClick
                     : n == "myMessageButton" ? &MainViewController::myMessageButtonClick
                     : n == "bindPhoneButton" ? &MainViewController::bindPhoneButtonClick
                                              : &MainViewController::changePasswordButtonClick;
            std::weak_ptr<ViewController> self = page_.shared_from_this();
            b->onTouchUpInside = [self, action](Button&) {
                // The account page is reached through its owner at the time of the tap, so one
                // weak pointer guards both objects.
                if (auto p = std::static_pointer_cast<TabbarViewController>(self.lock()))
                    ((p->home()).*action)();
            };
        }
    isNewMessage();
}

// Runs on the first appearance and again after each return from a pushed page, so a mobile bound
// there shows without reopening the user centre.
void MainViewController::viewWillAppear()
{
    getAccountAndCoin();
    setIsBindLabState();
}

std::string MainViewController::coinFailureText(std::int64_t code)
{
    static const usercenter::CodeTable table{{{5, "Token不存在"}, {6, "Token过期"}, {7, "其他错误"}},
                                             usercenter::CodeTable::Others::NoMessage};
    return table.text(code);
}

// Asks for the balance and fills the account and balance labels when the reply comes. The token is
// read when the request is made. A network error leaves the labels and the kept balance as they
// were.
void MainViewController::getAccountAndCoin()
{
    std::weak_ptr<ViewController> self = page_.shared_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", usercenter::currentAccount().token}},
        [self](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            // The user centre may have been closed while the request was under way.
            auto p = std::static_pointer_cast<TabbarViewController>(self.lock());
            if (!p)
                return;
            // Code 1 is success, but it also needs a body; without one the reply is handled as a
            // failure.
            if (code != 1 || !reply) {
                usercenter::notice(coinFailureText(code));
                return;
            }
            MainViewController& me = p->home();
            // The account is read again here, since it may have changed since the request. A bound
            // account is shown by its mobile, any other by its name.
            const VZUserInfo u = usercenter::currentAccount();
            if (auto l = p->outlet<Label>("accountLab"))
                l->text = u.isBind == 1 ? u.mobile : u.accountName;
            // A reply without a usable "coin" counts as 0. The number is kept because
            // `payCenterButtonClick` passes it on.
            me.mGetMuvmenoy = pay::integerOf(reply->contains("coin") ? &(*reply)["coin"] : nullptr).value_or(0);
            if (auto l = p->outlet<Label>("muvCoinLab"))
                l->text = std::to_string(me.mGetMuvmenoy) + " " + sdkText(textkey::CurrencyName);
        },
        [](const NetError&) {});
}

// Called once, from `viewDidLoad`: each call adds another dot to the label.
void MainViewController::isNewMessage()
{
    auto label = page_.outlet<Label>("isMessageLab");
    if (!label)
        return;
    tipsView = std::make_shared<View>();
    // Centred on the label's height: a label 30 points high puts the 10-point dot at y = 10.
    tipsView->frame = {0, (label->frame.height - 10) / 2, 10, 10};
    tipsView->clipsToBounds = true;
    tipsView->cornerRadius = 5;
    tipsView->userInteractionEnabled = false;
    label->subviews.push_back(tipsView);
    const bool unread = usercenter::currentAccount().isMsg == 60;
    label->text = unread ? tr("有新消息") : tr("暂无消息");
    tipsView->backgroundColor = unread ? kDotRed : Color::clear();
}

void MainViewController::setIsBindLabState()
{
    // Only 1 counts as bound; any other value shows the unbound texts.
    const bool bound = usercenter::currentAccount().isBind == 1;
    if (auto b = page_.outlet<Button>("bindPhoneButton"))
        b->setTitle(bound ? tr("换绑手机") : tr("绑定手机"), ControlState::Normal);
    if (auto l = page_.outlet<Label>("isBindLab"))
        l->text = bound ? tr("已绑定") : tr("未绑定");
}

void MainViewController::state()
{
    auto& users = VZUserData::sharedUserData();
    // 61 replaces the unread mark 60. It is stored before the notification is posted, because the
    // toolbar's observer reads the mark again to colour its dots.
    users.setUserDataForLocalDataIntegerKey(users.getUserDataForStringKey("vz_accountname"), "vz_msg", 61, "");
    NotificationCenter::defaultCenter().post("tongzhiIsNewMessage");
    if (auto l = page_.outlet<Label>("isMessageLab"))
        l->text = tr("暂无消息");
    // There is no dot when the page has no message label, as `isNewMessage` then returns early.
    if (tipsView)
        tipsView->backgroundColor = Color::clear();
}

// Only makes the page; the caller sets its values and pushes it. The result is null when there is
// no host either, so a caller holding a page may use `page_.host()` without checking it again.
ViewControllerPtr MainViewController::open(const char* storyboard, const char* identifier, bool hidesBottomBar)
{
    auto page = StoryboardFactory::instantiate(storyboard, identifier);
    if (!page || !page_.host()) {
        sdkLog(std::string("no page ") + identifier);
        return nullptr;
    }
    page->setValue("hidesBottomBarWhenPushed", hidesBottomBar);
    return page;
}

void MainViewController::payCenterButtonClick()
{
    auto page = open("PayCenter", "PayCenterViewController", false);
    if (!page)
        return;
    // The factory returns the base type, so the fields of the recharge page are reached by a
    // checked cast. They are filled before the push; the balance is the last one received, or 0
    // before any reply.
    if (auto pay = std::dynamic_pointer_cast<PayCenterViewController>(page)) {
        pay->setAccoutMoney(mGetMuvmenoy);
        pay->nPrePage = 1;
    }
    page_.host()->push(page, true);
}

void MainViewController::myMessageButtonClick()
{
    // Comes first, so the messages count as read even if their page cannot be made.
    state();
    if (auto page = open("UserCenter", "MyMessageViewController", false))
        page_.host()->push(page, true);
}

void MainViewController::bindPhoned()
{
    if (auto page = open("UserCenter", "BindPhoneViewController", true))
        page_.host()->push(page, true);
}

void MainViewController::changeBind()
{
    if (auto page = open("UserCenter", "ChangeBindViewController", true))
        page_.host()->push(page, true);
}

// The text is passed twice, as a named value on every page and in the member when the page really
// is a `Page`. Both are set before the push, so the page has them when it is shown. Leaving the
// cast unchecked would break on a page of another type.
template <class Page>
void MainViewController::pushWithText(const char* identifier, const char* key, const std::string& text,
                                      std::string Page::*member)
{
    auto page = open("UserCenter", identifier, true);
    if (!page)
        return;
    page->setValue(key, text);
    if (auto p = std::dynamic_pointer_cast<Page>(page))
        (*p).*member = text;
    page_.host()->push(page, true);
}

// Both account buttons lead here when no mobile is bound but an e-mail address is.
void MainViewController::verifyEmail()
{
    pushWithText("EmailViewController", "emailString", usercenter::currentAccount().emailvz,
                 &EmailViewController::emailString);
}

void MainViewController::NotBind()
{
    pushWithText("NotBindChangePwdViewController", "accountString", usercenter::currentAccount().accountName,
                 &NotBindChangePwdViewController::accountString);
}

void MainViewController::changePwd()
{
    if (auto page = open("UserCenter", "ChangePwdViewController", true))
        page_.host()->push(page, true);
}

// The bound mobile decides first, then the e-mail: `isBind` 1 goes to the change page whatever
// `isbindemail` holds, 0 with 1 goes to the e-mail page, and 0 with 0 goes to the first binding.
// Other values open nothing.
void MainViewController::bindPhoneButtonClick()
{
    const VZUserInfo u = usercenter::currentAccount();
    if (u.isBind == 1)
        changeBind();
    else if (u.isBind == 0 && u.isbindemail == 1)
        verifyEmail();
    else if (u.isBind == 0 && u.isbindemail == 0)
        bindPhoned();
}

// Chooses by the same flags as `bindPhoneButtonClick`, with password pages at both ends. An
// account with neither mobile nor e-mail gets the page that receives its account name.
void MainViewController::changePasswordButtonClick()
{
    const VZUserInfo u = usercenter::currentAccount();
    if (u.isBind == 1)
        changePwd();
    else if (u.isBind == 0 && u.isbindemail == 1)
        verifyEmail();
    else if (u.isBind == 0 && u.isbindemail == 0)
        NotBind();
}

} // namespace sdk
