#include "core/config/SaveOption.h"

#include "core/config/DataFiles.h"
#include "core/config/Nesting.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pt = boost::property_tree;

namespace {

// A damaged file is kept for inspection and no longer read, so the next start
// begins from defaults (or a fresh copy of the shipped user options).
// False when the file is still in place.
bool setAside(const std::string& path, const std::string& why)
{
    const std::string aside = datafiles::moveAside(path);
    datafiles::report(utf8ToWide("option file " + path + " is damaged (" + why + "); " +
                                 (aside.empty() ? "could not move it aside, so it is left as it is and changes "
                                                  "to the options are not saved"
                                                : "moved to " + aside) +
                                 "; using defaults"));
    return !aside.empty();
}

// True when every name and text of the tree survives the trip to UTF-8 that a
// save makes. A character reference can put in a NUL ("&#0;"), which no text
// file holds: a save would refuse such a tree every time.
bool fitsUtf8(const pt::wptree& root)
{
    auto fits = [](const std::wstring& s) { return utf8ToWide(wideToUtf8(s)) == s; };
    std::vector<const pt::wptree*> open{&root};
    while (!open.empty()) {
        const pt::wptree* t = open.back();
        open.pop_back();
        if (!fits(t->data()))
            return false;
        for (const auto& child : *t) {
            if (!fits(child.first))
                return false;
            open.push_back(&child.second);
        }
    }
    return true;
}

// An element of the tree, not a comment, attribute list or text ("<xml...>").
bool isElement(const std::wstring& key) { return !key.empty() && key[0] != L'<'; }

// Older versions set some keys without the root's name, so they were written
// after the closing root tag: a file that is no longer well-formed. Such
// elements are moved into the root (where the root has no key of that name),
// and a second root of the same name gives its keys the same way;
// the next save writes the file whole again. False when there is no root.
bool mendStrayElements(pt::wptree& tree)
{
    auto root = tree.end();
    for (auto it = tree.begin(); it != tree.end();) {
        if (!isElement(it->first)) {
            ++it;
        } else if (root == tree.end()) {
            root = it++;
        } else {
            // A second root of the same name brings its keys; any other
            // element is a key of its own.
            if (it->first == root->first) {
                for (const auto& child : it->second)
                    if (isElement(child.first) && root->second.find(child.first) == root->second.not_found())
                        root->second.push_back(child);
            } else if (root->second.find(it->first) == root->second.not_found()) {
                root->second.push_back(*it);
            }
            it = tree.erase(it);
        }
    }
    return root != tree.end();
}

// The line breaks and indentation between elements are read as the text of
// the element holding them; the writer lays the file out anew, so that text
// goes (a value's own text, in an element without children, stays whole).
void dropLayoutText(pt::wptree& root)
{
    std::vector<pt::wptree*> open{&root};
    while (!open.empty()) {
        pt::wptree* t = open.back();
        open.pop_back();
        bool holdsElements = false;
        for (auto& child : *t) {
            holdsElements = holdsElements || child.first != L"<xmlattr>";
            open.push_back(&child.second);
        }
        if (holdsElements && t->data().find_first_not_of(L" \t\r\n") == std::wstring::npos)
            t->data().clear();
    }
}

} // namespace

