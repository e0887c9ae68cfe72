// The central-server client without a network: its configuration file, the
// bytes of every message it sends, the receive parser's bounds, and the wait
// for an answer. A recording transport stands in for "TcpLayer".
#include "core/CoreFixtures.h"
#include "core/config/JmlCodec.h"
#include "core/text/TextConv.h"
#include "net/CenSvrClient.h"
#include "net/CenSvrRecords.h"
#include "net/I_TcpLayer.h"
#include "net/I_Zlibs.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "core/plug/Plug.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using nettest::body;
using nettest::le32;

namespace {

// The test sets `resolves`, `down` and `refusals` to choose what the client meets, then reads
// `connectedTo`, `sent` and `closes` to see what it did. Nothing here calls back into the client;
// answers are fed in through Client::frame().
class RecordingTransport : public I_TcpLayer {
public:
    bool connect(const char* host, int port) override
    {
        connectedTo = std::string(host) + ":" + std::to_string(port);
        return resolves;
    }
    bool close() override
    {
        ++closes;
        return true;
    }
    void update() override {}
    // A refused send stores nothing and uses up one refusal, so `refusals = 3` gives three
    // failures and then success on the fourth try. Accepted bytes are copied, so `sent` stays
    // valid whatever the caller does with its buffer.
    bool send(const void* data, int len) override
    {
        if (refusals > 0) {
            --refusals;
            return false;
        }
        sent.emplace_back(static_cast<const char*>(data), std::size_t(len));
        return true;
    }
    bool linkDown() const override { return down; }

    std::string connectedTo;
    std::vector<std::string> sent;
    bool resolves = true;
    bool down = false;
    int refusals = 0;
    int closes = 0;
};

// A client wired to a transport that the test also holds, so the test can set up the link before
// start() and look at it afterwards. The lambdas capture `this`, so an object of this type must
// stay where it was built.
struct Client {
    CenSvrClient client;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::vector<int> sleeps;

    Client()
    {
        client.setTransportFactory([this] { return transport; });
        // The pause between two tries is only noted, so a retry takes no real time. The second
        // argument is the limit in milliseconds after which a refused message is given up.
        client.setSendRetry([this](int ms) { sleeps.push_back(ms); }, 50);
    }
    // Hands the bytes straight to the receive parser as one body, without passing through the
    // transport.
    void frame(const std::string& b) { client.receive(b.data(), int(b.size())); }
};

// Gives one server record as raw struct bytes. The struct starts zeroed, so short text is padded
// with zeros, while text as long as its field fills it and leaves no terminator.
std::string server(const std::string& name, const std::string& host, int port, int state)
{
    GSinfo g{};
    std::memcpy(g.name, name.data(), std::min<std::size_t>(name.size(), sizeof g.name));
    std::memcpy(g.host, host.data(), std::min<std::size_t>(host.size(), sizeof g.host));
    g.port = port;
    g.state = state;
    return nettest::bytesOf(&g, sizeof g);
}

// A resource tree whose "config/center_server.jml" holds `xml` (none when empty).
class CentralConfig : public ::testing::Test {
protected:
    // Each call makes a fresh directory, so a file written for an earlier case cannot be found by
    // a later one. With empty `xml` the config directory exists but holds no file.
    void write(const std::string& xml)
    {
        root_ = testsupport::makeTempDir() + "/";
        ::mkdir((root_ + "config").c_str(), 0700);
        if (!xml.empty()) {
            std::string bytes = xml;
            // The text is transformed in place before it is written, so the client meets the file
            // in its stored form and not as plain XML.
            jml::transform(bytes);
            coretest::writeFile(root_ + "config/center_server.jml", bytes);
        }
        scope_.reset(); // the previous root goes back before the next is set
        // Assignment alone would build the new scope first and destroy the old one last, letting
        // the old scope's clean-up run over the root just set. The reset above keeps the two
        // apart.
        scope_ = std::make_unique<coretest::ScopedResourceRoot>(root_);
    }
    coretest::ScopedEngineBlock block_;
    std::string root_;
    std::unique_ptr<coretest::ScopedResourceRoot> scope_;
};

} // namespace

