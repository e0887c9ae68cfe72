// The home screen of PersonalHome: the visitor log, the size and id of the
// own home, visits by id or at random, the way home through the back bar, the
// expansion against its material cost, and the walls of the map entered.
#include "social/PersonalHome.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/input/I_TxtFrame.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "widgets/TextFit.h"
#include "widgets/MyTxtButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <irrlicht.h>
#include <boost/property_tree/ptree.hpp>

#include <cstring>

using namespace home;

namespace {

// Handed to the buyInStore callback when the material runs short. It is one fixed number, whatever
// item the level's cost entry names.
constexpr int kStoreItemForExpansion = 7021;

std::wstring homePath(const std::wstring& file) { return widgets::uiMediaPath() + L"家园/" + file; }

// Null while no plug context exists, so each caller tests the result before reaching for the
// device or the language.
EngineBlock* block()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

// The root is UTF-8 and gets widened for the config loader. "config/" is appended directly, so the
// root has to end in its own separator.
std::wstring configPath(const std::wstring& file)
{
    return utf8ToWide(platform::resourceRoot()) + L"config/" + file;
}

} // namespace

// Builds the panel once: with no engine, or with a panel already up, the call does nothing. The
// panel picture comes first because everything else is placed on it, and logArea_ must exist
// before buildHomeLog, which returns without it. Rectangles are design pixels that s() scales to
// the screen.
void PersonalHome::CreateBg()
{
    if (!engine_ || homePanel_)
        return;
    homePanel_ = widgets::makePicture(homePath(L"家园.png"), nullptr, centred(917, 622), true);
    logArea_ = widgets::makePicture(homePath(L"2.png"), homePanel_, s({154, 226, 710, 453}), true);
    buildHomeLog();

    // Size and id are turned into text at this moment, so a panel that is already open keeps the
    // old figures until it is built again.
    const std::wstring size = std::to_wstring(homeSize_);
    const std::pair<std::wstring, Rect2D> lines[] = {
        {text(L"set.输入其他玩家的ID进入该玩家的家园"), {153, 81, 519, 110}},
        {text(L"set.输入用户ID"), {153, 137, 300, 165}},
        {text(L"set.家园日志"), {157, 190, 277, 290}},
        {text(L"set.家园大小"), {154, 463, 246, 493}},
        {size + L"*" + size, {288, 463, 399, 493}},
        {text(L"set.用户ID"), {451, 463, 557, 493}},
        {std::to_wstring(playerId_), {601, 463, 785, 493}},
    };
    for (const auto& line : lines) {
        I_Text* t = addText(line.first, s(line.second), homePanel_, 18, 200, 63, 31, 31);
        if (!t)
            continue;
        // One line as high as the font draws it (descenders included: text
        // sizes are screen pixels already), in smaller type where it is wider.
        t->setWordWrap(false);
        // The height has to be read from the text itself, as it depends on the font and not on the
        // scaled design rectangle.
        Rect2D r = t->getRect();
        r.y2 = r.y1 + t->getTextHeight();
        t->setRect(r);
        widgets::fitFontSize(t, 18);
        screenTexts_.push_back(t);
    }

    // The id field on the white box the panel's picture draws beside its label
    // (300, 130 to 505, 172); shown anew over the panel at every opening, empty.
    const Rect2D panel = homePanel_->getRect();
    // Four design pixels inside the white box on every side. The field is placed in screen
    // coordinates, unlike the panel's children, so the panel's corner is added to it below.
    const Rect2D box = s({304, 134, 501, 168});
    RECT_IOS field{};
    field.x = panel.x1 + box.x1;
    field.y = panel.y1 + box.y1;
    field.width = box.x2 - box.x1;
    field.height = box.y2 - box.y1;
    // The change callback is empty on purpose: the text is read once, in visitTypedId, when the
    // enter button is used.
    idField_.create(
        field, [](const wchar_t*) {}, TextField::Style{});
    idField_.setVisible(true);
    idField_.setText(L"");

    struct ButtonSetup {
        // Address of the member that receives the finished button. The member only borrows it,
        // since buttons_ holds the owning pointer.
        UIButton** member;
        const wchar_t *normal, *pressed;
        Rect2D rect;
        std::function<void()> action;
    };
    const ButtonSetup setups[] = {
        {&enterButton_, L"进入.png", L"进入2.png", {662, 123, 791, 197}, [this] { visitTypedId(); }},
        {&randomButton_, L"随机1.png", L"随机2.png", {521, 123, 650, 197}, [this] { sendNamed(L"获取随机家园"); }},
        {&expandButton_, L"家园扩张.png", L"家园扩张2.png", {376, 494, 542, 576}, [this] { PostExpand(); }},
        {&permissionButton_,
         L"权限管理1.png",
         L"权限管理2.png",
         {127, 494, 293, 576},
         [this] { openPermissionPanel(); }},
        {&returnHomeButton_, L"返回家园.png", L"返回家园2.png", {622, 493, 788, 575}, [this] { goHome(); }},
        {&closeButton_,
         L"../phoneUI/开关/未点击.png",
         L"../phoneUI/开关/点击.png",
         {838, -15, 928, 76},
         [this] { closeHomePanel(); }},
    };
    for (const ButtonSetup& b : setups)
        *b.member = addButton(buttons_, homePanel_, homePath(b.normal), homePath(b.pressed), s(b.rect), b.action);
    // The close button hangs over the panel's corner: drawn whole, not cut by it.
    if (closeButton_)
        closeButton_->hangOverEdge();
}