bool SaveOption::load(const wchar_t* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string narrow;
    if (!datafiles::toUtf8Path(path, datafiles::kOptionPathBytes, narrow)) {
        datafiles::report(L"option file path refused (empty, invalid or too long)");
        return false;
    }
    path_ = narrow;
    keepOff_ = false;
    setAside_ = false;
    // A damaged file is moved aside; one that cannot be moved is never
    // written over.
    auto damaged = [this](const std::string& why) {
        setAside_ = setAside(path_, why);
        keepOff_ = !setAside_;
        return false;
    };
    std::string bytes;
    if (!datafiles::readRegularFile(path_, bytes)) {
        // Missing is the first start. Anything else there holds options we could
        // not read, and a save would replace them with only the keys set since.
        // Said here once: every later save is refused without a word.
        struct stat st {};
        std::string target;
        if (::stat(path_.c_str(), &st) == 0 || errno != ENOENT) {
            keepOff_ = true;
            datafiles::report(utf8ToWide("option file " + path_ +
                                         " cannot be read (not a regular file, too big or no "
                                         "access); it will not be overwritten and changes to the "
                                         "options are not saved"));
        } else if (datafiles::danglingLink(path_, target)) {
            datafiles::report(utf8ToWide("option file " + path_ + " is a link to " + target +
                                         ", which does not exist; the first save puts a file of its own "
                                         "in the link's place"));
        }
        return false;
    }
    const std::wstring text = utf8ToWide(bytes);
    if (wideToUtf8(text).size() != bytes.size())
        return damaged("invalid UTF-8");
    if (const char* why = datafiles::xmlNestingProblem(bytes))
        return damaged(why);
    std::wistringstream in(text);
    pt::wptree tree;
    try {
        pt::read_xml(in, tree);
    } catch (const pt::ptree_error& e) {
        return damaged(e.what());
    }
    // No element at all (an empty file, a file of blanks): nothing was kept
    // in it, so it is as damaged as a file cut short.
    if (!mendStrayElements(tree))
        return damaged(bytes.empty() ? "empty" : "no root element");
    if (!requiredRoot_.empty()) {
        const auto root = std::find_if(tree.begin(), tree.end(), [](const auto& c) { return isElement(c.first); });
        if (root->first != requiredRoot_)
            return damaged("its root element is <" + wideToUtf8(root->first) + ">, not <" +
                           wideToUtf8(requiredRoot_) + ">");
    }
    if (!fitsUtf8(tree))
        return damaged("a character reference to a character no file can hold");
    // Text outside every element (a CDATA section beside the root) holds no
    // option, and written back as it is it would make the file unreadable.
    tree.data().clear();
    tree.erase(L"<xmltext>");
    dropLayoutText(tree);
    tree_ = std::move(tree);
    return true;
}

const wchar_t* SaveOption::getString(const wchar_t* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::wstring value = key ? tree_.get<std::wstring>(key, std::wstring()) : std::wstring();
    auto [slot, added] = lastStrings_.try_emplace(std::this_thread::get_id());
    if (added)
        slot->second.reserve(255); // room for typical texts, so the buffer is rewritten in place
    // Copied into the buffer rather than moved, so earlier pointers keep
    // pointing at the latest text.
    slot->second.assign(value.data(), value.size());
    return slot->second.c_str();
}

int SaveOption::setString(const wchar_t* key, const wchar_t* value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (key)
        tree_.put(key, std::wstring(value ? value : L""));
    return 1;
}

int SaveOption::getInt(const wchar_t* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return key ? tree_.get<int>(key, 0) : 0;
}

int SaveOption::setInt(const wchar_t* key, int value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (key)
        tree_.put(key, value);
    return 1;
}

double SaveOption::getFloat(const wchar_t* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return key ? tree_.get<double>(key, 0.0) : 0.0;
}

int SaveOption::setFloat(const wchar_t* key, double value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (key)
        tree_.put(key, value);
    return 1;
}

int SaveOption::save()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty())
        return 0;
    if (keepOff_)
        return 0; // the load said why, once
    std::wostringstream out;
    try {
        // One element a line, children indented by two spaces.
        pt::write_xml(out, tree_, pt::xml_writer_make_settings<std::wstring>(L' ', 2, L"utf-8"));
    } catch (const pt::ptree_error&) {
        return 0;
    }
    const std::wstring text = out.str();
    const std::string bytes = wideToUtf8(text);
    // A character that UTF-8 cannot hold would cut the file short: refuse it.
    if (utf8ToWide(bytes).size() != text.size())
        return 0;
    if (!platform::writeFileAtomically(path_, bytes)) {
        // Said once: a full disk would otherwise repeat it at every change.
        const int err = errno;
        if (!saveFailureSaid_)
            datafiles::report(utf8ToWide("option file " + path_ + " could not be saved (" +
                                         std::strerror(err) + "); the file keeps what it held before"));
        saveFailureSaid_ = true;
        return 0;
    }
    saveFailureSaid_ = false;
    return 1;
}

int SaveOption::removeKey(const wchar_t* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (key)
        tree_.erase(key);
    return 1;
}

bool SaveOption::has(const wchar_t* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return key && tree_.get_child_optional(key).has_value();
}

std::vector<std::wstring> SaveOption::valueKeys()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> keys;
    std::vector<std::pair<std::wstring, const pt::wptree*>> open{{std::wstring(), &tree_}};
    while (!open.empty()) {
        auto [prefix, t] = open.back();
        open.pop_back();
        bool holdsElements = false;
        for (auto it = t->rbegin(); it != t->rend(); ++it) {
            if (!isElement(it->first))
                continue;
            holdsElements = true;
            open.emplace_back(prefix.empty() ? it->first : prefix + L"." + it->first, &it->second);
        }
        if (!holdsElements && !prefix.empty())
            keys.push_back(prefix);
    }
    return keys;
}

PLUG_REGISTER_MODULE(SaveOption, I_SaveOption)