TEST_F(CentralConfig, TheLastEntryNamesTheServerAndAnUnreadableFileIsReportedAsSuch)
{
    // The rules behind the rows: with two entries the later one wins, a missing port reads as 0, a
    // port that is not a number spoils the whole file, and so does a root element other than
    // `set`.
    struct Case {
        const char* xml;
        bool readable;
        const char* host;
        int port;
    } cases[] = {
        {"<set><a><ip>first.test</ip><port>1</port></a><b><ip>10.1.2.3</ip><port>7001</port></b></set>", true,
         "10.1.2.3", 7001},
        {"<set><a><ip>only.test</ip></a></set>", true, "only.test", 0},
        {"<set><a><ip>x.test</ip><port>seven</port></a></set>", false, "", 0},
        {"<other><a><ip>x.test</ip><port>1</port></a></other>", false, "", 0},
        {"", false, "", 0}, // no file at all
    };
    for (const Case& c : cases) {
        write(c.xml);
        std::string host;
        // Starting from -1 shows that the 0 expected for a missing port was really stored by
        // readConfig().
        int port = -1;
        EXPECT_EQ(c.readable, CenSvrClient::readConfig(host, port)) << c.xml;
        if (c.readable) {
            EXPECT_EQ(c.host, host) << c.xml;
            EXPECT_EQ(c.port, port) << c.xml;
        }

        // start with port 0 goes where the file says, or reports the file.
        Client t;
        const bool started = t.client.start(nullptr, 0);
        EXPECT_EQ(c.readable, started) << c.xml;
        EXPECT_EQ(c.readable ? I_CenSvrClient::kStartOk : I_CenSvrClient::kNoConfig, t.client.lastStartError());
        // When the file cannot be read, the address stays empty: start() gives up before it asks
        // the transport to connect.
        EXPECT_EQ(c.readable ? std::string(c.host) + ":" + std::to_string(c.port) : "", t.transport->connectedTo);
    }
}

TEST(CentralClient, AnExplicitAddressSkipsTheFileAndAnUnresolvedHostIsReported)
{
    Client t;
    // This test does not use the CentralConfig fixture, so no configuration file is put in place
    // for it, and start() must manage with its arguments alone.
    EXPECT_TRUE(t.client.start("central.test", 7100));
    EXPECT_EQ("central.test:7100", t.transport->connectedTo);

    Client u;
    u.transport->resolves = false;
    EXPECT_FALSE(u.client.start("nowhere.test", 7100));
    EXPECT_EQ(I_CenSvrClient::kUnresolved, u.client.lastStartError());
}

TEST(CentralClient, SendsEveryMessageInItsWireLayout)
{
    Client t;
    ASSERT_TRUE(t.client.start("central.test", 1));

    t.client.requestServerList();
    // body() puts the id byte and a four-byte little-endian length before the payload, which is
    // why the payload checks further down begin at offset 5.
    EXPECT_EQ(body(2, "0"), t.transport->sent.at(0));

    // Zeroing the record makes its unused bytes predictable, since the whole struct goes out and
    // is compared byte for byte.
    _login3sdkRequest record{};
    std::memcpy(record.session, "c2Vzc2lvbg==", 12);
    t.client.signInWithSdk(&record);
    EXPECT_EQ(body(3, nettest::bytesOf(&record, sizeof record)), t.transport->sent.at(1));

    t.client.sendText("hi");
    // The terminator belongs to the payload. The explicit length 3 keeps it in the expected
    // string, which would otherwise end after "hi".
    EXPECT_EQ(body(4, std::string("hi\0", 3)), t.transport->sent.at(2));

    // Password sign-in: the name buffer, the digest's 32 hex digits and NUL, zeros.
    char name[256] = {0};
    std::strcpy(name, "player");
    // The empty password takes the same path as a real one and still sends a full digest.
    for (const char* password : {"", "secret"}) {
        t.client.login(name, password);
        const std::string msg = t.transport->sent.back();
        ASSERT_EQ(5u + 513u, msg.size());
        EXPECT_EQ(nettest::bytesOf(name, 256), msg.substr(5, 256));
        // The 513 payload bytes split into the name at 0 to 255, the hex digits at 256 to 287 and
        // 225 zeros from 288 on. The first zero also terminates the digits.
        EXPECT_EQ(md5Hex(password, std::strlen(password)), msg.substr(5 + 256, 32));
        EXPECT_EQ(std::string(513 - 288, '\0'), msg.substr(5 + 288));
    }
    // The loop compares the client with md5Hex() itself, so known digests are needed to pin that
    // function down as well.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", md5Hex("", 0)); // RFC 1321's empty string
    EXPECT_EQ("5eb65d433a752f20d1da4eb86c784c8a", md5Hex("secret", 6));
}

