// What the SMS-code forms of the sign-in screens (registration by mobile,
// mobile binding, password recovery) share: their reply-code tables, the
// length checks of a code and a password, reading a field of a screen, and
// their requests: the reply handled while the screen lives, the code request
// with the countdown of its button.
#pragma once

#include "sdk/core/ButtonCountdown.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/myNetWork.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace sdk::smsforms {

inline constexpr std::size_t kCodeLength = 6;
inline constexpr long kCountdownSeconds = 60;

// The text of a reply code: 2, 3 and 4 as every request of the web API
// answers them, then the form's own rows, else `other`.
std::string replyText(std::int64_t code, std::initializer_list<std::pair<std::int64_t, const char*>> rows,
                      const std::string& other);
// `prefix` followed by the code in decimal ("...Error Code:" + "11").
std::string withCode(const std::string& prefix, std::int64_t code);

// An SMS code has exactly 6 UTF-16 units of any kind; a password 6 to 16.
bool isCodeLength(const std::string& code);
bool isPasswordLength(const std::string& password);

// The text of the screen's text field of that name ("" when it has none).
std::string fieldText(const ViewController& screen, const char* name);

// Sends a signed GET; the reply reaches `onReply(screen, reply, code)` while
// the screen lives; a failed transfer does nothing.
template <class Screen, class OnReply>
void ask(Screen& screen, nlohmann::json request, OnReply onReply)
{
    std::weak_ptr<ViewController> weak = screen.weak_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        std::move(request),
        [weak, onReply = std::move(onReply)](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            if (auto me = std::dynamic_pointer_cast<Screen>(weak.lock()))
                onReply(*me, reply, code);
        },
        [](const NetError&) {});
}

// Asks for an SMS code: code 1 starts the countdown of `button` (while it
// lives) and shows `sent`; any other code goes to `refused(screen, code)`.
template <class Screen, class Refused>
void requestCode(Screen& screen, nlohmann::json request, const std::shared_ptr<Button>& button, const char* sent,
                 Refused refused)
{
    std::weak_ptr<Button> weakButton = button;
    ask(screen, std::move(request),
        [weakButton, sent, refused = std::move(refused)](Screen& me, const std::optional<nlohmann::json>&,
                                                         std::int64_t code) {
            if (code != 1) {
                refused(me, code);
                return;
            }
            if (auto b = weakButton.lock())
                ButtonCountdown::buttonCountDown(b, kCountdownSeconds);
            me.SimpleDialog(tr(sent));
        });
}

} // namespace sdk::smsforms
