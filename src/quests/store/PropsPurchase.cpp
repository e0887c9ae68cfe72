#include "quests/store/PropsPurchase.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

std::wstring localText(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

} // namespace

PropsPurchase::~PropsPurchase()
{
    if (widgets::engine())
        closePopup();
}

void PropsPurchase::CreatePopup(storePageType page, int a, int b, int unitPrice, int funds,
                                const wchar_t* itemName, I_GUIImage* parent)
{
    closePopup();
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    a_ = a;
    goodsIndex_ = b;
    unitPrice_ = unitPrice;
    funds_ = funds;
    pageType_ = page;
    quantity_ = 1;
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    const float p = std::min(w / 1280.0f, h / 720.0f);
    auto sc = [p](int x1, int y1, int x2, int y2) { return widgets::scaled({x1, y1, x2, y2}, p, p); };

    const std::wstring folder = widgets::uiMediaPath() + L"phoneUI/商城/道具购买/";
    const wchar_t* picture = page == kStorePageGoods     ? L"背景.png"
                             : page == kStorePagePoints ? L"金币背景.png"
                             : page == kStorePageFamily ? L"功勋背景.png"
                                                        : nullptr;
    background_ = picture ? widgets::makePicture(folder + picture, parent, sc(399, 168, 851, 565), true)
                          : eng->createGUIImage(parent);
    if (!picture) {
        background_->setRect(sc(399, 168, 851, 565));
        background_->setVisible(true);
    }
    background_->bringToFront();
    open_ = true;

    // Fonts scale with the popup, so that a smaller window does not cut its
    // texts; the words shrink further where they are longer than their box.
    auto text = [&](const std::wstring& t, Rect2D r, int style, int size, bool words) {
        I_Text* x = eng->createText(t.c_str(), r, background_);
        x->setColorStyle(style);
        const int scaled = static_cast<int>(size * p + 0.5f);
        if (words)
            widgets::fitFontSize(x, scaled);
        else
            x->setFontSize(std::max(widgets::kSmallestFont, scaled));
        return x;
    };
    quantityText_ = text(L"1", sc(220, 140, 260, 160), 0, 20, false);
    totalText_ = text(std::to_wstring(unitPrice), sc(220, 220, 300, 250), 0, 20, false);
    prompt_ = text(localText(L"set.请选择购买") + (itemName ? itemName : L""), sc(60, 75, 430, 110), 5, 28, true);
    totalLabel_ = text(localText(L"set.总价"), sc(65, 220, 215, 250), 5, 28, true);

    struct {
        const wchar_t *normal, *pressed;
        Rect2D rect;
        void (PropsPurchase::*action)();
    } const defs[] = {
        {L"确定1.png", L"确定2.png", sc(60, 300, 170, 360), &PropsPurchase::confirm},
        {L"取消1.png", L"取消2.png", sc(280, 300, 390, 360), &PropsPurchase::closePopup},
        {L"减.png", L"减2.png", sc(140, 128, 188, 176), &PropsPurchase::minus},
        {L"加.png", L"加2.png", sc(270, 128, 318, 176), &PropsPurchase::plus},
    };
    for (const auto& d : defs) {
        auto button = widgets::makeButton(folder + d.normal, folder + d.pressed, background_, d.rect, true);
        const auto action = d.action;
        // Run after the button is done with the touch: cancel frees the buttons.
        button->click = [this, action](bool down) {
            if (!down)
                pending_ = action;
        };
        buttons_.push_back(std::move(button));
    }
}

bool PropsPurchase::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    pending_ = nullptr;
    for (auto& b : buttons_)
        if (b->eventTouch(down, x, y))
            break;
    if (auto action = pending_) {
        pending_ = nullptr;
        (this->*action)();
    }
    return true;
}

void PropsPurchase::closePopup()
{
    open_ = false;
    if (background_) {
        for (I_Text* t : {quantityText_, totalText_, prompt_, totalLabel_})
            if (t)
                t->remove();
        for (auto& b : buttons_)
            b->remove();
        buttons_.clear();
        background_->setVisible(false);
        background_->remove();
        background_ = nullptr;
        quantityText_ = totalText_ = prompt_ = totalLabel_ = nullptr;
    }
    quantity_ = 1;
}

bool PropsPurchase::exceeds(int quantity) const
{
    return static_cast<std::int64_t>(quantity) * unitPrice_ > funds_;
}

void PropsPurchase::confirm()
{
    if (!open_)
        return;
    if (pageType_ != kStorePageGoods && pageType_ != kStorePageFamily) {
        // No message of the server buys with points: nothing is sent, and
        // the player is told so, whatever the points, rather than left with
        // a silent button or sent to gather points for nothing.
        tip(L"set.积分不能购买");
        return;
    }
    if (exceeds(quantity_)) {
        tip(shortOfFunds());
        return;
    }
    auto* net = Plug::find(svc::NetClient);
    I_SHOP* shop = net ? net->getShop() : nullptr;
    if (!shop)
        return;
    const bool sent = pageType_ == kStorePageFamily ? shop->buyFamilyItem(a_, goodsIndex_, quantity_)
                                                     : shop->buyMallProp(goodsIndex_, quantity_);
    // The server says whether it succeeded; here only that the request left.
    // The family store's server answers every purchase itself ("购买成功",
    // "功勋不足", "家族等级不足", "没有物品"): its answer is the only tip.
    if (sent && pageType_ != kStorePageFamily)
        tip(L"set.购买请求已发出");
    // The popup stays open after a purchase, as the family store's does: a
    // second 确定 buys again, judged by the funds it opened with, and the
    // server judges the purchase.
}

void PropsPurchase::minus()
{
    if (quantity_ <= 1)
        return;
    --quantity_;
    refreshTotal();
}

void PropsPurchase::plus()
{
    if (exceeds(quantity_ + 1)) {
        tip(pageType_ == kStorePagePoints ? shortOfFunds() : L"set.金钱不足");
        return;
    }
    ++quantity_;
    refreshTotal();
}

void PropsPurchase::refreshTotal()
{
    if (quantityText_)
        quantityText_->setText(std::to_wstring(quantity_).c_str());
    if (totalText_)
        totalText_->setText(std::to_wstring(static_cast<std::int64_t>(quantity_) * unitPrice_).c_str());
}

const wchar_t* PropsPurchase::shortOfFunds() const
{
    switch (pageType_) {
    case kStorePageFamily: return L"set.功勋不足";
    case kStorePagePoints: return L"set.积分不足";
    default: return L"set.金钱不足";
    }
}

void PropsPurchase::tip(const wchar_t* key)
{
    if (showTip)
        showTip(localText(key).c_str(), 3000, nullptr);
}

PLUG_REGISTER_MODULE(PropsPurchase, I_PropsPurchase)
