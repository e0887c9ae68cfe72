// The named-message bus "LiteMsg": modules that must not know each other
// exchange notifications by wide message name. Receivers register handlers;
// senders turn the name into an id once (getMsgId) and send at once (sendMsg)
// or post for delivery by a later frame (postMsg, delivered by dispatchMsg).
#pragma once

#include <boost/any.hpp>

#include <cassert>
#include <cstdlib>
#include <functional>

// True when the payload holds exactly a T.
template <class T>
bool can_cast(const boost::any& a)
{
    return a.type() == typeid(T);
}

// The payload as a T. Sender and handlers of a message agree on its type, so
// any other type is a programming error that stops the process.
template <class T>
T& get(boost::any& a)
{
    assert(can_cast<T>(a));
    if (!can_cast<T>(a))
        std::abort();
    return *boost::any_cast<T>(&a);
}

class I_LiteMsg {
public:
    virtual int init() = 0;
    // Registers a handler under the name and returns the name's id (1, 2, ...).
    // Handlers run in ascending group, then registration order; atFront puts
    // this one before those already in its group. When disconnectOut is given,
    // it receives a function that disconnects exactly this handler.
    virtual int regMsg(const wchar_t* name, std::function<void(boost::any&)> handler, int group, bool atFront,
                       std::function<void()>* disconnectOut) = 0;
    // 0 for a name never registered.
    virtual int getMsgId(const wchar_t* name) = 0;
    // Runs every handler of the id with the payload before returning.
    virtual void sendMsg(int id, boost::any& payload) = 0;
    // Queues a copy of the payload for delivery once more than delaySeconds
    // have passed on the monotonic clock.
    virtual void postMsg(int id, boost::any& payload, double delaySeconds) = 0;
    // Delivers every due post, in posting order.
    virtual void dispatchMsg() = 0;
    virtual ~I_LiteMsg() = default;
};
