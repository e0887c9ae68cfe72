#include "core/lang/MultiLanguage.h"

#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <memory>
#include <string>

namespace {

// One table for the whole process, shared by every instance; loaded on the
// first lookup and kept, so a language change needs a restart.
std::shared_ptr<I_SaveOption>& table()
{
    static std::shared_ptr<I_SaveOption> holder;
    return holder;
}

void loadTable()
{
    table() = Plug::createPrivate(mod::SaveOption);
    if (!table())
        return;
    PlugContext* ctx = Plug::context();
    const int language = ctx && ctx->engineBlock ? ctx->engineBlock->language : 0;
    std::wstring path = utf8ToWide(platform::resourceRoot());
    if (language == 0)
        path += L"config/local/cn.xml";
    else if (language == 1)
        path += L"config/local/en.xml";
    table()->load(path.c_str());
}

} // namespace

int MultiLanguage::init() { return 1; }

const wchar_t* MultiLanguage::getText(const wchar_t* key)
{
    if (!table())
        loadTable();
    if (!table())
        return L"";
    return table()->getString(key);
}

void MultiLanguage::resetTable() { table().reset(); }

PLUG_REGISTER_MODULE(MultiLanguage, I_MultiLanguage)
