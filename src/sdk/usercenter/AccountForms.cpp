/*
 * Groundwork for the account forms: looking up the signed-in account, turning reply codes into
 * text and keeping the edited field above the keyboard. When the keyboard shows, the base page
 * measures the tracked field, moves the scroll view up and stores the distance in fchangedHight;
 * hiding moves it back by that stored amount. isKeyBoardShow pairs the two.
 */
#include "sdk/usercenter/AccountForms.h"

#include "sdk/core/ButtonCountdown.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkTexts.h"

#include <algorithm>

namespace sdk::usercenter {

VZUserInfo currentAccount()
{
    auto& users = VZUserData::sharedUserData();
    return users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname"));
}

nlohmann::json signOutRecord(const VZUserInfo& account)
{
    return {{"token", account.token}, {"accountid", account.accountId}, {"realaccountname", account.accountName}};
}

std::string maskedMobile(const std::string& mobile)
{
    // Bytes equal characters only in ASCII text, so the cuts below cannot split a UTF-8 character.
    // For example, 12345678901 becomes 123****8901.
    const bool ascii = std::all_of(mobile.begin(), mobile.end(), [](unsigned char c) { return c < 0x80; });
    if (ascii && mobile.size() == 11)
        return mobile.substr(0, 3) + "****" + mobile.substr(7, 4);
    std::size_t characters = 0;
    // UTF-8 continuation bytes start with the bits 10 and are not counted, so two Chinese
    // characters stored in six bytes give two stars.
    for (unsigned char c : mobile)
        if ((c & 0xC0) != 0x80)
            ++characters;
    return std::string(characters, '*');
}

std::string CodeTable::text(std::int64_t code) const
{
    // The table's own row wins over the shared text for the same code; the general error text
    // comes last.
    auto it = rows_.find(code);
    if (it != rows_.end())
        return tr(it->second);
    if (auto shared = sharedReplyText(code))
        return *shared;
    return others_ == Others::NoMessage ? std::string() : otherErrorText(code);
}

void notice(const std::string& text) { QXWidgetLayerDesigner::GetInstance().SimpleDialog(text); }

void popToRoot(I_ScreenHost& host)
{
    while (host.pop(true)) {
    }
}

// ---- the form page

double AccountFormPage::neededLift(double keyboardHeight, const TextField* field) const
{
    if (!view() || !field)
        return 0;
    // With a view 375 high and the field's top at 200, the room is 135 points: a keyboard of 216
    // needs a lift of 81, one of 120 needs none.
    const double room = view()->frame.height - field->frame.y - 40;
    return keyboardHeight > room ? keyboardHeight - room : 0;
}

void AccountFormPage::liftForm(double by)
{
    if (auto scroll = outlet<View>("scrollView"))
        scroll->frame.y -= by;
}

void AccountFormPage::keyboardWillShow(double height)
{
    // A second notice would lift the form again while fchangedHight kept only the latest distance,
    // and hiding would then not bring it all the way back.
    if (isKeyBoardShow)
        return;
    const double lift = neededLift(height, trackedField().get());
    if (lift > 0) {
        fchangedHight = lift;
        liftForm(lift);
    }
    // Set even when no lift was needed, because keyboardWillHide must still give the scroll view
    // its touches back.
    isKeyBoardShow = true;
    if (auto scroll = outlet<View>("scrollView"))
        scroll->userInteractionEnabled = false;
}

void AccountFormPage::keyboardWillHide()
{
    if (!isKeyBoardShow)
        return;
    liftForm(-fchangedHight);
    fchangedHight = 0;
    isKeyBoardShow = false;
    if (auto scroll = outlet<View>("scrollView"))
        scroll->userInteractionEnabled = true;
}

bool AccountFormPage::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] {
        endEditing();
        // Lowers the form before submitting; if a hide notice follows, isKeyBoardShow is already
        // false and it does nothing.
        keyboardWillHide();
        submitForm();
    });
    return false;
}

void AccountFormPage::handleScrollTapGesture()
{
    endEditing();
    currentTextfield.reset();
    keyboardWillHide();
}

void AccountFormPage::backButtonClick()
{
    if (host())
        host()->pop(true);
}

void AccountFormPage::styleFieldFrame(View* v)
{
    if (v)
        QXWidgetLayerDesigner::GetInstance().setWidget(*v, 21, true, Color::rgb255(224, 224, 224), 1);
}

namespace {

// Rounded by `radius`, darker blue while pressed.
void styleBlueButton(Button* b, double radius)
{
    if (!b)
        return;
    auto& d = QXWidgetLayerDesigner::GetInstance();
    d.setWidget(*b, radius, true, std::nullopt, 0);
    d.setButton(*b, Color::rgb255(0, 110, 180), ControlState::Highlighted);
}

} // namespace

void AccountFormPage::styleCodeButton(Button* b) { styleBlueButton(b, 21); }

void AccountFormPage::styleActionButton(Button* b) { styleBlueButton(b, 17.5); }

void AccountFormPage::setLabel(const char* name, const std::string& text)
{
    if (auto l = outlet<Label>(name))
        l->text = text;
}

void AccountFormPage::codeSent(const char* button)
{
    if (auto b = outlet<Button>(button))
        ButtonCountdown::buttonCountDown(b, 60);
    notice(tr("验证码发送成功"));
}

std::string AccountFormPage::fieldText(const char* name) const
{
    auto f = outlet<TextField>(name);
    return f ? f->text : std::string();
}

} // namespace sdk::usercenter
