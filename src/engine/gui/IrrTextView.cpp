/*
 * Puts the platform's text view on the Irrlicht GUI. makeTextView hands out what a registered
 * factory makes, or else an IrrTextView on the engine block's device. The view forwards its calls
 * to one text field element, converting UTF-8 to wide strings, float colours to 8-bit ones and
 * points to pixels, and passes the field's events back to the delegate. Without a GUI environment
 * there is no element, and the calls that would reach it do nothing.
 */
#include "engine/gui/IrrTextView.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "platform/text/TextFieldElement.h"

#include <cmath>

using namespace irr;

namespace {

// Clamped before scaling, so the result stays within 0 to 255: 0.5 gives 127.5, which rounds to
// 128, and 1.7 gives 255.
u32 channel(float v) { return static_cast<u32>(std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f)); }

video::SColor toColor(const platform::ColorF& c)
{
    return video::SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b));
}

platform::TextViewFactory& factory()
{
    // Built on first use, so setTextViewFactory may run even from another file's static
    // initialiser.
    static platform::TextViewFactory f;
    return f;
}

} // namespace

namespace platform {

void setTextViewFactory(TextViewFactory f) { factory() = std::move(f); }

std::unique_ptr<TextView> makeTextView(const RectF& frame)
{
    // A registered factory has the last word, even when it returns null; the device is looked up
    // only without one.
    if (factory())
        return factory()(frame);
    EngineBlock* eb = Plug::context() ? Plug::context()->engineBlock : nullptr;
    if (!eb || !eb->device)
        return nullptr;
    return std::make_unique<IrrTextView>(eb->device, frame);
}

double mainScreenScale() { return 1.0; }

} // namespace platform

IrrTextView::IrrTextView(IrrlichtDevice* device, const platform::RectF& frame) : device_(device)
{
    gui::IGUIEnvironment* env = device ? device->getGUIEnvironment() : nullptr;
    if (!env)
        return;
    const double s = platform::mainScreenScale();
    // Edges are rounded, not the size, so frames that share an edge meet without a gap: x 10.4
    // with width 5.4 spans 10 to 16.
    const core::rect<s32> rect(static_cast<s32>(std::lround(frame.x * s)),
                               static_cast<s32>(std::lround(frame.y * s)),
                               static_cast<s32>(std::lround((frame.x + frame.width) * s)),
                               static_cast<s32>(std::lround((frame.y + frame.height) * s)));
    element_ = new TextFieldElement(env, env->getRootGUIElement(), rect);
    // Both callbacks read delegate_ when they run, so a delegate set or cleared later counts from
    // the next event.
    element_->onBeginEditing = [this] {
        if (delegate_)
            delegate_->textViewDidBeginEditing();
    };
    element_->onChange = [this](const std::wstring& replacement) {
        return !delegate_ || delegate_->shouldChangeText(wideToUtf8(replacement));
    };
    applyColors();
}

// The field leaves the screen with its view: nothing would answer its keys.
IrrTextView::~IrrTextView()
{
    if (!element_)
        return;
    // The callbacks capture this. Cleared first, they can't reach the dying view during the focus
    // change, nor later if another reference keeps the element alive.
    element_->onBeginEditing = nullptr;
    element_->onChange = nullptr;
    if (device_ && device_->getGUIEnvironment())
        device_->getGUIEnvironment()->removeFocus(element_);
    // remove gives up the parent's reference, drop the one held here since new.
    element_->remove();
    element_->drop();
}

void IrrTextView::setDelegate(platform::TextViewDelegate* delegate) { delegate_ = delegate; }

void IrrTextView::setTextColor(platform::ColorF color)
{
    text_ = color;
    applyColors();
}

void IrrTextView::setBackgroundColor(platform::ColorF color)
{
    background_ = color;
    applyColors();
}

void IrrTextView::applyColors()
{
    if (element_)
        element_->setColors(toColor(text_), toColor(background_));
}

void IrrTextView::setTextAlignment(long long alignment)
{
    if (element_)
        element_->setAlignment(static_cast<int>(alignment));
}

// Every font name maps to the game font: it is the one that has Chinese.
void IrrTextView::setFont(const std::string&, int pointSize)
{
    if (!element_)
        return;
    const int pixels = static_cast<int>(std::lround(pointSize * platform::mainScreenScale()));
    element_->setFont(fontcache::getFont(device_, pixels));
}

void IrrTextView::setEditable(bool editable)
{
    if (element_)
        element_->setEditable(editable);
}

void IrrTextView::setText(const std::string& utf8)
{
    if (element_)
        element_->setValue(utf8ToWide(utf8));
}

std::string IrrTextView::text() const { return element_ ? wideToUtf8(element_->value()) : std::string(); }

void IrrTextView::setHidden(bool hidden)
{
    if (!element_)
        return;
    element_->setVisible(!hidden);
    if (hidden && device_)
        device_->getGUIEnvironment()->removeFocus(element_);
    // A field shown lies over the panel made around it since, and takes its clicks.
    if (!hidden)
        if (irr::gui::IGUIElement* parent = element_->getParent())
            parent->bringToFront(element_);
}

void IrrTextView::becomeFirstResponder()
{
    if (element_ && device_)
        device_->getGUIEnvironment()->setFocus(element_);
}

void IrrTextView::resignFirstResponder()
{
    if (element_ && device_)
        device_->getGUIEnvironment()->removeFocus(element_);
}
