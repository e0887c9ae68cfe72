/*
 * Checks the message bus: names map to numeric ids, handlers are registered by name, and messages
 * go out by id either at once with sendMsg or later through postMsg and dispatchMsg. A payload is
 * a boost::any that the handlers receive by reference, so one handler's change reaches the next
 * and the sender. Posts wait in a queue until a dispatch finds them due; the tests of posting
 * drive time by hand with ManualClock, so no real waiting is involved. The final tests cover the
 * typed access to payloads and a bus made by Plug.
 */
#include "core/msg/LiteMsg.h"
#include "core/plug/Plug.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LiteMsg, NamesGetIdsInOrderOfFirstRegistration)
{
    LiteMsg bus;
    EXPECT_EQ(1, bus.init());
    // 0 means that nobody has registered the name. Looking a name up does not reserve an id: this
    // one is asked for first and still gets 2 below, after the camera message has taken 1.
    EXPECT_EQ(0, bus.getMsgId(L"_msg_client_close")); // looked up before anyone registers
    auto nop = [](boost::any&) {};
    EXPECT_EQ(1, bus.regMsg(L"_msg_game_camera_start", nop, 0, false, nullptr));
    // A second handler for a known name shares its id, so the next new name gets 2, not 3.
    EXPECT_EQ(1, bus.regMsg(L"_msg_game_camera_start", nop, 0, false, nullptr));
    EXPECT_EQ(2, bus.regMsg(L"_msg_client_close", nop, 0, false, nullptr));
    EXPECT_EQ(2, bus.getMsgId(L"_msg_client_close"));
    EXPECT_EQ(3, bus.regMsg(L"心跳", nop, 0, false, nullptr));
    EXPECT_EQ(0, bus.getMsgId(L"WinsizeChange"));
}

TEST(LiteMsg, HandlersRunInGroupThenRegistrationOrderAndShareThePayload)
{
    LiteMsg bus;
    std::vector<std::string> order;
    const wchar_t* name = L"_msg_locPlayerId";
    bus.regMsg(
        name,
        [&](boost::any& a) {
            order.push_back("first " + std::to_string(get<int>(a)));
            get<int>(a) += 1;
        },
        0, false, nullptr);
    bus.regMsg(
        name,
        [&](boost::any& a) {
            order.push_back("second " + std::to_string(get<int>(a)));
            get<int>(a) *= 10;
        },
        0, false, nullptr);
    // Registered third but run first, because the flag puts it at the front of group 0; it
    // therefore sees the payload still at 5.
    bus.regMsg(
        name, [&](boost::any& a) { order.push_back("front " + std::to_string(get<int>(a))); }, 0, true, nullptr);
    // The same flag does not lift a handler out of its group: group 1 runs after the whole of
    // group 0.
    bus.regMsg(
        name, [&](boost::any&) { order.push_back("late group"); }, 1, true, nullptr);

    boost::any payload = 5;
    // The payload goes 5, then 6 after the first handler's + 1, then 60 after the second's * 10.
    bus.sendMsg(bus.getMsgId(name), payload);
    EXPECT_EQ((std::vector<std::string>{"front 5", "first 5", "second 6", "late group"}), order);
    EXPECT_EQ(60, get<int>(payload)); // the sender sees the handlers' changes

    order.clear();
    boost::any empty;
    bus.sendMsg(0, empty);
    bus.sendMsg(99, empty);
    bus.sendMsg(bus.getMsgId(L"never registered"), empty);
    EXPECT_TRUE(order.empty());
}

TEST(LiteMsg, TheStoredDisconnectStopsExactlyOneHandler)
{
    LiteMsg bus;
    int a = 0, b = 0;
    std::function<void()> disconnectA;
    // The last argument receives a function that removes this one handler; null means the caller
    // does not want it.
    const int id = bus.regMsg(
        L"m", [&](boost::any&) { ++a; }, 0, false, &disconnectA);
    bus.regMsg(
        L"m", [&](boost::any&) { ++b; }, 0, false, nullptr);
    ASSERT_TRUE(disconnectA);
    boost::any p;
    bus.sendMsg(id, p);
    disconnectA();
    // Calling it again has no effect, and the other handler of the same message goes on: a stays
    // at 1 while b reaches 2.
    disconnectA();
    bus.sendMsg(id, p);
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, b);

    // Declared outside the block so that it outlives the bus it came from.
    std::function<void()> later;
    {
        LiteMsg gone;
        gone.regMsg(
            L"m", [](boost::any&) {}, 0, false, &later);
    }
    later(); // the bus is gone: nothing happens
}

