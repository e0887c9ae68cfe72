// The client-to-server messages: fixed layouts, JSON commands (message 21) and
// named messages (message 38).
#include "net/NetClient.h"

#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/GbkCut.h"
#include "net/I_TcpLayer.h"
#include "net/JsonText.h"
#include "net/NetLog.h"

#include <cstring>
#include <string>

namespace {

// Writes the low byte first at any alignment. The unsigned copy keeps the shifts well defined for
// negatives: -2 is stored as FE FF FF FF.
void putI32(char* p, std::int32_t v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void putU16(char* p, std::uint16_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

std::wstring decimal(int v) { return std::to_wstring(v); }

// The result refers to keep, so keep must live as long as the result is used. A null text becomes
// an empty one.
const std::wstring& orEmpty(const wchar_t* s, std::wstring& keep)
{
    keep = s ? s : L"";
    return keep;
}

} // namespace

// Sends the command as 16-bit units, low byte first, with a 16-bit zero at the end: a JSON text of
// 10 characters makes a payload of 22 bytes. The limit counts characters, not bytes.
bool NetClient::sendJson(const std::wstring& name, const std::wstring& context)
{
    const std::wstring json = netjson::commandText(name, context);
    if (json.size() > std::size_t(kJsonMaxChars)) {
        // A cut JSON text would not parse on the server.
        netLog(L"game server: JSON command " + name + L" too long, not sent");
        return false;
    }
    std::vector<char> payload(json.size() * 2 + 2, 0);
    for (std::size_t i = 0; i < json.size(); ++i)
        putU16(payload.data() + 2 * i, static_cast<std::uint16_t>(json[i]));
    return sendMsg(ClientMsg::JsonCommand, payload.data(), static_cast<int>(payload.size()));
}

// Builds the layout that onNamedMessage reads, converting the name to GBK first. The message is
// put together in sendBuffer_, so data must not point into that buffer: it is cleared before data
// is copied.
bool NetClient::sendNamedMsg(const wchar_t* name, const void* data, int len)
{
    if (!name || len < 0)
        return false;
    const std::string gbk = wideToGbk(name);
    const int nameLen = static_cast<int>(gbk.size());
    // The 32 extra bytes are 13 of framing and 19 zeros at the end. An 8-byte name with 12 bytes
    // of data puts the data length at byte 17, the data at byte 21 and makes 52 bytes in all.
    sendBuffer_.assign(std::size_t(nameLen) + std::size_t(len) + 32, 0);
    char* p = sendBuffer_.data();
    putI32(p, nameLen);
    std::memcpy(p + 4, gbk.data(), gbk.size());
    putI32(p + 9 + nameLen, len);
    // With null data the length still goes out as given, and zeros stand in for the data.
    if (data && len > 0)
        std::memcpy(p + 13 + nameLen, data, std::size_t(len));
    return sendMsg(ClientMsg::Named, p, static_cast<int>(sendBuffer_.size()));
}

// --- fixed layouts ---

bool NetClient::requestChunk(pos_t<short> chunk)
{
    if (!transport_)
        return false;
    // Idle is not refused here, so chunks can be queued before the first connection is up.
    if (state_ == LinkState::Failed || state_ == LinkState::Lost || state_ == LinkState::Reconnecting) {
        netLog(L"game server: message 2 not sent, the client is not connected");
        return false;
    }
    if (transport_->linkDown()) {
        netLog(L"game server: message 2 not sent, the link has failed");
        return false;
    }
    // The chunk joins the queue before the queue is sent from. The true below therefore means that
    // it was queued, not that its request has left.
    chunkWaiting_.push_back(chunk);
    sendWaitingChunkRequests();
    return true;
}

// Sends only the protocol version. The account is kept, because the LoginReply handler sends it
// once the server accepts the version, and the ReconnectReply handler uses it again after a link
// loss.
bool NetClient::login(const wchar_t* account)
{
    account_ = account ? account : L"";
    const std::int32_t version = kProtocolVersion;
    return sendMsg(ClientMsg::LoginVersion, &version, 4);
}

bool NetClient::sendPlayerState(const void* record)
{
    if (!record)
        return false;
    // The record must hold at least lastPlayerState_.size() bytes. The copy is kept even when the
    // send fails.
    std::memcpy(lastPlayerState_.data(), record, lastPlayerState_.size());
    return sendMsg(ClientMsg::PlayerState, lastPlayerState_.data(), static_cast<int>(lastPlayerState_.size()));
}

bool NetClient::insertCube(const ins_cube* cube, EditSound sound)
{
    if (!cube)
        return false;
    // A coordinate of 0 is refused just like a negative one.
    if (cube->x <= 0 || cube->y <= 0 || cube->z <= 0) {
        netLog(L"game server: cube insertion outside the world not sent");
        return false;
    }
    return sendMsg(sound == EditSound::Heard ? ClientMsg::PlaceCube : ClientMsg::PlaceCubeSilent, cube,
                   sizeof(ins_cube));
}

bool NetClient::digCube(pos_t<int> cube, EditSound sound)
{
    return sendMsg(sound == EditSound::Heard ? ClientMsg::DigCube : ClientMsg::DigCubeSilent, &cube, sizeof cube);
}

bool NetClient::insertCubes(const ins_cube* cubes, int count, EditSound sound)
{
    // The bound keeps the payload size within an int: at 23 bytes a cube it allows 93368854 cubes,
    // which with the count make 2147483646 bytes.
    if (!cubes || count <= 0 || count > (INT32_MAX - 4) / int(sizeof(ins_cube)))
        return false;
    std::vector<char> payload(4 + sizeof(ins_cube) * std::size_t(count));
    putI32(payload.data(), count);
    std::memcpy(payload.data() + 4, cubes, sizeof(ins_cube) * std::size_t(count));
    return sendMsg(sound == EditSound::Heard ? ClientMsg::PlaceCubes : ClientMsg::PlaceCubesSilent, payload.data(),
                   static_cast<int>(payload.size()));
}

bool NetClient::sendShot(const shootArrowInfo* shot)
{
    return shot && sendMsg(ClientMsg::ShootArrow, shot, sizeof(shootArrowInfo));
}

bool NetClient::hitPlayer(int playerId)
{
    const std::int32_t v = playerId;
    return sendMsg(ClientMsg::HitPlayer, &v, 4);
}

bool NetClient::hitCreature(int creatureId)
{
    const std::int32_t v = creatureId;
    return sendMsg(ClientMsg::HitCreature, &v, 4);
}

bool NetClient::modifyCube(modif_cube cube) { return sendMsg(ClientMsg::ChangeCube, &cube, sizeof cube); }

bool NetClient::createCopyMap(const void* record)
{
    // The record comes untyped, so the caller must supply all 80 bytes of a CopyMapInfo.
    return record && sendMsg(ClientMsg::CreateCopyMap, record, sizeof(CopyMapInfo));
}

bool NetClient::enterCopyMap(const void* record)
{
    return record && sendMsg(ClientMsg::EnterCopyMap, record, sizeof(CopyMapInfo));
}

// Rebuilds the line in a zeroed local buffer instead of sending the record, whose text field is
// only a pointer. The caller's record is left unchanged.
bool NetClient::sendChatLine(message_talk* record)
{
    if (!record)
        return false;
    // The sender is always this player, whatever the record says.
    I_DataCenter* data = Plug::find(svc::DataCenter);
    if (!data) {
        netLog(L"game server: chat line not sent, the player's own id is not known yet");
        return false;
    }
    const std::int32_t self = data->getLocPlayerInfo().playerId;
    char line[2048] = {0};
    const char* text = record->text ? record->text : "";
    // The cut is made by gbkCutLength rather than at a plain byte count, as a GBK character can
    // take two bytes.
    const std::size_t textLen = gbkCutLength(text, std::strlen(text), kChatMaxText);
    if (textLen < std::strlen(text))
        netLog(L"game server: chat text cut to fit its line");
    // Header bytes 0 to 13 as the chat input filled them (the channel among
    // them), then the sender.
    std::memcpy(line, record, 14);
    // Overwrites bytes 2 to 5, the sender id just copied from the record, so it has to come after
    // that copy.
    putI32(line + 2, self);
    putU16(line + 14, static_cast<std::uint16_t>(textLen + 1));
    // At most 63 bytes of the name are taken, so byte 79 stays zero and ends it.
    const std::size_t nameLen =
        gbkCutLength(record->name, strnlen(record->name, sizeof record->name), sizeof record->name - 1);
    std::memcpy(line + 16, record->name, nameLen);
    // Bytes 80 to 87 stay zero: receivers point them at their own copy of the text.
    std::memcpy(line + 88, text, textLen);
    // 88 header bytes, the text and two zeros: the text "hi" gives a length field of 3 and a
    // message of 92 bytes.
    return sendMsg(ClientMsg::ChatLine, line, static_cast<int>(textLen) + 90);
}

bool NetClient::operateCube(pos_t<int> cube) { return sendMsg(ClientMsg::OperateCube, &cube, sizeof cube); }

bool NetClient::askHomePermission(int ownerId)
{
    char p[8] = {0};
    // The id goes into bytes 4 to 7; the first four stay zero.
    putI32(p + 4, ownerId);
    return sendMsg(ClientMsg::AskHomePermission, p, sizeof p);
}

bool NetClient::sendBillBoardContent(pos_t<int> cube, const wchar_t* text)
{
    char gbk[kBoardMaxText + 1] = {0};
    if (text)
        wcsToGbk(text, gbk, sizeof gbk); // stops before a character that would not fit
    const int n = static_cast<int>(std::strlen(gbk));
    // Same layout as BillBoardContent: the text starts at byte 20 and its NUL is sent too, so 5
    // bytes of text make 26. The buffer has room for 491 text bytes, which kBoardMaxText must not
    // exceed. A null text sends an empty sign.
    char p[512] = {0};
    putI32(p + 4, cube.x);
    putI32(p + 8, cube.y);
    putI32(p + 12, cube.z);
    putI32(p + 16, n);
    std::memcpy(p + 20, gbk, std::size_t(n));
    return sendMsg(ClientMsg::SignText, p, n + 21);
}

bool NetClient::useUpHotbarItem(const void* record)
{
    return record && sendMsg(ClientMsg::UseUpHotbarItem, record, 8);
}

bool NetClient::craftItem(int item, int recipe, const void* entries, int n)
{
    if (!entries)
        return false;
    if (n < 0 || n > kRecipeMaxEntries) {
        // Fewer materials would craft something else: refuse instead of cutting.
        netLog(L"game server: crafting request with " + decimal(n) + L" materials not sent");
        return false;
    }
    // 12 header bytes and 12 for each material: 3 materials make 48 bytes. The buffer holds 21
    // materials at most, so a larger kRecipeMaxEntries needs a larger buffer.
    char p[268] = {0};
    putI32(p, item);
    putI32(p + 4, recipe);
    putI32(p + 8, n);
    std::memcpy(p + 12, entries, std::size_t(n) * 12);
    return sendMsg(ClientMsg::CraftItem, p, 12 + 12 * n);
}

// --- JSON commands ---

bool NetClient::sendCmd(const wchar_t* name, const wchar_t* text)
{
    if (!name)
        return false;
    const std::wstring n = name;
    std::wstring keep;
    // This name is translated: the server gets home_area_expansion both as the command and as the
    // key inside its context.
    if (n == L"家园扩充")
        return sendJson(L"home_area_expansion",
                        netjson::keyValText(L"home_area_expansion", orEmpty(text, keep), false));
    // The heartbeat that NetHeartbeat asks for is a message of its own without a payload, so text
    // is ignored here.
    if (n == L"心跳")
        return sendMsg(ClientMsg::Heartbeat, nullptr, 0);
    return sendJson(n, orEmpty(text, keep));
}

bool NetClient::enterMap(const wchar_t* key, const wchar_t* val)
{
    std::wstring k;
    // A null value is sent as "0", while a null key is sent as an empty text.
    return sendJson(L"EnterMap", netjson::keyValText(orEmpty(key, k), val ? val : L"0", true));
}

bool NetClient::setStartPos() { return sendJson(L"setStartPos", L""); }

bool NetClient::changeProperty(const wchar_t* key, const wchar_t* val)
{
    if (!key)
        return false;
    std::wstring v;
    orEmpty(val, v);
    // The result is kept so that the caller learns whether the command was sent; the local
    // listeners are told in either case.
    const bool sent = sendJson(L"changeProperty", netjson::keyValText(key, v, true));
    // Local listeners see their own change without waiting for the server.
    dispatcher_.fireText(key, v.c_str());
    return sent;
}

bool NetClient::completeMainTask(int task) { return sendJson(L"completemaintask", decimal(task)); }

bool NetClient::addToActivityCopy(int activity)
{
    return sendJson(L"add_to_activity_copy",
                    netjson::keyValText(L"add_to_activity_copy", decimal(activity), false));
}

bool NetClient::selectOpenActivity() { return sendJson(L"select_open_activity", L""); }

bool NetClient::addScore(int score) { return sendJson(L"addScore", decimal(score)); }

bool NetClient::reduceScore(int score) { return sendJson(L"reduceScore", decimal(score)); }

bool NetClient::getOnlineReward(int reward)
{
    return sendJson(L"get_online_reward", netjson::keyValText(L"get_online_reward", decimal(reward), false));
}

bool NetClient::selectOnlineReward() { return sendJson(L"select_online_reward", L""); }

bool NetClient::increaseSilver(int amount) { return sendJson(L"increaseSilver", decimal(amount)); }

bool NetClient::totalSilver() { return sendJson(L"totalSilver", L""); }

bool NetClient::useProp(int item) { return sendJson(L"使用道具", decimal(item)); }

bool NetClient::pickupItem(int dropId) { return sendJson(L"物品拾取", decimal(dropId)); }

bool NetClient::sendGiftCode(const wchar_t* code)
{
    std::wstring keep;
    return sendJson(L"giftCode", orEmpty(code, keep));
}

bool NetClient::allowedOptMap(int playerId, int value)
{
    // The two numbers are split by a space, as in "7 1", whereas the purchase commands below use
    // commas.
    return sendJson(L"allowedOptMap", decimal(playerId) + L" " + decimal(value));
}

bool NetClient::compoundItem(int a, int b) { return sendJson(L"compoundItem", decimal(a) + L" " + decimal(b)); }

bool NetClient::buyMallProp(int a, int b) { return sendJson(L"buymallprop", decimal(a) + L"," + decimal(b)); }

bool NetClient::buyFamilyItem(int a, int b, int c)
{
    return sendJson(L"购买家族物品", decimal(a) + L"," + decimal(b) + L"," + decimal(c));
}

// --- named messages ---

bool NetClient::openBox(pos_t<int> cube) { return sendNamedMsg(L"打开箱子", &cube, sizeof cube); }

// The code is four i32 values, 16 bytes from byte 4. Without one the field stays zero and the
// message keeps its 20 bytes.
bool NetClient::checkBoxPassword(int boxId, const std::int32_t* code)
{
    char p[20] = {0};
    putI32(p, boxId);
    if (code)
        std::memcpy(p + 4, code, 16);
    return sendNamedMsg(L"检查箱子密码", p, sizeof p);
}

bool NetClient::changeBoxPassword(int boxId, const std::int32_t* oldCode, const std::int32_t* newCode)
{
    // If either code is missing, the forced change is sent instead, which carries only the box id.
    if (!oldCode || !newCode) {
        const std::int32_t id = boxId;
        return sendNamedMsg(L"修改箱子密码_强制", &id, 4);
    }
    char p[36] = {0};
    putI32(p, boxId);
    std::memcpy(p + 4, oldCode, 16);
    std::memcpy(p + 20, newCode, 16);
    return sendNamedMsg(L"修改箱子密码", p, sizeof p);
}

namespace {
// Fills 36 bytes: the two slots at 0 and 8, the count at 16, the code at 20. The caller must zero
// the buffer, because a null code leaves its bytes untouched.
void moveRecord(char* p, const ItemPos& from, const ItemPos& to, int count, const std::int32_t* code)
{
    std::memcpy(p, &from, 8);
    std::memcpy(p + 8, &to, 8);
    putI32(p + 16, count);
    if (code)
        std::memcpy(p + 20, code, 16);
}
} // namespace

bool NetClient::moveItemStack(ItemPos from, ItemPos to, const std::int32_t* code)
{
    char p[36] = {0};
    // A whole stack is moved under its own message name, so its count field is just 0.
    moveRecord(p, from, to, 0, code);
    return sendNamedMsg(L"移动物品_整组", p, sizeof p);
}

bool NetClient::moveItemLoose(ItemPos from, ItemPos to, int count, const std::int32_t* code)
{
    char p[36] = {0};
    moveRecord(p, from, to, count, code);
    return sendNamedMsg(L"移动物品_零散", p, sizeof p);
}
