// JSON commands from the server (message 160) and the client's own handlers
// of them.
#include "net/NetClient.h"

#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "net/JsonText.h"
#include "net/NetLog.h"
#include "net/WireReader.h"

namespace {

// The hook is passed by reference and tested when the command arrives, so it may be set or
// replaced after initJsonReg. An unset hook or text that isn't a decimal int drops the command
// silently.
void callInt(const std::function<void(int)>& fn, const wchar_t* text)
{
    int v = 0;
    if (fn && parseDecimal(text, v))
        fn(v);
}

} // namespace

bool NetClient::initJsonReg()
{
    auto reg = [this](const wchar_t* name, std::function<void(const wchar_t*)> fn) {
        dispatcher_.addText(name, std::move(fn));
    };
    reg(L"申请用户ID", [this](const wchar_t* text) { storeUserId(text); });
    reg(L"网络协议不匹配！", [this](const wchar_t* text) { showMismatch(text); });
    reg(L"ID已经在线", [this](const wchar_t*) {
        if (onIdOnline)
            onIdOnline();
    });
    reg(L"playertask", [this](const wchar_t* text) { callInt(onPlayerTask, text); });
    reg(L"totalScore", [this](const wchar_t* text) { callInt(onTotalScore, text); });
    reg(L"hurtByAnim", [this](const wchar_t* text) {
        std::wstring a, b;
        int id1 = 0, id2 = 0;
        // Both ids must parse before the hook runs; an id left empty fails parseDecimal, so no
        // call is made with a default 0.
        if (onHurtByAnim && netjson::readMembers(text, {{L"id1", &a}, {L"id2", &b}}) &&
            parseDecimal(a.c_str(), id1) && parseDecimal(b.c_str(), id2))
            onHurtByAnim(id1, id2);
    });
    reg(L"synproperty", [this](const wchar_t* text) {
        std::wstring key, val;
        if (onSynProperty && netjson::readMembers(text, {{L"key", &key}, {L"val", &val}}))
            onSynProperty(key.c_str(), val.c_str());
    });
    reg(L"isLogined", [this](const wchar_t*) { onIsLogined(); });
    reg(L"back_home", [this](const wchar_t*) { enterMap(L"Home", nullptr); });
    reg(L"视野中其他玩家属性", [this](const wchar_t* text) {
        if (!onOtherPlayerAttr)
            return;
        std::wstring id, family, level;
        int playerId = 0, playerLv = 0;
        if (netjson::readMembers(text, {{L"playerId", &id}, {L"familyName", &family}, {L"playerLv", &level}}) &&
            parseDecimal(id.c_str(), playerId) && parseDecimal(level.c_str(), playerLv))
            onOtherPlayerAttr(playerId, family.c_str(), playerLv);
    });
    return true;
}

void NetClient::dispatchJson(void* payload, int len)
{
    // UTF-16LE units, one wide character each, up to the first NUL unit.
    const int n = len / 2;
    WireReader r(payload, len);
    jsonText_.clear();
    for (int i = 0; i < n && i < kJsonTextChars; ++i) {
        // Going through uint16_t keeps units from 0x8000 up from being sign-extended where wchar_t
        // is wider than 16 bits: 0x9000 stays 0x9000 rather than 0xFFFF9000.
        const wchar_t c = static_cast<wchar_t>(static_cast<std::uint16_t>(r.i16()));
        if (c == 0)
            break;
        jsonText_.push_back(c);
    }
    // Depth is checked before readMembers gets the text, so nothing nested past the limit is
    // parsed.
    if (!netjson::nestingWithin(jsonText_)) {
        netLog(L"game server: a JSON command nested deeper than " + std::to_wstring(netjson::kMaxDepth) +
               L" levels dropped");
        return;
    }
    std::wstring cmdType, context;
    if (!netjson::readMembers(jsonText_, {{L"cmdType", &cmdType}, {L"context", &context}})) {
        netLog(L"game server: a JSON command that does not parse dropped");
        return;
    }
    // context is a local string, so handlers must copy text they keep past the call.
    dispatcher_.fireText(cmdType, context.c_str());
}

void NetClient::onIsLogined()
{
    // Only the answer to a login this link sent tells the listeners the
    // server has the player: the same text sent at any other time is none.
    const bool asked = loginAsked_;
    // Cleared before any listener runs, so a repeated "isLogined" can't announce the same login
    // twice.
    loginAsked_ = false;
    if (!relogin_) {
        enterMap(L"Home", nullptr);
        if (asked)
            fireLink(LinkEvent::LoggedIn);
        return;
    }
    relogin_ = false;
    // Back into the map the player was in before the link broke.
    WireReader r(&savedMapEntry_, sizeof savedMapEntry_);
    const std::int32_t mapType = r.i32();
    const std::int32_t owner = r.i32();
    // Type 1 needs the owner's id as text, so owner 57 gives L"Home" with L"57"; type 0 takes no
    // value. Any other type asks for no map, yet the player state below still goes out.
    if (mapType == 1)
        enterMap(L"Home", std::to_wstring(owner).c_str());
    else if (mapType == 0)
        enterMap(L"MainMap", nullptr);
    // A local copy is passed so that a write to lastPlayerState_ during the call can't change the
    // bytes being sent.
    const auto state = lastPlayerState_;
    sendPlayerState(state.data());
    if (asked)
        fireLink(LinkEvent::LoggedIn);
}

void NetClient::storeUserId(const wchar_t* text)
{
    int id = 0;
    if (!parseDecimal(text, id))
        return;
    I_SaveOption* options = useroptions::get();
    if (!options) {
        netLog(L"game server: no option store, the user id is not kept");
        return;
    }
    // The key ends in serverKey_, so ids for different servers are kept apart; text that doesn't
    // parse has returned above and leaves the stored id alone.
    options->setInt((L"set.net.id." + serverKey_).c_str(), id);
    if (!options->save())
        netLog(L"game server: the user id could not be saved");
}
