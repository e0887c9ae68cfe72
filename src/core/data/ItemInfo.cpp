/*
 * Builds an item's display line from the published data store, copying its texts into strings of
 * its own.
 */
#include "core/data/ItemInfo.h"

#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"

namespace itemtext {

std::wstring infoLine(int itemId, const std::wstring& fallbackName)
{
    std::wstring name = fallbackName, intro;
    if (I_DataCenter* data = Plug::find(svc::DataCenter)) {
        const ItemText t = data->getItemText(itemId);
        // An empty name counts as missing, so the fallback stays.
        if (t.name && *t.name)
            name = t.name;
        if (t.introduction)
            intro = t.introduction;
    }
    // Without an introduction the colon is left out too.
    if (intro.empty())
        return name;
    PlugContext* ctx = Plug::context();
    const bool english = ctx && ctx->engineBlock && ctx->engineBlock->language != 0;
    return name + (english ? L": " : L":") + intro;
}

} // namespace itemtext
