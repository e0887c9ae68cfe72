// The family list of a player without a family (visit, apply, found) and the
// founding dialog with its name field.
#include "social/Family.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"

#include <algorithm>
#include <string>

using namespace family;

void Family::createListBackground()
{
    opened();
    listPage_ = addImage(nullptr, L"家族列表背景.png", centeredRect(1218, 623));
    // The band's three headings in one type, the size the tightest of them
    // fits in (English "Members"), each centred on the band's height; the
    // count's heading centred over its column, to the band's end.
    I_Text* heads[] = {addLabel(L"家族ID", {119, 93, 200, 128}, listPage_, 3, 28),
                       addLabel(L"家族名称", {285, 93, 420, 128}, listPage_, 3, 28),
                       addLabel(L"人数", {425, 93, 529, 128}, listPage_, 3, 28)};
    int size = 28;
    for (I_Text* t : heads)
        if (t && t->getFontSize() > 0)
            size = std::min(size, t->getFontSize());
    for (I_Text* t : heads)
        if (t) {
            t->setFontSize(size);
            t->setTextAlignment(t == heads[2] ? 2 : 0, 2);
        }
    addLabel(L"家族公告", {837, 83, 964, 118}, listPage_, 0, 28);
    if (engine_) {
        noticeText_ = engine_->createText(L"", scaledXY({644, 190, 1070, 516}), listPage_);
        noticeText_->setFontSize(28);
        noticeText_->setOverrideColor(255, 0, 0, 0);
        noticeText_->setWordWrap(true);
        texts_.push_back(noticeText_);
    }
    addCloseButton(listPage_, {1126, -15, 1216, 76}, [this] { closePanel(); });
}

void Family::DisplayInterface_n()
{
    createListBackground();
    addButton(listPage_, L"参观领地1.png", L"参观领地2.png", {649, 500, 789, 576}, [this] {
        if (!haveChosenFamily())
            return;
        const int id = selectedId_;
        closePanel();
        visitedFamilyId_ = id;
        sendRequest(L"enter_family_home", FamilyRequest{id, 0, 0});
    });
    addButton(listPage_, L"申请加入1.png", L"申请加入2.png", {809, 500, 949, 575}, [this] {
        if (haveChosenFamily())
            sendRequest(L"apply_to_family", FamilyRequest{selectedId_, 0, 0});
    });
    addButton(listPage_, L"创建家族1.png", L"创建家族2.png", {970, 500, 1110, 575}, [this] {
        closePanel();
        DisplayBuild();
    });

    const int n = static_cast<int>(families_.size());
    if (n < 7) {
        DisplayClanlist(listPage_, 0, n);
        return;
    }
    DisplayClanlist(listPage_, 0, 6);
    auto* timers = Plug::find(svc::TimerFactory);
    if (!timers)
        return;
    if (delayedRows_ != 0)
        timers->cancelDelayCall(delayedRows_);
    // The rest of a long list 300 ms later, onto this page only: a page closed
    // or rebuilt meanwhile gets nothing.
    std::weak_ptr<bool> life = alive_;
    const int generation = pageGeneration_;
    delayedRows_ = timers->addDelayCall(
        [this, life, generation] {
            if (life.expired())
                return;
            delayedRows_ = 0;
            if (generation != pageGeneration_ || !listPage_)
                return;
            DisplayClanlist(listPage_, 6, static_cast<int>(families_.size()));
        },
        300);
}

void Family::DisplayClanlist(I_GUIImage* parent, int from, int to)
{
    if (!parent || !engine_)
        return;
    if (!listRowsArea_)
        listRowsArea_ = widgets::makePicture(listBackgroundPath(), parent, scaledXY({115, 134, 599, 564}), true);
    to = std::min(to, static_cast<int>(families_.size()));
    for (int i = std::max(from, 0); i < to; ++i) {
        const FamilyListEntry& f = families_[static_cast<std::size_t>(i)];
        Row& row = addRow(listRowsArea_, L"条框.png", L"条框2.png", {5, 71 * i + 11, 466, 71 * i + 72}, f.id,
                          f.notice, true, [this] {
                              showNotice(gbkToWide(selectedText_));
                          });
        row.button->addText(std::to_wstring(f.id).c_str(), {16, 10, 80, 60}, 24, scaleX_, scaleY_);
        row.button->addText(gbkToWide(f.name).c_str(), {165, 10, 400, 60}, 24, scaleX_, scaleY_);
        row.button->addText((std::to_wstring(f.memberCount) + L"/" + std::to_wstring(f.memberMax)).c_str(),
                            {327, 10, 450, 60}, 24, scaleX_, scaleY_);
    }
    updateRowScrollBounds();
}

void Family::showNotice(const std::wstring& notice)
{
    if (!noticeText_)
        return;
    // The wrap of the text element breaks only at spaces: a Chinese notice
    // gets its line breaks here, wherever the next character would not fit.
    const Rect2D box = noticeText_->getRect();
    const int width = box.x2 - box.x1;
    std::wstring out, line;
    for (wchar_t c : notice) {
        if (c == L'\n') {
            out += line + L'\n';
            line.clear();
            continue;
        }
        noticeText_->setText((line + c).c_str());
        if (!line.empty() && noticeText_->getTextWidth() > width) {
            out += line + L'\n';
            line.assign(1, c);
        } else {
            line += c;
        }
    }
    noticeText_->setText((out + line).c_str());
}

void Family::DisplayBuild()
{
    opened();
    const Rect2D dialog = centeredRect(455, 320);
    buildDialog_ = addImage(nullptr, L"创建家族/背景.png", dialog);
    addLabel(L"家族名称", {30, 87, 164, 131}, buildDialog_, 5, 28);
    // The name field on the label's line, from the label to the dialog's
    // frame, as high as the label: the lines below it stay readable.
    const Rect2D line = scaledXY({164, 87, 425, 131});
    RECT_IOS field;
    field.x = dialog.x1 + line.x1;
    field.y = dialog.y1 + line.y1;
    field.width = line.x2 - line.x1;
    field.height = line.y2 - line.y1;
    // The name is read when 创建 is touched; Return only ends the typing.
    nameField_.create(field, [](const wchar_t*) {}, TextField::Style{});
    nameField_.edit(); // shown with the focus: the player types at once
    inputEcho_ = addText(L"", {178, 91, 410, 130}, buildDialog_, 0, 28);
    addButton(buildDialog_, L"创建家族/创建1.png", L"创建家族/创建1.png", {54, 225, 168, 284}, [this] {
        sendCreateFamily();
        closePanel();
    });
    addButton(buildDialog_, L"创建家族/取消1.png", L"创建家族/取消1.png", {286, 225, 400, 284},
              [this] { closePanel(); });
    addText(label(L"最低等级"), {100, 150, 420, 180}, buildDialog_, 6, 20);
    addText(label(L"消耗美刀"), {100, 180, 420, 210}, buildDialog_, 6, 20);
}

void Family::sendCreateFamily()
{
    const std::wstring name = nameField_.frame() ? nameField_.frame()->getText() : std::wstring();
    // 31 bytes at most, cut on a character boundary: the field keeps its terminator.
    sendNamed(L"create_family", gbkFieldBytes(name, 32));
}
