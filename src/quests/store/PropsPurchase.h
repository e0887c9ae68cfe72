// The purchase popup (see I_PropsPurchase.h): a picture with the prompt, the
// quantity between minus and plus, the total, and confirm and cancel.
#pragma once

#include "contracts/I_PropsPurchase.h"

#include <memory>
#include <vector>

class I_Text;
class UIButton;

class PropsPurchase : public I_PropsPurchase {
public:
    PropsPurchase() = default;
    ~PropsPurchase() override;

    void CreatePopup(storePageType page, int a, int b, int unitPrice, int funds, const wchar_t* itemName,
                     I_GUIImage* parent) override;
    bool eventTouch(bool down, float x, float y) override;
    void closePopup() override;
    bool isOpen() const override { return open_; }
    int quantity() const override { return quantity_; }

    // For the drawing checks and tests.
    I_GUIImage* background() const { return background_; }
    I_Text* quantityText() const { return quantityText_; }
    I_Text* totalText() const { return totalText_; }
    I_Text* promptText() const { return prompt_; }
    // confirm, cancel, minus, plus
    UIButton* button(int i) const { return i >= 0 && i < int(buttons_.size()) ? buttons_[i].get() : nullptr; }
    int pageType() const { return pageType_; }

    // The button actions (what a tap on them does).
    void confirm();
    void minus();
    void plus();

private:
    void refreshTotal();
    void tip(const wchar_t* key);
    // The tip key for funds short of the price: coins, points or merit.
    const wchar_t* shortOfFunds() const;
    // quantity × unit price exceeds the funds (in 64 bits: a server's price
    // times a quantity must not overflow).
    bool exceeds(int quantity) const;

    bool open_ = false;
    int a_ = -1;
    int goodsIndex_ = 0;
    int unitPrice_ = 0;
    int funds_ = 0;
    int quantity_ = 1;
    int pageType_ = kStorePageGoods;
    I_GUIImage* background_ = nullptr;
    I_Text* quantityText_ = nullptr;
    I_Text* totalText_ = nullptr;
    I_Text* prompt_ = nullptr;
    I_Text* totalLabel_ = nullptr;
    void (PropsPurchase::*pending_)() = nullptr; // the action of the button just tapped
    std::vector<std::unique_ptr<UIButton>> buttons_;
};