TEST(CentralClient, AZippedRecordInflatesToNameLengthDataAndFourZeros)
{
    Client t;
    ASSERT_TRUE(t.client.start("central.test", 1));
    const std::string data = "payload bytes";
    t.client.sendZipped("record", data.data(), int(data.size()));
    ASSERT_EQ(1u, t.transport->sent.size());
    const std::string msg = t.transport->sent[0];
    ASSERT_EQ(6, msg[0]);

    auto zlibs = Plug::createPrivate(mod::Zlibs);
    std::vector<char> out(4096);
    // The length goes in as the capacity of `out` and comes back as the number of bytes written.
    int outLen = int(out.size());
    ASSERT_TRUE(zlibs->uncompress(out.data(), &outLen, msg.data() + 5, int(msg.size()) - 5));
    const std::string block(out.data(), std::size_t(outLen));
    // The 72 extra bytes are 64 for the name, 4 for the data length and 4 closing zeros. The 13
    // bytes of data here make a block of 85.
    ASSERT_EQ(data.size() + 72, block.size());
    EXPECT_EQ(std::string("record") + std::string(58, '\0'), block.substr(0, 64));
    EXPECT_EQ(le32(int(data.size())), block.substr(64, 4));
    EXPECT_EQ(data, block.substr(68, data.size()));
    EXPECT_EQ(std::string(4, '\0'), block.substr(68 + data.size()));
}

TEST(CentralClient, ARefusedSendIsRetriedUntilTheLinkIsDownOrTheLimitPasses)
{
    Client t;
    ASSERT_TRUE(t.client.start("central.test", 1));
    t.transport->refusals = 3;
    t.client.requestServerList();
    EXPECT_EQ(1u, t.transport->sent.size());
    // One pause of 5 ms follows each of the three refusals, and the fourth try gets through
    // without another.
    EXPECT_EQ((std::vector<int>{5, 5, 5}), t.sleeps);

    // Gone for good: given up at once, not looped on.
    t.sleeps.clear();
    // Far more refusals than the retry limit can use up, so neither of the next two requests can
    // end by being accepted.
    t.transport->refusals = 1000;
    t.transport->down = true;
    t.client.requestServerList();
    EXPECT_TRUE(t.sleeps.empty());

    // Stalled: given up after the limit (50 ms here).
    t.transport->down = false;
    t.client.requestServerList();
    // Ten pauses of 5 ms reach the 50 ms limit. The single entry in `sent` is still the one from
    // the first request.
    EXPECT_EQ(10u, t.sleeps.size());
    EXPECT_EQ(1u, t.transport->sent.size());
}

TEST(CentralClient, MessagesReachTheirCallbacksAndMalformedFramesAreDropped)
{
    Client t;
    std::vector<std::string> calls;
    t.client.onLoginBack = [&](_login3sdkCallBack* r) {
        calls.push_back("66:" + std::to_string(r->result) + ":" + std::string(r->account));
    };
    // Message 67 feeds two callbacks: onAccount gets a value taken from the bits, and
    // onSignInNumber gets the whole number. With 2097152, which is 2 to the power 21, they see 1
    // and 2097152.
    t.client.onAccount = [&](int v) { calls.push_back("67:" + std::to_string(v)); };
    t.client.onSignInNumber = [&](int v) { calls.push_back("67raw:" + std::to_string(v)); };
    t.client.onServerList = [&](int n, GSinfo*) { calls.push_back("65:" + std::to_string(n)); };
    ASSERT_TRUE(t.client.start("central.test", 1));

    t.frame(body(67, le32(2097152))); // only bit 21: account 1
    t.frame(body(66, le32(1) + "acct\0"));
    // An account name without a terminator ends with the payload.
    t.frame(body(66, le32(1) + "abcdef"));
    t.frame(std::string("\x43\x04\x00\x00", 4)); // 4 bytes: too short
    t.frame(body(67, ""));                       // no payload: nothing
    t.frame(body(66, ""));
    t.frame(body(65, ""));
    // The header announces 8 payload bytes, but only the 4 of le32(1) follow.
    t.frame(std::string("\x43\x08\x00\x00\x00", 5) + le32(1)); // length beyond the body
    t.frame(body(66, "ab"));                                   // shorter than the result field
    t.frame(body(99, "x"));                                    // no handler
    EXPECT_EQ((std::vector<std::string>{"67:1", "67raw:2097152", "66:1:acct", "66:1:abcdef"}), calls);
    // Dropping a bad frame leaves the link open. A delivered server list would have closed it, so
    // this also shows that the empty 65 frame went no further.
    EXPECT_EQ(0, t.transport->closes);
}

