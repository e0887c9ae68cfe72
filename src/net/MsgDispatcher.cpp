/*
 * Keeps handlers in tables by id or by name and runs them directly inside the fire calls. For a
 * named message the list handlers run first, in the order they were added, then the keyed ones in
 * ascending key order. Only keyed handlers can be replaced or removed.
 */
#include "net/MsgDispatcher.h"

void MsgDispatcher::add(const std::wstring& name, RawFn fn, int id)
{
    if (id <= 0)
        nameList_[name].push_back(std::move(fn));
    else
        nameById_[name][id] = std::move(fn);
}

void MsgDispatcher::remove(const std::wstring& name, int id)
{
    auto it = nameById_.find(name);
    if (it != nameById_.end())
        it->second.erase(id);
}

void MsgDispatcher::addText(const std::wstring& name, TextFn fn) { text_[name].push_back(std::move(fn)); }

void MsgDispatcher::on(ServerMsg id, IdFn fn) { byId_[msgByte(id)].push_back(std::move(fn)); }

void MsgDispatcher::fire(ServerMsg id, void* payload, int len)
{
    std::deque<IdFn>& list = byId_[msgByte(id)];
    // The count is fixed before the loop: with 2 handlers, a third added by the first waits for
    // the next firing. Access is by index because push_back invalidates deque iterators.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i)
        if (list[i])
            list[i](payload, len);
}

void MsgDispatcher::fireNamed(const std::wstring& name, void* data, int len)
{
    auto lit = nameList_.find(name);
    if (lit != nameList_.end()) {
        std::deque<RawFn>& list = lit->second;
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i)
            if (list[i])
                list[i](data, len);
    }
    auto mit = nameById_.find(name);
    if (mit == nameById_.end())
        return;
    // A handler may replace or remove keyed handlers (itself included), so
    // walk by key and run a copy.
    std::map<int, RawFn>& byId = mit->second;
    for (auto it = byId.begin(); it != byId.end();) {
        const int key = it->first;
        RawFn fn = it->second;
        if (fn)
            fn(data, len);
        // Searching by key works even if the handler erased its own entry: with keys 1, 3 and 7,
        // the walk goes from 3 to 7 either way.
        it = byId.upper_bound(key);
    }
}

void MsgDispatcher::fireText(const std::wstring& name, const wchar_t* text)
{
    auto it = text_.find(name);
    if (it == text_.end())
        return;
    std::deque<TextFn>& list = it->second;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i)
        if (list[i])
            list[i](text ? text : L"");
}

bool MsgDispatcher::hasNamed(const std::wstring& name) const
{
    auto lit = nameList_.find(name);
    if (lit != nameList_.end() && !lit->second.empty())
        return true;
    auto mit = nameById_.find(name);
    // remove() leaves the name's map in place when its last handler goes, so finding the name is
    // not enough.
    return mit != nameById_.end() && !mit->second.empty();
}
