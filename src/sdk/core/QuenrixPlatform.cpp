#include "sdk/core/QuenrixPlatform.h"

namespace sdk {

QuenrixPlatform& QuenrixPlatform::sharedUserData()
{
    static QuenrixPlatform instance; // made once, thread-safe
    return instance;
}

bool QuenrixPlatform::sendInitResult(std::int64_t code, const ResultDict& result)
{
    auto d = init_.lock();
    if (d)
        d->quenrixInitCallBack(code, result);
    return d != nullptr;
}

bool QuenrixPlatform::sendLoginResult(std::int64_t code, const ResultDict& result)
{
    auto d = login_.lock();
    if (d)
        d->quenrixLoginCallBack(code, result);
    return d != nullptr;
}

bool QuenrixPlatform::sendPayResult(std::int64_t code, const ResultDict& result)
{
    auto d = pay_.lock();
    if (d)
        d->quenrixPayCallBack(code, result);
    return d != nullptr;
}

bool QuenrixPlatform::sendCutResult(std::int64_t code, const ResultDict& result)
{
    auto d = cut_.lock();
    if (d)
        d->quenrixCutCallBack(code, result);
    return d != nullptr;
}

void QuenrixPlatform::reset()
{
    init_.reset();
    login_.reset();
    pay_.reset();
    cut_.reset();
    is_JailBreak = false;
    isAutoLogin = false;
    gameUserInfo.reset();
}

} // namespace sdk
