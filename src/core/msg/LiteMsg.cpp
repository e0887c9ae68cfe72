#include "core/msg/LiteMsg.h"

#include "core/plug/Plug.h"
#include "core/util/high_resolution_timer.h"

LiteMsg::~LiteMsg()
{
    // Undelivered posts go first, then the signals (disconnecting every handler).
    posted_.clear();
    signals_.clear();
}

int LiteMsg::init() { return 1; }

int LiteMsg::regMsg(const wchar_t* name, std::function<void(boost::any&)> handler, int group, bool atFront,
                    std::function<void()>* disconnectOut)
{
    std::lock_guard<std::mutex> lock(regMutex_);
    int& id = names_[name ? name : L""];
    if (id == 0)
        id = ++lastId_;
    Signal& signal = signals_[id];
    boost::signals2::connection conn =
        signal.connect(group, std::move(handler), atFront ? boost::signals2::at_front : boost::signals2::at_back);
    if (disconnectOut) {
        // A connection is a weak handle: disconnecting twice, or after the bus
        // is gone, does nothing.
        *disconnectOut = [conn]() mutable { conn.disconnect(); };
    }
    return id;
}

int LiteMsg::getMsgId(const wchar_t* name) { return names_[name ? name : L""]; }

void LiteMsg::sendMsg(int id, boost::any& payload)
{
    auto it = signals_.find(id);
    if (it != signals_.end())
        it->second(payload);
}

void LiteMsg::postMsg(int id, boost::any& payload, double delaySeconds)
{
    posted_.push_back(PostedMsg{id, util::steadyMicros(), delaySeconds, payload});
}

void LiteMsg::dispatchMsg()
{
    // Delays are real time: processor time would hold posts back while the
    // main thread sleeps between frames.
    std::size_t i = 0;
    while (i < posted_.size()) {
        const double waited = static_cast<double>(util::steadyMicros() - posted_[i].postedUs) / 1000000.0;
        if (!(posted_[i].delaySeconds < waited)) {
            ++i;
            continue;
        }
        // Out of the queue before the handlers run, so they may post freely.
        PostedMsg msg = std::move(posted_[i]);
        posted_.erase(posted_.begin() + static_cast<std::ptrdiff_t>(i));
        signals_[msg.id](msg.payload);
    }
}

PLUG_REGISTER_MODULE(LiteMsg, I_LiteMsg)
