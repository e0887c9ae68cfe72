// Diagnostics of the network modules: the engine block's log when there is
// one, standard error otherwise. Never give it secrets.
#pragma once

#include <string>

// Writes one line; control characters are left out (see printableText).
void netLog(const std::wstring& text);

// text without its control characters (U+0000 to U+001F, U+007F to U+009F):
// texts a server sends may carry terminal escapes or forged line breaks.
std::wstring printableText(const std::wstring& text);
