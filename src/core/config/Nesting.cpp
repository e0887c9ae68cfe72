/*
 * Measures how deeply a text nests in a single forward pass, with a counter instead of recursion,
 * so the check itself needs no deep stack. Both scanners skip whatever can hide a bracket or
 * brace, such as comments and quoted text, and return a reason as soon as the bound is passed. On
 * malformed input they differ: the XML scan returns null where the reader would stop, leaving the
 * rejection to the reader, while the INFO scan goes on counting.
 */
#include "core/config/Nesting.h"

namespace datafiles {
namespace {

const char* const kTooDeep = "nested more than 64 levels deep";
static_assert(kMaxNesting == 64, "the message above names the bound");

// The XML reader's whitespace and name rules (element and attribute names end
// at different characters).
bool xmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The test for zero matters: `at` gives zero past the end, so the name loops stop there without a
// bounds check of their own.
bool elementNameChar(char c) { return c && !xmlSpace(c) && c != '/' && c != '>' && c != '?'; }
bool attributeNameChar(char c) { return elementNameChar(c) && c != '<' && c != '=' && c != '!'; }

// The INFO reader's whitespace: ASCII space characters only.
bool infoSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

} // namespace

const char* xmlNestingProblem(std::string_view text)
{
    // The reader stops at the first zero character.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
    // An unterminated section yields `n`, which ends the scan.
    auto skipPast = [&](std::size_t i, std::string_view end) {
        const std::size_t found = text.find(end, i);
        return found == std::string_view::npos ? n : found + end.size();
    };

    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '<') {
            const std::size_t next = text.find('<', i);
            i = next == std::string_view::npos ? n : next;
            continue;
        }
        ++i;
        // `i` is at most `n` here, a start that substr accepts; it then returns an empty view that
        // matches nothing.
        if (text.substr(i, 3) == "!--") {
            i = skipPast(i + 3, "-->");
        } else if (text.substr(i, 8) == "![CDATA[") {
            i = skipPast(i + 8, "]]>");
        } else if (at(i) == '?') {
            i = skipPast(i + 1, "?>");
        } else if (text.substr(i, 8) == "!DOCTYPE" && xmlSpace(at(i + 8))) {
            // Up to the first '>' outside bracketed sections.
            for (i += 9; i < n && text[i] != '>'; ++i) {
                if (text[i] != '[')
                    continue;
                // Brackets may nest: "[a[b]]" counts 1, 2, 1, 0. The loop ends on the last "]",
                // which the outer ++i then passes.
                int brackets = 1;
                while (brackets > 0 && ++i < n)
                    brackets += text[i] == '[' ? 1 : text[i] == ']' ? -1 : 0;
            }
            // Steps over the ">". In an unterminated DOCTYPE this puts `i` beyond `n`, which the
            // outer loop's test allows for.
            ++i;
        } else if (at(i) == '!') {
            i = skipPast(i + 1, ">");
        } else if (at(i) == '/') {
            // A closing tag; the reader does not match its name.
            for (++i; elementNameChar(at(i)); ++i) {
            }
            while (xmlSpace(at(i)))
                ++i;
            if (at(i) != '>')
                return nullptr; // the reader stops here
            ++i;
            // A stray closing tag leaves the count at 0; the unsigned value would otherwise wrap
            // to a huge depth.
            if (depth > 0)
                --depth;
        } else {
            const std::size_t name = i;
            while (elementNameChar(at(i)))
                ++i;
            if (i == name)
                return nullptr;
            while (xmlSpace(at(i)))
                ++i;
            while (attributeNameChar(at(i))) {
                while (attributeNameChar(at(i)))
                    ++i;
                while (xmlSpace(at(i)))
                    ++i;
                if (at(i) != '=')
                    return nullptr;
                ++i;
                while (xmlSpace(at(i)))
                    ++i;
                const char quote = at(i);
                if (quote != '"' && quote != '\'')
                    return nullptr;
                // Jumps to the matching quote, so "<", ">" or the other kind of quote inside a
                // value is not taken for markup.
                const std::size_t close = text.find(quote, i + 1);
                if (close == std::string_view::npos)
                    return nullptr;
                i = close + 1;
                while (xmlSpace(at(i)))
                    ++i;
            }
            if (at(i) == '>') {
                ++i;
                // The 64th open element passes; the 65th makes the count 65 and is refused.
                if (++depth > kMaxNesting)
                    return kTooDeep;
            } else if (at(i) == '/' && at(i + 1) == '>') {
                // A self-closed element holds nothing, so it leaves the count alone: "<a><b/></a>"
                // reaches 1.
                i += 2;
            } else {
                return nullptr;
            }
        }
    }
    return nullptr;
}

const char* infoNestingProblem(std::wstring_view text)
{
    // Kept outside the line loop, because a brace opened on one line is usually closed on a later
    // one.
    std::size_t depth = 0;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find(L'\n', lineStart);
        if (lineEnd == std::wstring_view::npos)
            lineEnd = text.size();
        // The reader sees each line up to its first zero character.
        std::wstring_view line = text.substr(lineStart, lineEnd - lineStart);
        const std::size_t zero = line.find(L'\0');
        if (zero != std::wstring_view::npos)
            line = line.substr(0, zero);
        // After a last line without a newline this is size + 1, which ends the loop.
        lineStart = lineEnd + 1;

        std::size_t i = 0;
        auto at = [&](std::size_t k) { return k < line.size() ? line[k] : L'\0'; };
        while (infoSpace(at(i)))
            ++i;
        // Checked only at the first character after the indentation; a "#" further along the line
        // is ordinary text.
        if (at(i) == L'#')
            return "holds a '#' directive";
        // Token by token; a brace counts only where a token starts, as in the
        // reader. Anything the reader would reject merely goes on counting.
        for (;;) {
            while (infoSpace(at(i)))
                ++i;
            const wchar_t c = at(i);
            // A ";" where a token would start begins a comment, so braces after it are not
            // counted.
            if (c == L'\0' || c == L';')
                break;
            if (c == L'{') {
                ++i;
                if (++depth > kMaxNesting)
                    return kTooDeep;
            } else if (c == L'}') {
                ++i;
                // "a { b { } }" counts 1, 2, 1, 0; a surplus "}" leaves 0 as it is.
                if (depth > 0)
                    --depth;
            } else if (c == L'"') {
                // A backslash shields the next character, so in "a\"{" the middle quote does not
                // close the string and the brace is not counted. Of two backslashes the second
                // clears the flag, and a quote after them closes. A string left open ends with its
                // line.
                bool escaped = false;
                for (++i; at(i) != L'\0' && (escaped || at(i) != L'"'); ++i)
                    escaped = !escaped && at(i) == L'\\';
                if (at(i) == L'"')
                    ++i;
            } else {
                // A bare word runs to a space or ";", so the brace in "a{b" belongs to the word
                // and is not counted.
                while (at(i) != L'\0' && !infoSpace(at(i)) && at(i) != L';')
                    ++i;
            }
        }
    }
    return nullptr;
}

} // namespace datafiles
