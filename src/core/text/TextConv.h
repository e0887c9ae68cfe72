// Conversions between the wide form (wchar_t, one code point each), UTF-8 and
// GBK. Each writes into a caller-sized buffer that it zero-fills first, stops at
// the first invalid or incomplete sequence, never cuts a character, and always
// leaves room for the terminator.
#pragma once

#include <string>

int gbkToWcs(const char* gbk, wchar_t* out, int outBytes);
int wcsToGbk(const wchar_t* wide, char* out, int outBytes);
int utf8ToWcs(const char* utf8, int count, wchar_t* out, int outBytes);
void wcsToUtf8(const wchar_t* wide, char* out, int outBytes);

void gbkToWcsRaw(const char* gbk, wchar_t* out, int outBytes);
void wcsToGbkRaw(const wchar_t* wide, char* out, int outBytes);

// Unbounded forms for code that holds whole strings; same stopping rules.
std::wstring utf8ToWide(const std::string& utf8);
std::string wideToUtf8(const std::wstring& wide);
std::wstring gbkToWide(const std::string& gbk);
std::string wideToGbk(const std::wstring& wide);