TEST(CentralClient, TheServerListCountIsBoundedByThePayloadAndTheLinkClosesFirst)
{
    // The number delivered is the smaller of the announced count and the whole records carried,
    // and a negative count gives none. Announcing 1000000 with two records gives 2, and announcing
    // 3 with one gives 1.
    struct Case {
        int announced;
        int carried;
        int delivered;
    } cases[] = {{2, 2, 2}, {1000000, 2, 2}, {3, 1, 1}, {-5, 2, 0}, {0, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        Client t;
        ASSERT_TRUE(t.client.start("central.test", 1));
        std::vector<std::string> names;
        // The value -1 means the callback has not run, so the cases that deliver no server still
        // prove that it was called.
        int closedBefore = -1;
        t.client.onServerList = [&](int n, GSinfo* s) {
            // The close count is read inside the callback, because reading it afterwards could not
            // tell which of the two came first.
            closedBefore = t.transport->closes;
            for (int i = 0; i < n; ++i)
                names.push_back(fieldText(s[i].name) + "@" + fieldText(s[i].host));
        };
        std::string payload = le32(c.announced);
        for (int i = 0; i < c.carried; ++i)
            payload += server(std::string(64, char('a' + i)), std::string(32, 'h'), 7000 + i, 2); // no NULs
        payload += "xyz"; // a partial record is not a record
        t.frame(body(65, payload));
        ASSERT_EQ(std::size_t(c.delivered), names.size()) << c.announced;
        EXPECT_EQ(1, closedBefore) << c.announced;
        for (int i = 0; i < c.delivered; ++i)
            EXPECT_EQ(std::string(64, char('a' + i)) + "@" + std::string(32, 'h'), names[std::size_t(i)]);
    }
}

TEST(CentralClient, AnUnansweredConnectOrRequestEndsInOnNoAnswerOnce)
{
    testsupport::ManualClock clock;
    Client t;
    int noAnswer = 0;
    t.client.onNoAnswer = [&] { ++noAnswer; };
    t.client.setAnswerTimeout(1000);
    ASSERT_TRUE(t.client.start("central.test", 1));

    // The connection attempt itself is waited on.
    clock.advanceMs(999);
    // At 999 ms of the allowed 1000 nothing is reported yet. The next step brings the total to
    // 1001.
    t.client.update();
    EXPECT_EQ(0, noAnswer);
    clock.advanceMs(2);
    t.client.update();
    EXPECT_EQ(1, noAnswer);
    EXPECT_EQ(1, t.transport->closes);
    clock.advanceMs(5000);
    // The wait ended with its report, so a further 5000 ms does not bring a second one.
    t.client.update();
    EXPECT_EQ(1, noAnswer);

    // A request waits again; any frame from the server ends the wait.
    t.client.requestServerList();
    clock.advanceMs(600);
    t.frame(body(99, "x"));
    clock.advanceMs(600);
    // 1200 ms have passed since the request, more than the limit, so silence here shows that the
    // frame ended the wait, although its id has no handler.
    t.client.update();
    EXPECT_EQ(1, noAnswer);
    t.client.requestServerList();
    clock.advanceMs(1001);
    t.client.update();
    EXPECT_EQ(2, noAnswer);
}