// Replaces the whole log with one built from visitorLog_. Texts and buttons are children of
// logList_, so they are removed before the list, while their pointers are still good. Without an
// open panel it returns at once, and the stored entries wait for the next CreateBg.
void PersonalHome::buildHomeLog()
{
    if (!homePanel_ || !logArea_)
        return;
    for (I_Text* t : logTexts_)
        t->remove();
    logTexts_.clear();
    for (auto& b : logButtons_)
        b->remove();
    logButtons_.clear();
    // Selection and drag belong to the widgets just removed and must not carry over to the new
    // ones.
    selectedLogButton_ = -1;
    dragging_ = false;
    if (logList_)
        logList_->remove();
    logList_ = widgets::makePicture(homePath(L"moveBase.png"), homePanel_, logArea_->getRect(), true);
    for (std::size_t i = 0; i < visitorLog_.size(); ++i) {
        const int n = static_cast<int>(i);
        // Lines are 40 design pixels high below a margin of 20: entry 0 spans 20 to 60, entry 3
        // spans 140 to 180.
        const Rect2D line = s({20, 20 + 40 * n, 600, 60 + 40 * n});
        addLogLine(n, visitorLog_[i], line);
        Rect2D list = logList_->getRect();
        if (list.y2 < line.y2) {
            list.y2 = line.y2;
            logList_->setRect(list);
        }
    }
    // The guard is needed because front() on an empty vector is undefined.
    if (!logTexts_.empty()) {
        scrollTop_ = logTexts_.front()->getRect().y1;
        const Rect2D list = logList_->getRect();
        scrollLimit_ = list.y2 - list.y1;
    }
}

