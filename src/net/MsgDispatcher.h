// The game-server client's handler tables: the one table of handlers by
// message id (ServerMsg), through which the parser delivers every frame; raw
// handlers of named messages (a list per name plus replaceable handlers keyed
// by number); text handlers of JSON commands and local events. Main thread only.
#pragma once

#include "net/MsgIds.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>

class MsgDispatcher {
public:
    using RawFn = std::function<void(void* data, int len)>;
    using TextFn = std::function<void(const wchar_t* text)>;
    using IdFn = std::function<void(void* payload, int len)>;

    // id <= 0 appends to the name's list; id > 0 stores under (name, id),
    // replacing what was there.
    void add(const std::wstring& name, RawFn fn, int id);
    void remove(const std::wstring& name, int id);
    void addText(const std::wstring& name, TextFn fn);
    // Handlers of one id run in the order they were added.
    void on(ServerMsg id, IdFn fn);

    // Handlers added while a firing runs wait for the next firing.
    void fire(ServerMsg id, void* payload, int len);
    void fireNamed(const std::wstring& name, void* data, int len);
    void fireText(const std::wstring& name, const wchar_t* text);

    bool hasNamed(const std::wstring& name) const;

private:
    // Deques: appending never moves a handler that is running.
    std::map<std::wstring, std::deque<RawFn>> nameList_;
    std::map<std::wstring, std::map<int, RawFn>> nameById_;
    std::map<std::wstring, std::deque<TextFn>> text_;
    std::array<std::deque<IdFn>, 256> byId_;
};
