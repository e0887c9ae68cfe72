#include "net/NetClientBase.h"

void NetClientBase::regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int id)
{
    if (!name)
        return;
    dispatcher_.add(name, std::move(fn), id);
}

void NetClientBase::unregNetCallback(const wchar_t* name, int id)
{
    if (!name)
        return;
    dispatcher_.remove(name, id);
}
