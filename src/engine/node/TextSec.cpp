#include "engine/node/TextSec.h"

#include "engine/gui/GuiColor.h"

#include <irrlicht.h>

using namespace irr;

TextSec::TextSec(EngineBlock& block, gui::IGUIFont* font, const wchar_t* text) : BaseNodeImpl(block, nullptr)
{
    scene::ISceneManager* smgr = sceneManager();
    if (smgr && font) {
        m_textNode = smgr->addTextSceneNode(font, text ? text : L"", video::SColor(100, 255, 255, 255), nullptr,
                                            core::vector3df(0, 0, 0), -1);
    }
    bindNode(m_textNode);
}

void TextSec::setText(const wchar_t* text)
{
    if (m_textNode && node_)
        m_textNode->setText(text ? text : L"");
}

void TextSec::setTextColor(int a, int r, int g, int b)
{
    if (m_textNode && node_)
        m_textNode->setTextColor(packColor(a, r, g, b));
}