TEST(LiteMsg, PostsAreDeliveredWhenStrictlyDueInPostingOrder)
{
    // Time moves here by the advance calls alone, which makes the due times exact.
    testsupport::ManualClock clock;
    LiteMsg bus;
    std::vector<int> got;
    const int id = bus.regMsg(
        L"m", [&](boost::any& a) { got.push_back(get<int>(a)); }, 0, false, nullptr);

    boost::any p = 1;
    bus.postMsg(id, p, 0.0);
    p = 2;
    bus.postMsg(id, p, 0.5); // not due for a while: must not hold back the next
    p = 3;
    bus.postMsg(id, p, 0.0);
    p = 99;            // posts hold their own copy
    bus.dispatchMsg(); // no time has passed
    EXPECT_TRUE(got.empty());

    // A delay of 0.0 still needs the clock to move past the time of posting; one microsecond is
    // enough.
    clock.advanceUs(1);
    bus.dispatchMsg();
    EXPECT_EQ((std::vector<int>{1, 3}), got);
    // The clock now stands 500.001 ms after the posts, just beyond the half second of the second
    // one.
    clock.advanceMs(500);
    bus.dispatchMsg();
    EXPECT_EQ((std::vector<int>{1, 3, 2}), got);
    EXPECT_EQ(0u, bus.pendingPosts());

    boost::any none;
    bus.postMsg(bus.getMsgId(L"nobody"), none, 0.0); // delivered to no one, then gone
    clock.advanceUs(1);
    bus.dispatchMsg();
    EXPECT_EQ(0u, bus.pendingPosts());
}

TEST(LiteMsg, HandlersMaySendAndPostFurtherMessages)
{
    testsupport::ManualClock clock;
    LiteMsg bus;
    std::vector<std::string> log;
    const int camera = bus.getMsgId(L"_msg_game_camera_start");
    const int items = bus.regMsg(
        L"_msg_world_items_update", [&](boost::any&) { log.push_back("items"); }, 0, false, nullptr);
    const int echo = bus.regMsg(
        L"echo",
        [&](boost::any& a) {
            const int n = get<int>(a);
            log.push_back("echo " + std::to_string(n));
            if (n > 0) {
                // Each delivery posts a number one lower and the one for 0 posts nothing, so a
                // start at 2 gives three deliveries and an empty queue.
                boost::any next = n - 1;
                bus.postMsg(bus.getMsgId(L"echo"), next, 0.0); // joins the end of the queue
            }
        },
        0, false, nullptr);
    bus.regMsg(
        L"_msg_game_camera_start",
        [&](boost::any&) {
            log.push_back("camera");
            boost::any nothing;
            bus.sendMsg(items, nothing); // nested, synchronous
        },
        0, false, nullptr);
    EXPECT_EQ(0, camera); // looked up before registration

    boost::any nothing;
    bus.sendMsg(bus.getMsgId(L"_msg_game_camera_start"), nothing);
    EXPECT_EQ((std::vector<std::string>{"camera", "items"}), log);

    log.clear();
    boost::any two = 2;
    bus.postMsg(echo, two, 0.0);
    clock.advanceUs(1);
    bus.dispatchMsg(); // the repost is not yet due (no time passed since it was made)
    EXPECT_EQ(std::vector<std::string>{"echo 2"}, log);
    EXPECT_EQ(1u, bus.pendingPosts());
    clock.advanceUs(1);
    bus.dispatchMsg();
    clock.advanceUs(1);
    bus.dispatchMsg();
    EXPECT_EQ((std::vector<std::string>{"echo 2", "echo 1", "echo 0"}), log);
    EXPECT_EQ(0u, bus.pendingPosts());
}

TEST(LiteMsgPayload, CanCastChecksTheExactType)
{
    boost::any i = 5;
    EXPECT_TRUE(can_cast<int>(i));
    // There is no conversion between number types, even where the value would fit, and an empty
    // payload casts to nothing.
    EXPECT_FALSE(can_cast<long>(i));
    EXPECT_FALSE(can_cast<int>(boost::any()));
    // Reading a payload as the wrong type ends the process, so a handler unsure of the type has to
    // ask can_cast first.
    EXPECT_DEATH(get<long>(i), "");
}

TEST(LiteMsgModule, AnInstanceFromTheManagerDeliversMessages)
{
    auto bus = Plug::createPrivate(mod::LiteMsg);
    ASSERT_TRUE(bus);
    int got = 0;
    const int id = bus->regMsg(
        L"x", [&](boost::any& a) { got = get<int>(a); }, 0, false, nullptr);
    boost::any p = 7;
    bus->sendMsg(id, p);
    EXPECT_EQ(7, got);
}
