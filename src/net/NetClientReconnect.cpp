// Link loss and the automatic reconnection that follows it: an attempt 8 s
// after the loss, and another 8 s after each failed one, until the server
// takes the client back (the reconnecting notice shows all that time).
#include "net/NetClient.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "net/I_TcpLayer.h"
#include "net/NetLog.h"

void NetClient::OnDisconnectDeal()
{
    running_ = false;
    state_ = LinkState::Lost;
    loginAsked_ = false;
    replacing_ = false;
    // What the lost link had not taken goes with it; the relogin restores the player.
    dropBacklog(L"the link was lost");
    if (pumpTimer_)
        pumpTimer_->start();
    scheduleReconnect();
    if (onDisconnect)
        onDisconnect();
    fireLink(LinkEvent::Lost);
    dispatcher_.fireText(L"断线", L"");
}

void NetClient::scheduleReconnect()
{
    if (!timerFactory_) {
        netLog(L"game server: link lost and no timer to reconnect with");
        return;
    }
    if (reconnectCallId_)
        timerFactory_->cancelDelayCall(reconnectCallId_);
    reconnectCallId_ = timerFactory_->addDelayCall([this] { reconnectStep(); }, kReconnectDelayMs);
}

void NetClient::dropTransport()
{
    if (!transport_)
        return;
    // It may be in the middle of its pump: what it still holds reaches
    // nobody, and it goes when that pump lets go of it.
    transport_->clearCallbacks();
    transport_.reset();
}

void NetClient::reconnectStep()
{
    reconnectCallId_ = 0;
    running_ = true;
    dropBacklog(L"a new link is made");
    state_ = LinkState::Reconnecting;
    if (pumpTimer_)
        pumpTimer_->start(); // the outcome comes through the pump
    // Dropping the old transport closes its link; what it still queued goes with it.
    dropTransport();
    transport_ = Plug::createPrivate(mod::TcpLayer);
    if (!transport_) {
        onReconnectOutcome(false);
        return;
    }
    transport_->connectCallback = [this](bool connected) { onReconnectOutcome(connected); };
    // No outcome will ever come for a connect that did not start (the host no
    // longer resolves): that is a failed reconnection too.
    if (!start(host_.c_str(), port_))
        onReconnectOutcome(false);
}

void NetClient::onReconnectOutcome(bool connected)
{
    if (pumpTimer_)
        pumpTimer_->stop();
    if (connected) {
        state_ = LinkState::Connected;
        reconnect();
        return;
    }
    state_ = LinkState::Failed;
    netLog(L"game server: reconnection failed; trying again in 8 s");
    if (onConnect)
        onConnect(false);
    if (onReconnectFail)
        onReconnectFail();
    // Starting again is ours to do: the player still waits behind the notice.
    if (state_ == LinkState::Failed)
        scheduleReconnect();
}

void NetClient::reconnect()
{
    const std::int32_t version = kProtocolVersion;
    sendMsg(ClientMsg::ReconnectVersion, &version, 4);
    if (onReconnect)
        onReconnect();
    fireLink(LinkEvent::Back);
    dispatcher_.fireText(L"重连", L"");
}

bool NetClient::connectAgain()
{
    if (reconnectCallId_ && timerFactory_)
        timerFactory_->cancelDelayCall(reconnectCallId_);
    reconnectCallId_ = 0;
    if (pumpTimer_)
        pumpTimer_->stop();
    running_ = true;
    state_ = LinkState::Idle;
    loginAsked_ = false;
    relogin_ = false;
    // What the old link held back goes with it (ahead of the new login it
    // would reach a server that has not taken the player yet).
    dropBacklog(L"the link is replaced");
    sendStalled_ = false;
    // A first connection again: the new transport gets onConnect, so the
    // world logs in on it as it did at the start.
    dropTransport();
    transport_ = Plug::createPrivate(mod::TcpLayer);
    // Whatever the old link carried and the server did not answer is lost
    // for those who wait on it, as with a link that went down.
    replacing_ = true;
    fireLink(LinkEvent::Replaced);
    return start(host_.c_str(), port_);
}
