// The text view of the desktop: a TextFieldElement under the GUI root, in the
// game font at the view's point size.
#pragma once

#include "platform/text/TextView.h"

namespace irr {
class IrrlichtDevice;
}
class TextFieldElement;

// Holds its own reference to the element from construction to destruction; the device is borrowed
// and must outlive the view, whose destructor still uses it.
class IrrTextView : public platform::TextView {
public:
    IrrTextView(irr::IrrlichtDevice* device, const platform::RectF& frame);
    ~IrrTextView() override;

    void setDelegate(platform::TextViewDelegate* delegate) override;
    void setScrollEnabled(bool) override {}
    void setTextColor(platform::ColorF color) override;
    void setBackgroundColor(platform::ColorF color) override;
    void setTextAlignment(long long alignment) override;
    void setReturnKeyType(long long) override {}
    void setKeyboardAppearance(long long) override {}
    void setFont(const std::string& name, int pointSize) override;
    void setKeyboardType(long long) override {}
    void setEditable(bool editable) override;
    void setText(const std::string& utf8) override;
    std::string text() const override;
    void setHidden(bool hidden) override;
    void becomeFirstResponder() override;
    void resignFirstResponder() override;

    // Null when the constructor found no GUI environment. The reference stays the view's: a caller
    // that keeps the pointer longer must grab it.
    TextFieldElement* element() const { return element_; }

private:
    void applyColors();

    irr::IrrlichtDevice* device_;
    TextFieldElement* element_ = nullptr;
    // Not owned: it must outlive the view or be reset through setDelegate.
    platform::TextViewDelegate* delegate_ = nullptr;
    // Black on white until set. Both are kept because the element takes its two colours in one
    // call.
    platform::ColorF text_{0, 0, 0, 1};
    platform::ColorF background_{1, 1, 1, 1};
};
