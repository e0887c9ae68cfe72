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

u32 channel(float v) { return static_cast<u32>(std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f)); }

video::SColor toColor(const platform::ColorF& c)
{
    return video::SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b));
}

platform::TextViewFactory& factory()
{
    static platform::TextViewFactory f;
    return f;
}

} // namespace

namespace platform {

void setTextViewFactory(TextViewFactory f) { factory() = std::move(f); }

std::unique_ptr<TextView> makeTextView(const RectF& frame)
{
    if (factory())
        return factory()(frame);
    EngineBlock* eb = Plug::context() ? Plug::context()->engineBlock : nullptr;
    if (!eb || !eb->device)
        return nullptr;
    return std::make_unique<IrrTextView>(eb->device, frame);
}

double mainScreenScale() { return 1.0; }

} // namespace platform

IrrTextView::IrrTextView(IrrlichtDevice* device, const platform::RectF& frame) : m_device(device)
{
    gui::IGUIEnvironment* env = device ? device->getGUIEnvironment() : nullptr;
    if (!env)
        return;
    const double s = platform::mainScreenScale();
    const core::rect<s32> rect(static_cast<s32>(std::lround(frame.x * s)), static_cast<s32>(std::lround(frame.y * s)),
                               static_cast<s32>(std::lround((frame.x + frame.width) * s)),
                               static_cast<s32>(std::lround((frame.y + frame.height) * s)));
    m_element = new TextFieldElement(env, env->getRootGUIElement(), rect);
    m_element->onBeginEditing = [this] {
        if (m_delegate)
            m_delegate->textViewDidBeginEditing();
    };
    m_element->onChange = [this](const std::wstring& replacement) {
        return !m_delegate || m_delegate->shouldChangeText(wideToUtf8(replacement));
    };
    applyColors();
}

// The field leaves the screen with its view: nothing would answer its keys.
IrrTextView::~IrrTextView()
{
    if (!m_element)
        return;
    m_element->onBeginEditing = nullptr;
    m_element->onChange = nullptr;
    if (m_device && m_device->getGUIEnvironment())
        m_device->getGUIEnvironment()->removeFocus(m_element);
    m_element->remove();
    m_element->drop();
}

void IrrTextView::setDelegate(platform::TextViewDelegate* delegate) { m_delegate = delegate; }

void IrrTextView::setTextColor(platform::ColorF color)
{
    m_text = color;
    applyColors();
}

void IrrTextView::setBackgroundColor(platform::ColorF color)
{
    m_background = color;
    applyColors();
}

void IrrTextView::applyColors()
{
    if (m_element)
        m_element->setColors(toColor(m_text), toColor(m_background));
}

void IrrTextView::setTextAlignment(long long alignment)
{
    if (m_element)
        m_element->setAlignment(static_cast<int>(alignment));
}

// Every font name maps to the game font: it is the one that has Chinese.
void IrrTextView::setFont(const std::string&, int pointSize)
{
    if (!m_element)
        return;
    const int pixels = static_cast<int>(std::lround(pointSize * platform::mainScreenScale()));
    m_element->setFont(fontcache::getFont(m_device, pixels));
}

void IrrTextView::setEditable(bool editable)
{
    if (m_element)
        m_element->setEditable(editable);
}

void IrrTextView::setText(const std::string& utf8)
{
    if (m_element)
        m_element->setValue(utf8ToWide(utf8));
}

std::string IrrTextView::text() const { return m_element ? wideToUtf8(m_element->value()) : std::string(); }

void IrrTextView::setHidden(bool hidden)
{
    if (!m_element)
        return;
    m_element->setVisible(!hidden);
    if (hidden && m_device)
        m_device->getGUIEnvironment()->removeFocus(m_element);
}

void IrrTextView::becomeFirstResponder()
{
    if (m_element && m_device)
        m_device->getGUIEnvironment()->setFocus(m_element);
}

void IrrTextView::resignFirstResponder()
{
    if (m_element && m_device)
        m_device->getGUIEnvironment()->removeFocus(m_element);
}
