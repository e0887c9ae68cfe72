// Diagnostics of the network modules: the engine block's log when there is
// one, standard error otherwise. Never give it secrets.
#pragma once

#include <string>

void netLog(const std::wstring& text);
