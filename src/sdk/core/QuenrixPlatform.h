// `QuenrixPlatform`: the SDK's one entry point for the host game: the
// process-wide facade with its four delegates (initialisation, sign-in, pay,
// account cut), through which alone the SDK reports to the host. Delegates are
// held weakly: one that is gone, or none registered, receives nothing.
// Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace sdk {

using ResultDict = std::optional<nlohmann::json>;

class QuenrixPlatformInitDelegate {
public:
    virtual void quenrixInitCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformInitDelegate() = default;
};
class QuenrixPlatformLoginDelegate {
public:
    virtual void quenrixLoginCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformLoginDelegate() = default;
};
class QuenrixPlatformPayDelegate {
public:
    virtual void quenrixPayCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformPayDelegate() = default;
};
class QuenrixPlatformCutDelegate {
public:
    virtual void quenrixCutCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformCutDelegate() = default;
};

class QuenrixPlatform {
public:
    // Result codes sent through the delegates.
    enum : std::int64_t {
        kInitDone = 1,
        kInitTransportFailed = 5,
        kLoginNotInitialised = 0,
        kLoginDone = 3,
        kPayDone = 100,
        kPayQueryRefused = 102,
        kPayQueryFailed = 121,
        kCutSignedOut = 1,
    };

    static QuenrixPlatform& sharedUserData();
    QuenrixPlatform(const QuenrixPlatform&) = delete;
    QuenrixPlatform& operator=(const QuenrixPlatform&) = delete;

    void setQuenrixInitDelegate(std::weak_ptr<QuenrixPlatformInitDelegate> d) { init_ = std::move(d); }
    void setQuenrixLoginDelegate(std::weak_ptr<QuenrixPlatformLoginDelegate> d) { login_ = std::move(d); }
    void setQuenrixPayDelegate(std::weak_ptr<QuenrixPlatformPayDelegate> d) { pay_ = std::move(d); }
    void setQuenrixCutDelegate(std::weak_ptr<QuenrixPlatformCutDelegate> d) { cut_ = std::move(d); }
    std::shared_ptr<QuenrixPlatformInitDelegate> quenrixInitDelegate() const { return init_.lock(); }
    std::shared_ptr<QuenrixPlatformLoginDelegate> quenrixLoginDelegate() const { return login_.lock(); }
    std::shared_ptr<QuenrixPlatformPayDelegate> quenrixPayDelegate() const { return pay_.lock(); }
    std::shared_ptr<QuenrixPlatformCutDelegate> quenrixCutDelegate() const { return cut_.lock(); }

    // A result to the registered delegate of its kind; false when none is there.
    bool sendInitResult(std::int64_t code, const ResultDict& result);
    bool sendLoginResult(std::int64_t code, const ResultDict& result);
    bool sendPayResult(std::int64_t code, const ResultDict& result);
    bool sendCutResult(std::int64_t code, const ResultDict& result);

    bool is_JailBreak = false;
    bool isAutoLogin = false;
    std::optional<nlohmann::json> gameUserInfo;

    // Back to the state at start (tests).
    void reset();

private:
    QuenrixPlatform() = default;
    std::weak_ptr<QuenrixPlatformInitDelegate> init_;
    std::weak_ptr<QuenrixPlatformLoginDelegate> login_;
    std::weak_ptr<QuenrixPlatformPayDelegate> pay_;
    std::weak_ptr<QuenrixPlatformCutDelegate> cut_;
};

} // namespace sdk