// Writes one log line and, for another player's application, puts an agree and a refuse button
// behind the text. The player's own id is tested before the kind, so such an entry reads as a
// homecoming whatever its kind and gets no buttons.
void PersonalHome::addLogLine(int index, const VisitorLogEntry& entry, Rect2D line)
{
    std::wstring message;
    const std::wstring who = gbkToWide(entry.info.name) + std::to_wstring(entry.info.playerId);
    if (entry.info.playerId == playerId_) {
        message = text(L"set.我回家了");
    } else {
        switch (entry.kind) {
        case 0:
            message = who + text(L"set.来访");
            break;
        case 1:
            message = who + text(L"set.申请权限");
            break;
        case 2:
            message = text(L"set.请求驳回");
            break;
        case 3:
            message = text(L"set.获得权限");
            break;
        default:
            break;
        }
    }
    I_Text* t = addText(message, line, logList_, 18, 255, 255, 251, 240);
    if (!t)
        return;
    // The rectangle is narrowed to the drawn text because its right edge is where the buttons
    // start.
    Rect2D r = t->getRect();
    r.x2 = r.x1 + t->getTextWidth();
    t->setRect(r);
    t->setVisible(true);
    logTexts_.push_back(t);
    if (entry.kind != 1 || entry.info.playerId == playerId_)
        return;
    const int e = r.x2;
    int w = 0;
    // Both buttons take the width w of the first label, with gaps of w. With the text ending at
    // 300 and w = 40, agree spans 340 to 380 and refuse 420 to 460.
    for (int k = 0; k < 2; ++k) {
        auto b = std::make_unique<MyTxtButton>();
        b->create(k == 0 ? L"同意" : L"拒绝", logList_);
        b->setColor(255, 0, 255, 0);
        b->setFontSize(18);
        if (k == 0)
            w = b->getTextWidth();
        const int from = k == 0 ? e + w : e + 3 * w;
        b->setRect({from, line.y1, from + w, line.y2});
        b->number = index;
        // The button carries its own copy of the applicant's record, so it does not depend on the
        // entry staying in visitorLog_. The raw copy needs playerInfo to be plain data that fits
        // into record.
        std::memcpy(b->record.data(), &entry.info, sizeof entry.info);
        // The last argument makes the action count from the press instead of the lift.
        b->click = deferred(k == 0 ? std::function<void()>([this] { PostAgree(); })
                                   : std::function<void()>([this] { refuseRequest(); }),
                            true);
        logButtons_.push_back(std::move(b));
    }
}

// ---- visits and the way home

void PersonalHome::visitTypedId()
{
    std::wstring typed;
    // With no frame the text stays empty, which parseHomeId turns into 0, so this case ends in the
    // same message as a bad id.
    if (I_TxtFrame* frame = idField_.frame()) {
        frame->recycleKeyboard();
        typed = frame->getText();
    }
    // Only a whole id goes out, written afresh: the typed text never reaches the command.
    const int id = parseHomeId(typed);
    if (id == 0) {
        showPromptText(text(L"set.输入ID不存在"));
        return;
    }
    // Blanks around the number are gone after this: " 42 " is sent as "42".
    enteredId_ = std::to_wstring(id);
    pendingAction_ = [this] { visitEnteredHome(); };
    startBackBar();
}

// The delayed half of visitTypedId. Death is tested again because the player may have died since
// the button was used. Clearing enteredId_ makes a second call without a new id do nothing.
void PersonalHome::visitEnteredHome()
{
    if ((isDead && isDead()) || enteredId_.empty())
        return;
    if (net_)
        if (I_SCENE* scene = net_->getScene())
            scene->enterMap(L"Home", enteredId_.c_str());
    enteredId_.clear();
    closeHomePanel();
}

// Where the player stands is decided inside the stored action, so it is judged by map_ at the time
// it runs and not at the click. Already at home, nothing is entered and only the panels that
// startBackBar hid are shown again.
void PersonalHome::goHome()
{
    pendingAction_ = [this] {
        if (map_.type == 1 && map_.owner == playerId_) {
            if (setPanelsVisible)
                setPanelsVisible(true);
            return;
        }
        // A null id asks for the player's own home, where visitEnteredHome passes the id of
        // another one.
        if (net_)
            if (I_SCENE* scene = net_->getScene())
                scene->enterMap(L"Home", nullptr);
    };
    startBackBar();
}

// Shared start of both ways to travel. Callers set pendingAction_ first, so the action is in place
// before the bar appears. A dead player gets no bar, and the panels stay as they are.
void PersonalHome::startBackBar()
{
    if (isDead && isDead())
        return;
    closeHomePanel();
    if (setPanelsVisible)
        setPanelsVisible(false);
    if (showBackBar)
        showBackBar(true);
}

// ---- expansion

