// The message bus module "LiteMsg" (interface in I_LiteMsg.h).
#pragma once

#include "core/msg/I_LiteMsg.h"

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Maps names to ids and ids to signals, with a separate queue for posts. sendMsg runs handlers
// directly and never touches the queue; posts wait there until dispatchMsg finds them due.
class LiteMsg : public I_LiteMsg {
public:
    LiteMsg() = default;
    ~LiteMsg() override;
    LiteMsg(const LiteMsg&) = delete;
    LiteMsg& operator=(const LiteMsg&) = delete;

    int init() override;
    int regMsg(const wchar_t* name, std::function<void(boost::any&)> handler, int group, bool atFront,
               std::function<void()>* disconnectOut) override;
    int getMsgId(const wchar_t* name) override;
    void sendMsg(int id, boost::any& payload) override;
    void postMsg(int id, boost::any& payload, double delaySeconds) override;
    void dispatchMsg() override;

    std::size_t pendingPosts() const { return posted_.size(); }

private:
    using Signal = boost::signals2::signal<void(boost::any&)>;

    struct PostedMsg {
        int id;
        std::int64_t postedUs; // on the monotonic clock
        // A post is due once strictly more than this has passed: with 0.5, one queued at 1000000
        // microseconds waits until the clock is beyond 1500000.
        double delaySeconds;
        boost::any payload;
    };

    std::mutex regMutex_;
    std::map<std::wstring, int> names_;
    // Raised before use, so ids start at 1 and 0 can mean "not registered".
    int lastId_ = 0;
    std::map<int, Signal> signals_;
    std::vector<PostedMsg> posted_;
};
