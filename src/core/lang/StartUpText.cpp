/*
 * Finds wording for start-up messages in three steps: the published language tables, the built-in
 * list, then a general sentence. Each step runs only when the one before gave no text, so
 * startUpText never returns an empty string.
 */
#include "core/lang/StartUpText.h"

#include "core/EngineBlock.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"

#include <cwchar>

namespace lang {
namespace {

struct BuiltIn {
    const wchar_t* key;
    const wchar_t* cn;
    const wchar_t* en;
};

// The same wording as the shipped tables.
const BuiltIn kTexts[] = {
    {L"set.游戏名", L"cubeclient", L"cubeclient"},
    {L"set.检查DirectX9", L"无法打开游戏窗口：请确认有可用的图形显示（DISPLAY 已设置）并且 OpenGL 可以使用。",
     L"Cannot open the game window: check that a display is available (DISPLAY is set) and that "
     L"OpenGL works."},
    {L"set.游戏暂不支持中文路径请重新安装", L"游戏暂不支持中文路径，请重新安装",
     L"The game font could not be opened: please reinstall the game (avoid non-ASCII folder "
     L"names)"},
};

} // namespace

const wchar_t* builtInText(const wchar_t* key, int language)
{
    if (!key)
        return nullptr;
    // Any language other than 1 gets the Chinese wording, so 0 and an unexpected 2 read alike.
    for (const BuiltIn& t : kTexts)
        if (std::wcscmp(t.key, key) == 0)
            return language == 1 ? t.en : t.cn;
    return nullptr;
}

std::wstring startUpText(const wchar_t* key)
{
    if (auto* tables = Plug::find(svc::MultiLanguage)) {
        // The tables answer an unknown key with empty text, hence the test of the first character;
        // returning a wstring copies the text before another getText can invalidate the pointer.
        const wchar_t* text = tables->getText(key);
        if (text && *text)
            return text;
    }
    PlugContext* ctx = Plug::context();
    const int language = ctx && ctx->engineBlock ? ctx->engineBlock->language : 0;
    if (const wchar_t* text = builtInText(key, language))
        return text;
    return language == 1 ? L"cubeclient cannot go on: its language tables are missing or damaged"
                         : L"cubeclient 无法继续：语言表缺失或损坏";
}

} // namespace lang