void PersonalHome::loadExpansionTable()
{
    expansionCosts_.clear();
    expansionMax_ = 0;
    const boost::property_tree::wptree table = loadConfigFile(configPath(L"home.jml").c_str());
    auto expansion = table.get_child_optional(L"home.expansion");
    if (!expansion)
        return;
    expansionMax_ = expansion->get(L"max", 0);
    // Levels are numbered from 1 without gaps: the first missing number ends the reading. A
    // negative id only skips its own level, which PostExpand later reports as a configuration
    // error.
    for (int n = 1; n <= expansionMax_; ++n) {
        auto level = expansion->get_child_optional(std::to_wstring(n));
        if (!level)
            break;
        const int id = level->get(L"id", 0);
        if (id < 0)
            continue;
        expansionCosts_[n] = ExpansionCost{id, level->get(L"num", 0)};
    }
}

// Fills itemNames_ from the table of the current language. The key is a running number and not the
// item id, so file order and repeated ids survive, and PostExpand takes the first match.
void PersonalHome::loadItemNames()
{
    itemNames_.clear();
    EngineBlock* b = block();
    const wchar_t* file = (b && b->language != 0) ? L"方块和物品扩充属性_en.jml" : L"方块和物品扩充属性.jml";
    const boost::property_tree::wptree table = loadConfigFile(configPath(file).c_str());
    auto prop = table.get_child_optional(L"prop");
    if (!prop)
        return;
    int k = 0;
    for (const auto& child : *prop) {
        // Id and name are each looked for as an attribute first and then as a child element. An
        // entry without an id is kept under item id 0.
        auto id = child.second.get_optional<int>(L"<xmlattr>.id");
        if (!id)
            id = child.second.get_optional<int>(L"id");
        if (id && *id < 0)
            continue;
        std::wstring name = child.second.get(L"<xmlattr>.name", child.second.get(L"name", std::wstring()));
        itemNames_[++k] = {id ? *id : 0, name};
    }
}

// Runs its checks in order: own home, maximum, cost entry, material. The first three end in a
// message, while short material still opens the question and takes effect only at OK.
void PersonalHome::PostExpand()
{
    if (expansionCosts_.empty())
        loadExpansionTable();
    if (map_.type != 1 || map_.owner != playerId_) {
        showPromptText(text(L"set.请返回家园再进行家园扩张"));
        return;
    }
    // Steps already taken, at two cubes each from a start of 20. Size 24 gives u = 2 and asks for
    // the cost of level 3; with a maximum of 2 it would stop here.
    const int u = (map_.size - 20) / 2;
    if (u >= expansionMax_) {
        showPromptText(text(L"set.家园已达到最大范围"));
        return;
    }
    auto cost = expansionCosts_.find(u + 1);
    if (cost == expansionCosts_.end()) {
        showPromptText(text(L"set.配置文件出错"));
        return;
    }
    const ExpansionCost need = cost->second;
    auto* bag = Plug::find(svc::Knapsack);
    // Kept in a member because the OK action reads it later: it tells the stock when the question
    // was built. A missing knapsack counts as short.
    materialShort_ = !bag || bag->getItemCount(need.itemId) < need.num;
    if (itemNames_.empty())
        loadItemNames();
    // Stays empty when the id is not in the table, and the question then shows only the amount.
    std::wstring itemName;
    for (const auto& entry : itemNames_)
        if (entry.second.first == need.itemId) {
            itemName = entry.second.second;
            break;
        }
    const std::wstring question = text(L"set.当前家园的扩张需要消耗") + L" \n" + itemName + L"*" +
                                  std::to_wstring(need.num) + text(L"set.是否进行") + L"\n" + text(L"set.扩张");
    // A prompt already open keeps its own: the panel stays as it was.
    if (!engine_ || promptBox_)
        return;
    promptFromPanel_ = true;
    promptBox_ = promptFrame(centred(300, 200));
    if (I_Text* t = addText(question, s({30, 40, 290, 150}), promptBox_, 18, 255, 255, 251, 240))
        promptTexts_.push_back(t);
    const std::wstring dir = widgets::uiMediaPath() + L"家园/提示/";
    // With enough material the command carries the present size, such as "24", not the size
    // wanted. Nothing is deducted or enlarged here.
    okButton_ = addButton(promptButtons_, promptBox_, dir + L"确定1.png", dir + L"确定2.png",
                          s({55, 130, 125, 170}), [this] {
                              if (materialShort_) {
                                  showPromptText(text(L"set.材料不足家园扩张失败"));
                                  closePanels();
                                  if (buyInStore)
                                      buyInStore(kStoreItemForExpansion);
                              } else if (net_) {
                                  net_->sendCmd(L"家园扩充", std::to_wstring(map_.size).c_str());
                              }
                              closePrompt();
                          });
    cancelButton_ = addButton(promptButtons_, promptBox_, dir + L"取消1.png", dir + L"取消2.png",
                              s({175, 130, 245, 170}), [this] { closePrompt(); });
}

