#pragma once

#include "engine/node/BaseNodeImpl.h"
#include "engine/node/I_TextSec.h"

namespace irr {
namespace gui {
class IGUIFont;
}
namespace scene {
class ITextSceneNode;
}
} // namespace irr

// I_TextSec on an engine text scene node.
class TextSec : public engine::BaseNodeImpl<I_TextSec> {
public:
    // A text node at the origin of the engine block's scene, coloured
    // (100, 255, 255, 255); without a font the engine makes no node (hasNode).
    TextSec(EngineBlock& block, irr::gui::IGUIFont* font, const wchar_t* text);

    void setText(const wchar_t* text) override;
    void setTextColor(int a, int r, int g, int b) override;

    bool hasNode() const { return textNode_ != nullptr; }
    irr::scene::ITextSceneNode* textNode() const { return textNode_; }

private:
    irr::scene::ITextSceneNode* textNode_ = nullptr;
};
