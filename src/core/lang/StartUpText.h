// Texts the player may see while the game starts, before the language tables
// are loaded or when they are missing or damaged: each has built-in wording, so
// the player reads a sentence rather than a lookup key.
#pragma once

#include <string>

namespace lang {

// The built-in wording of a start-up text key in the given language (0 Chinese,
// 1 English); null for a key without one.
const wchar_t* builtInText(const wchar_t* key, int language);

// The text from the "MultiLanguage" tables, else the built-in wording in the
// engine block's language, else a general sentence; never the key itself.
std::wstring startUpText(const wchar_t* key);

} // namespace lang
