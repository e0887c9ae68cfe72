/*
 * Wraps an engine text node, kept both as node_ for the shared operations and as textNode_ for
 * text and colour. Only node_ holds a reference, so the setters check both before using textNode_.
 */
#include "engine/node/TextSec.h"

#include "engine/gui/GuiColor.h"

#include <irrlicht.h>

using namespace irr;

TextSec::TextSec(EngineBlock& block, gui::IGUIFont* font, const wchar_t* text) : BaseNodeImpl(block, nullptr)
{
    scene::ISceneManager* smgr = sceneManager();
    if (smgr && font) {
        textNode_ = smgr->addTextSceneNode(font, text ? text : L"", video::SColor(100, 255, 255, 255), nullptr,
                                           core::vector3df(0, 0, 0), -1);
    }
    // Bound here, not through the base initialiser, because sceneManager() needs the base's block_
    // first.
    bindNode(textNode_);
}

void TextSec::setText(const wchar_t* text)
{
    if (textNode_ && node_)
        textNode_->setText(text ? text : L"");
}

void TextSec::setTextColor(int a, int r, int g, int b)
{
    if (textNode_ && node_)
        textNode_->setTextColor(packColor(a, r, g, b));
}
