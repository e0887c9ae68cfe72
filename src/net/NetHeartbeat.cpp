/*
 * Has a timer send the heartbeat command through the client, which is held by plain pointer and so
 * must outlive the timer's callbacks.
 */
#include "net/NetHeartbeat.h"

#include "core/timer/I_TimerFactory.h"
#include "net/I_NetClient.h"

NetHeartbeat::NetHeartbeat(I_TimerFactory& timers, I_NetClient& client) : timer_(timers.createTimer())
{
    I_NetClient* c = &client;
    timer_->setInterval(kIntervalMs);
    timer_->setCallback([c] { c->sendCmd(L"心跳", nullptr); }, "");
}

NetHeartbeat::~NetHeartbeat() = default;

void NetHeartbeat::start() { timer_->start(); }

void NetHeartbeat::stop() { timer_->stop(); }
