// Every SDK form in the game window (under Xvfb) walked by the window
// system's own keys: the first field clicked, each field typed into and Tab
// to the next, in the order the fields are drawn (top to bottom, then left
// to right); each field read back, each password typed into stars; Shift+Tab
// back up the form, Return down it, and Return in the last field sends the
// form.
#include "SdkDrawFixture.h"

#include "sdk/core/StoryboardFactory.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>
#include <vector>

using namespace irr;

namespace {

using sdkdraw::focusedBox;

class SdkFormKeysDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkFormKeysDraw() : SdkScreensDraw(L"sdk form keys") {}
};

} // namespace

TEST_F(SdkFormKeysDraw, TabShiftTabAndReturnWalkEachFormInTheOrderDrawnAndReturnInTheLastSendsIt)
{
    ASSERT_TRUE(xserver().valid()) << "no X window";
    struct Form {
        const char* storyboard;
        const char* identifier;
        std::vector<std::pair<const char*, const char*>> fields; // name and what is typed, in the order drawn
        const char* sent; // the request Return in the last field sends
    } forms[] = {
        {"DODEV", "PermitViewController", {{"accountTextfield", "player1"}, {"pwdTextField", "secret1"}},
         "api/v1/Login.ashx"},
        {"DODEV", "PhoneRegViewController",
         {{"phoneTextField", "13912345678"}, {"codeTextField", "123456"}, {"pwdTextField", "secret1"}},
         "api/v1/Register.ashx"},
        {"DODEV", "BindMobileViewController",
         {{"phonetextField", "13912345678"}, {"codeTextField", "123456"}, {"pwdTextField", "secret1"}},
         "api/v1/BindMobile.ashx"},
        {"DODEV", "ResetPwdViewController", {{"accountTextField", "123456"}, {"pwdTextField", "secret1"}},
         "api/v1/ResetPassword.ashx"},
        {"DODEV", "FindPwdViewController", {{"accountTexefield", "player1"}}, "api/v1/IsBindMobile.ashx"},
        {"DODEV", "IDVerifyViewController", {{"textFieldIdCardNum", "110101199003071234"}, {"textFieldIdCardName", "wang"}},
         "api/v1/BindIdentity.ashx"},
        {"UserCenter", "ChangePwdViewController", {{"codeTextField", "123456"}, {"pwdTextField", "secret1"}},
         "api/v1/ResetPassword.ashx"},
        {"UserCenter", "BindPhoneViewController",
         {{"phoneTextField", "13912345678"}, {"codeTextField", "123456"}, {"passwordTextField", "secret1"}},
         "api/v1/BindMobile.ashx"},
        {"UserCenter", "ChangeBindViewController", {{"codeTextField", "123456"}}, "api/v1/ChangeMobileStep2.ashx"},
        {"UserCenter", "OtherChangeBindViewController", {{"phoneTextField", "13912345678"}, {"codeTextField", "123456"}},
         "api/v1/ChangeMobileStep4.ashx"},
    };
    gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    sdk::setScreenHost(gui);
    for (const auto& form : forms) {
        SCOPED_TRACE(form.identifier);
        auto page = sdk::StoryboardFactory::instantiate(form.storyboard, form.identifier);
        ASSERT_TRUE(page);
        gui->present(page, false, {});
        dispatch->runMain();
        ASSERT_EQ(page, gui->topScreen());
        // What the form sends (some ask for a code as they open: not counted).
        const std::size_t before = transport->sentTo(form.sent).size();
        auto sends = [&] { return transport->sentTo(form.sent).size() - before; };
        std::vector<std::shared_ptr<sdk::TextField>> fields;
        for (const auto& f : form.fields) {
            fields.push_back(page->outlet<sdk::TextField>(f.first));
            ASSERT_TRUE(fields.back()) << f.first;
            fields.back()->text.clear();
        }
        ASSERT_EQ(fields, page->fieldsInDrawnOrder());
        const std::size_t n = fields.size();
        // The field with the keys, in the model and in the window.
        auto keysIn = [&](std::size_t i) {
            EXPECT_EQ(fields[i], page->firstResponder()) << form.fields[i].first;
            auto* box = focusedBox(engine_.device());
            ASSERT_TRUE(box) << form.fields[i].first;
            EXPECT_EQ(gui->pixelRect(*fields[i]), box->getAbsolutePosition()) << form.fields[i].first;
            EXPECT_EQ(fields[i]->secureTextEntry, box->isPasswordBox()) << form.fields[i].first;
        };

        // Typed field by field, Tab between them.
        xClick(gui->pixelRect(*fields[0]));
        for (std::size_t i = 0; i < n; ++i) {
            keysIn(i);
            xType(form.fields[i].second);
            if (i + 1 < n)
                xTab();
        }
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(form.fields[i].second, fields[i]->text) << form.fields[i].first;
        // Shift+Tab back up to the first.
        for (std::size_t i = n - 1; i > 0; --i) {
            xTab(true);
            keysIn(i - 1);
        }
        EXPECT_EQ(0u, sends());
        EXPECT_TRUE(gui->alerts().empty());

        // Return down the form; in the last field it sends the form (refused here).
        transport->reply(form.sent, {{"code", 2}});
        for (std::size_t i = 1; i < n; ++i) {
            xReturn();
            keysIn(i);
            EXPECT_EQ(0u, sends());
        }
        xReturn();
        dispatch->runMain();
        EXPECT_EQ(1u, sends());
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(form.fields[i].second, fields[i]->text) << form.fields[i].first;
        dispatch->runMain(); // the refusal, and whatever it shows
        while (!gui->alerts().empty())
            gui->answerAlert(0);
        gui->dismiss(page, false, {});
        dispatch->runMain();
    }
}