// ---- map entry and the walls

void PersonalHome::onEnterMapInfo(const MapInitInfor* info)
{
    if (!info)
        return;
    mapInfo_ = *info;
    map_ = readHomeMap(mapInfo_);
    EngineBlock* b = block();
    // Without a scene manager the old wall pointers are only forgotten, not removed.
    irr::scene::ISceneManager* scene = (b && b->device) ? b->device->getSceneManager() : nullptr;
    if (scene)
        for (auto* wall : walls_)
            wall->remove();
    walls_.clear();
    if (map_.type != 0)
        buildBoundaryWalls(map_.x1, map_.z1, map_.x2, map_.z2, map_.ground);
    if (map_.type == 1 && map_.owner == playerId_)
        homeSize_ = map_.size; // only the own personal home tells its size
}

// Encloses the area with four cubes flattened to zero thickness, one along each edge. Coordinates
// are engine units, but groundHeight counts cubes of 100 units.
void PersonalHome::buildBoundaryWalls(int x1, int z1, int x2, int z2, int groundHeight)
{
    EngineBlock* b = block();
    if (!b || !b->device)
        return;
    irr::scene::ISceneManager* scene = b->device->getSceneManager();
    irr::video::IVideoDriver* driver = b->device->getVideoDriver();
    if (!scene || !driver)
        return;
    // Scale factors for a cube with an edge of 100: an edge from 0 to 3200 gives 32. The division
    // is done in float, so lengths that are not multiples of 100 keep their fraction.
    const float dx = static_cast<float>(x2 - x1) / 100.0f, dz = static_cast<float>(z2 - z1) / 100.0f;
    // Centre of a wall 300 units high. With ground height 2 it is 450, so the wall reaches from
    // 300 to 600.
    const float y = static_cast<float>(groundHeight) * 100.0f + 250.0f;
    const float midX = static_cast<float>(x1) + static_cast<float>(x2 - x1) / 2.0f;
    const float midZ = static_cast<float>(z1) + static_cast<float>(z2 - z1) / 2.0f;
    const struct {
        irr::core::vector3df scale, position;
    } walls[] = {
        {{dx, 3, 0}, {midX, y, static_cast<float>(z1)}},
        {{0, 3, dz}, {static_cast<float>(x2), y, midZ}},
        {{0, 3, dz}, {static_cast<float>(x1), y, midZ}},
        {{dx, 3, 0}, {midX, y, static_cast<float>(z2)}},
    };
    const std::string texture = std::string(platform::resourceRoot()) + "media/icon/tou.png";
    irr::video::ITexture* picture = driver->getTexture(texture.c_str());
    for (const auto& w : walls) {
        // A null parent hangs the cube under the scene root, which holds the reference; walls_
        // keeps a plain pointer for the later remove(). The position given here is replaced by
        // setPosition below.
        irr::scene::IMeshSceneNode* node = scene->addCubeSceneNode(
            100, nullptr, -1,
            irr::core::vector3df(static_cast<float>(x1), static_cast<float>(groundHeight) * 100.0f,
                                 static_cast<float>(z1)));
        if (!node)
            continue;
        node->setScale(w.scale);
        node->setPosition(w.position);
        // A texture that fails to load leaves the wall standing without a picture.
        if (picture)
            node->setMaterialTexture(0, picture);
        node->setMaterialFlag(irr::video::EMF_LIGHTING, false);
        // Takes transparency from the picture's alpha channel, so its clear parts let the scene
        // behind show through.
        node->setMaterialType(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        walls_.push_back(node);
    }
}
