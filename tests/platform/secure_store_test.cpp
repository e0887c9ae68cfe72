// The Linux layers under the SDK: the secure store, property lists,
// preference suites, the device's identifiers, network information and the
// browser opener's address check.
#include "platform/Crypto.h"
#include "platform/DeviceIds.h"
#include "platform/NetInfo.h"
#include "platform/Preferences.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"
#include "platform/SecureStore.h"
#include "platform/UrlOpener.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ScopedDataDir;

// Exercises the platform layer against real files and folders. Most tests open a ScopedDataDir,
// act through the public calls, and then look at the disk directly for permissions, leftover files
// and exact bytes, because a store can answer correctly and still leave the wrong thing behind.
// The helpers below build damaged or hand-encoded input that the library's own writers would not
// produce. Messages on standard error are captured and checked as part of the behaviour. The
// network and address tests need no data folder and run from tables of input and expected answer.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 07777;
}

std::string readAll(const std::string& path)
{
    // A file that cannot be opened yields an empty string, so an empty result alone does not prove
    // that the file exists.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// access() follows symbolic links, so a link whose target is gone counts as not existing here,
// unlike in modeOf, which looks at the link itself.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

using Kind = platform::PlistValue::Kind;

// Eight bytes, most significant first, as the trailer of a binary property list stores its
// numbers: 3 becomes seven zero bytes and then 0x03.
std::string be64(std::uint64_t v)
{
    std::string out;
    for (int b = 7; b >= 0; --b)
        out += static_cast<char>((v >> (8 * b)) & 0xFF);
    return out;
}

// Binary property list objects of fewer than 15 characters.
std::string ascii(const std::string& s) { return char(0x50 | s.size()) + s; }
// The low four bits of the marker hold the count of 16-bit units, not of bytes, and each unit
// follows high byte first. The four units a, NUL, b, 中 give 0x64 and then 00 61 00 00 00 62 4E 2D.
std::string utf16(const std::u16string& s)
{
    std::string out(1, char(0x60 | s.size()));
    for (char16_t c : s)
        out += {char(c >> 8), char(c & 0xFF)};
    return out;
}

// A binary property list of one dictionary with one entry, its key and value
// given as encoded objects.
std::string oneEntry(const std::string& key, const std::string& value)
{
    // The header is eight bytes long, so the dictionary, which is object 0, starts at offset 8.
    std::string file = "bplist00";
    // Offsets of the dictionary, the key and the value. The dictionary takes three bytes, so the
    // key is at 11; with a two-byte key the value is at 13. Each offset is a single byte, which
    // limits these helpers to very short entries.
    const char at[] = {char(file.size()), char(file.size() + 3), char(file.size() + 3 + key.size())};
    // 0xD1 marks a dictionary of one entry; the next two bytes refer to object 1 as its key and
    // object 2 as its value.
    file += "\xD1\x01\x02" + key + value;
    const std::size_t table = file.size();
    file.append(at, 3);
    // The 32-byte trailer: six bytes left zero, one-byte offsets, one-byte references, three
    // objects, object 0 at the top, and where the offset table begins. A wrong number here would
    // get the file refused for its layout instead of for the text under test.
    return file + std::string(6, '\0') + "\x01\x01" + be64(3) + be64(0) + be64(table);
}

} // namespace

// Items are told apart by the pair of service and account. The test writes overlapping names, so a
// store that keyed on only one of the two would return the wrong value.
TEST(SecureStore, KeepsItemsByServiceAndAccountInPrivateFilesBesideTheDataFolder)
{
    ScopedDataDir dirs;
    auto store = platform::secureStore();
    EXPECT_EQ(dirs.keychain(), platform::secureStoreDir());

    EXPECT_FALSE(store->read("app.tokens", "alice"));
    ASSERT_TRUE(store->write("app.tokens", "alice", "t0k3n"));
    // A NUL and a byte that is not UTF-8 show that values are kept as raw bytes; the explicit
    // length 3 stops the literal from ending at the NUL.
    ASSERT_TRUE(store->write("app.tokens", "bob", std::string("b\0\xff", 3)));
    ASSERT_TRUE(store->write("other", "alice", "elsewhere"));
    // Writing the same pair again replaces the value; the read below must give the new one while
    // bob's item and the other service stay as they were.
    ASSERT_TRUE(store->write("app.tokens", "alice", "updated"));
    EXPECT_EQ("updated", store->read("app.tokens", "alice").value_or(""));
    EXPECT_EQ(std::string("b\0\xff", 3), store->read("app.tokens", "bob").value_or(""));
    EXPECT_EQ("elsewhere", store->read("other", "alice").value_or(""));
    EXPECT_TRUE(store->remove("app.tokens", "alice"));
    EXPECT_FALSE(store->read("app.tokens", "alice"));
    // Removing an item that was never there counts as success, so callers need not check for it
    // first.
    EXPECT_TRUE(store->remove("app.tokens", "nobody"));

    // One file per service, readable by its owner only, in a folder only the
    // owner may enter, outside the data folder.
    EXPECT_EQ(0700u, modeOf(dirs.keychain()));
    EXPECT_EQ(0600u, modeOf(dirs.keychain() + "/app.tokens.plist"));
    EXPECT_EQ(0600u, modeOf(dirs.keychain() + "/other.plist"));
    EXPECT_NE(0, ::access((dirs.data() + "/app.tokens.plist").c_str(), F_OK));

    // A service name never becomes a path outside the folder.
    for (const char* bad : {"", "../x", "a/b", ".hidden", "a b"}) {
        // Covers an empty name, a parent folder, a separator, a leading dot and a space. Both
        // directions must refuse, and the name is printed on failure because the loop shares one
        // line.
        EXPECT_FALSE(store->write(bad, "a", "v")) << bad;
        EXPECT_FALSE(store->read(bad, "a")) << bad;
    }
}

// Three things can stand where the store's file should be: damaged bytes, a symbolic link and a
// folder. Only the damaged file is moved out of the way; the other two block writing until someone
// removes them.
TEST(SecureStore, AnUnreadableStoreReadsAsAbsentAndIsNeverOverwritten)
{
    ScopedDataDir dirs;
    auto store = platform::secureStore();
    ASSERT_TRUE(store->write("svc", "a", "1"));
    const std::string file = dirs.keychain() + "/svc.plist";

    // Damaged: kept aside, and the store starts afresh.
    writeAll(file, "not a property list");
    // The read itself moves the damaged file aside, so this must come before the check of the .bad
    // copy.
    EXPECT_FALSE(store->read("svc", "a"));
    EXPECT_EQ("not a property list", readAll(file + ".bad"));
    // With the name free again, a write creates a new file that holds only what is written from
    // now on.
    EXPECT_TRUE(store->write("svc", "b", "2"));
    EXPECT_EQ("2", store->read("svc", "b").value_or(""));

    // A link at the file's name is not followed, and not replaced; a folder
    // in its place is left too. Either is said once on the terminal: nothing
    // is stored until it goes.
    ASSERT_EQ(0, ::unlink(file.c_str()));
    // The target exists and is empty, so a write that went through the link would show up as
    // content in it.
    writeAll(dirs.data() + "-target", "");
    ASSERT_EQ(0, ::symlink((dirs.data() + "-target").c_str(), file.c_str()));
    // One capture spans both the read and the write, which lets the check below see whether the
    // second call repeats the message.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->read("svc", "a"));
    EXPECT_FALSE(store->write("svc", "a", "secret"));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", readAll(dirs.data() + "-target"));
    EXPECT_NE(std::string::npos, said.find(file + " is a symbolic link")) << said;
    EXPECT_NE(std::string::npos, said.find("nothing is stored")) << said;
    // The first and last place of the prefix differ as soon as it is printed twice.
    EXPECT_EQ(said.find("cubeclient:"), said.rfind("cubeclient:")) << "said once:\n" << said;

    const std::string accounts = dirs.keychain() + "/accounts.plist";
    ASSERT_EQ(0, ::mkdir(accounts.c_str(), 0700));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->write("accounts", "alice", "t0k3n"));
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find(accounts + " is a folder")) << said;
    struct stat st {};
    // The folder must still be a folder after the refused write, not replaced by a file of the
    // same name.
    EXPECT_TRUE(::stat(accounts.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Rights are loosened behind the store's back, and a single read, with no write after it, must
// bring both the folder and the file back to owner only.
TEST(SecureStore, WiderRightsOnTheFolderAndFilesAreNarrowed)
{
    ScopedDataDir dirs;
    auto store = platform::secureStore();
    ASSERT_TRUE(store->write("svc", "a", "1"));
    ASSERT_EQ(0, ::chmod(dirs.keychain().c_str(), 0755));
    ASSERT_EQ(0, ::chmod((dirs.keychain() + "/svc.plist").c_str(), 0644));
    EXPECT_EQ("1", store->read("svc", "a").value_or(""));
    EXPECT_EQ(0700u, modeOf(dirs.keychain()));
    EXPECT_EQ(0600u, modeOf(dirs.keychain() + "/svc.plist"));
}

TEST(PropertyList, ValuesRoundTripThroughAPrivateFile)
{
    ScopedDataDir dirs;
    using V = platform::PlistValue;
    // One value of each kind, chosen for the edges: an integer beyond 32 bits, a negative one,
    // bytes with a NUL, a control character, text outside ASCII and an empty dictionary inside an
    // array. 0.25 is exact in binary, so comparing with equality is sound.
    V record = V::dictionary({{"vz_accountname", V::string("玩家 one")},
                              {"vz_isbind", V::integer(1)},
                              {"vz_usertype", V::integer(-7)},
                              {"big", V::integer(9000000000LL)},
                              {"flag", V::boolean(true)},
                              {"rate", V::real(0.25)},
                              {"raw", V::data(std::string("\0\x01\x7f", 3))},
                              {"nick", V::string("tab\tand\x01control")},
                              {"list", V::array({V::string("a"), V::integer(2), V::dictionary()})}});
    V root = V::dictionary({{"alice", record}});
    const std::string path = platform::getDocumentsDir() + "/userData.plist";
    ASSERT_TRUE(platform::writePlistFile(path, root));
    EXPECT_EQ(0600u, modeOf(path));

    V back;
    // The last argument is the kind the top value must have; a well-formed file with another kind
    // at the top does not count as Ok.
    ASSERT_EQ(platform::PlistRead::Ok, platform::readPlistFile(path, back, Kind::Dictionary));
    // Compares the whole tree, so a value that came back with another kind or was dropped fails
    // even if no line below names it.
    EXPECT_EQ(root, back);
    EXPECT_EQ(-7, back.find("alice")->find("vz_usertype")->asInteger());

    // XML written elsewhere reads too.
    writeAll(path, platform::plistToXml(root));
    ASSERT_EQ(platform::PlistRead::Ok, platform::readPlistFile(path, back, Kind::Dictionary));
    EXPECT_EQ("玩家 one", back.find("alice")->find("vz_accountname")->text());
    // A file that does not exist gives Absent, the same answer as a damaged one, so callers handle
    // both by starting from defaults.
    EXPECT_EQ(platform::PlistRead::Absent, platform::readPlistFile(path + ".none", back, Kind::Dictionary));

    // A text a server sent that is not UTF-8 (or holds a NUL) is written up to
    // there, so the file always reads back.
    ASSERT_TRUE(platform::writePlistFile(
        path, V::dictionary({{"bad\xff", V::string("ok\xffno")}, {"nul", V::string(std::string("a\0b", 3))}})));
    ASSERT_EQ(platform::PlistRead::Ok, platform::readPlistFile(path, back, Kind::Dictionary));
    // Keys are cut by the same rule as values: "bad\xff" becomes "bad", and "ok\xffno" becomes
    // "ok" without the text after the bad byte.
    EXPECT_EQ(V::dictionary({{"bad", V::string("ok")}, {"nul", V::string("a")}}), back);
}

// A damaged file is read by the kind and length of every value, never stops
// the program, and is moved aside (".bad", then ".bad.2") with a message on
// standard error, so the caller starts from defaults.
TEST(PropertyList, ADamagedFileIsSetAsideAndReadsAsAbsent)
{
    ScopedDataDir dirs;
    using V = platform::PlistValue;
    // A valid binary file with text outside ASCII, used below only to be cut in half.
    const std::string good = platform::plistToBinary(V::dictionary({{"k", V::string("玩家")}}));
    // 300 bytes from a fixed recurrence starting at 7, so a failure repeats with the same input.
    // Each byte is bits 16 to 23 of the state; the first state is 3429651764, which gives 0x6C.
    // Unsigned arithmetic wraps, so the multiplication is well defined.
    std::string noise;
    for (unsigned x = 7, i = 0; i < 300; ++i)
        noise += char((x = x * 1103515245u + 12345u) >> 16);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases cover both encodings. In the XML ones, F6 9D B1 B1 would decode to 0x19DC71, above
    // the limit 0x10FFFF, and ED A0 80 to the surrogate 0xD800; neither is valid UTF-8. The array
    // case is well formed and fails only because a dictionary was asked for.
    const Case cases[] = {
        {"a NUL in a key", oneEntry(utf16(std::u16string(u"a\0b中", 4)), ascii("xy"))},
        {"a NUL in a text", oneEntry(ascii("a"), utf16(std::u16string(u"x\0y中", 4)))},
        {"a NUL in a plain text", oneEntry(ascii("a"), ascii(std::string("x\0y", 3)))},
        {"a NUL byte in the XML form",
         std::string("<plist><dict><key>a</key><string>x") + '\0' + "y</string></dict></plist>"},
        {"a text that is not UTF-8", "<plist><dict><key>a</key><string>x\xffy</string></dict></plist>"},
        {"a key that is not UTF-8", "<plist><dict><key>a\xff</key><string>x</string></dict></plist>"},
        {"a character past Unicode's", "<plist><dict><key>a</key><string>x\xf6\x9d\xb1\xb1</string></dict></plist>"},
        {"a surrogate", "<plist><dict><key>a</key><string>x\xed\xa0\x80</string></dict></plist>"},
        {"another kind of value at the top", "<plist><array><string>x</string></array></plist>"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut short in the XML form", "<plist><dict><key>x</key>"},
        {"random bytes", noise},
        {"empty", ""},
    };
    // writeAll does not create folders, so without this the damaged files would never be written.
    ASSERT_TRUE(platform::ensureDir(dirs.data()));
    const std::string path = dirs.data() + "/userData.plist";
    for (const Case& c : cases) {
        // The same damage is written twice without clearing the first copy, which forces the
        // second one to take the next free name instead of overwriting the first. Both copies are
        // deleted after the pair, so the next case starts with .bad free.
        for (const char* aside : {".bad", ".bad.2"}) {
            writeAll(path, c.bytes);
            // A marker value shows that the output argument is left alone when the read does not
            // succeed.
            V back = V::string("untouched");
            testing::internal::CaptureStderr();
            EXPECT_EQ(platform::PlistRead::Absent, platform::readPlistFile(path, back, Kind::Dictionary)) << c.name;
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(V::string("untouched"), back) << c.name;
            EXPECT_FALSE(exists(path)) << c.name;
            // The copy set aside must hold the original bytes exactly, so nothing is lost for
            // whoever wants to recover it.
            EXPECT_EQ(c.bytes, readAll(path + aside)) << c.name;
            EXPECT_NE(std::string::npos, said.find(path + " is damaged")) << c.name << ": " << said;
            EXPECT_NE(std::string::npos, said.find("moved to " + path + aside)) << c.name << ": " << said;
        }
        ::unlink((path + ".bad").c_str());
        ::unlink((path + ".bad.2").c_str());
    }
}

// Depth is tested just above ordinary use, far beyond it, and in both encodings. The huge inputs
// matter because a limit applied only after the recursive parse would already have crashed the
// test program.
TEST(PropertyList, DeepNestingIsRefusedBeforeItIsRead)
{
    // libplist reads nested containers recursively: a deep edited file must
    // be refused, not overflow the stack.
    auto nested = [](int depth) {
        // Even steps open one array, odd steps a dictionary with an array in it, so two steps make
        // three levels. Closing runs backwards with the same parity to keep the tags matched.
        std::string xml = "<plist>";
        for (int i = 0; i < depth; ++i)
            xml += i % 2 ? "<dict><key>k</key><array>" : "<array>";
        for (int i = depth - 1; i >= 0; --i)
            xml += i % 2 ? "</array></dict>" : "</array>";
        return xml + "</plist>";
    };
    EXPECT_TRUE(platform::parsePlist(nested(30))); // 45 levels
    // By the same count this is 150 levels, which must already be refused.
    EXPECT_FALSE(platform::parsePlist(nested(100)));
    EXPECT_FALSE(platform::parsePlist(nested(200000)));
    // Comments cannot hide the depth.
    std::string hidden = "<plist>";
    // Each round opens an array and puts its closing tag inside a comment. A scan that counted
    // tags in comments would see the depth go back to zero each time and let 200000 levels
    // through.
    for (int i = 0; i < 200000; ++i)
        hidden += "<array><!-- </array> -->";
    EXPECT_FALSE(platform::parsePlist(hidden + "</plist>"));

    // The same for the binary form: each array holds the next.
    const int depth = 100000;
    std::string body, table;
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < depth; ++i) {
        // Offsets count from the start of the file, so the eight header bytes are added to the
        // position in the body.
        offsets.push_back(static_cast<std::uint32_t>(8 + body.size()));
        if (i + 1 < depth) {
            const std::uint32_t next = static_cast<std::uint32_t>(i + 1);
            // An array of one element, followed by a four-byte reference to the next object. Two
            // bytes could not number 100000 objects.
            body += '\xA1';
            for (int b = 3; b >= 0; --b)
                body += static_cast<char>((next >> (8 * b)) & 0xFF);
        } else {
            // The last array is empty and ends the chain, so the input is finite and has no cycle;
            // depth is the only reason to refuse it.
            body += '\xA0';
        }
    }
    for (std::uint32_t o : offsets)
        for (int b = 3; b >= 0; --b)
            table += static_cast<char>((o >> (8 * b)) & 0xFF);
    // Hides the helper of the same name inside this test and yields the same bytes.
    auto be64 = [](std::uint64_t v) {
        std::string out;
        for (int b = 7; b >= 0; --b)
            out += static_cast<char>((v >> (8 * b)) & 0xFF);
        return out;
    };
    // Offsets and references are four bytes wide here. The body is 99999 arrays of five bytes plus
    // one of a single byte, 499996 in all, so the offset table starts at 500004.
    const std::string trailer = std::string(6, '\0') + "\x04\x04" + be64(depth) + be64(0) + be64(8 + body.size());
    EXPECT_FALSE(platform::parsePlist("bplist00" + body + table + trailer));
}

TEST(PreferenceSuites, KeepTextsAndIntegersInPrivateFilesWrittenWhole)
{
    ScopedDataDir dirs;
    const std::string file = dirs.data() + "/Preferences/quenrix-userinfo.plist";
    EXPECT_EQ(file, platform::FilePreferences::suitePath("quenrix-userinfo"));
    {
        // The inner block drops this handle before the file is examined and the suite is asked for
        // again.
        auto suite = platform::preferences()->suite("quenrix-userinfo");
        ASSERT_TRUE(suite);
        EXPECT_TRUE(suite->setString("vz_accountname", "alice"));
        EXPECT_TRUE(suite->setInteger("vz_msg", 61));
        EXPECT_TRUE(suite->setString("vz_token", "gone soon"));
        EXPECT_TRUE(suite->remove("vz_token"));
        // Asking for a suite that is still held gives the same object, so two users of one name do
        // not work on separate copies.
        EXPECT_EQ(suite, platform::preferences()->suite("quenrix-userinfo"));
    }
    EXPECT_EQ(0600u, modeOf(file));
    auto again = platform::preferences()->suite("quenrix-userinfo");
    EXPECT_EQ("alice", again->getString("vz_accountname").value_or(""));
    EXPECT_EQ(61, again->getInteger("vz_msg"));
    // An integer can also be read as text, in decimal.
    EXPECT_EQ("61", again->getString("vz_msg").value_or(""));
    EXPECT_FALSE(again->has("vz_token"));
    // A missing integer reads as 0, the same as a stored 0; has() tells the two apart, while a
    // missing text is plainly absent.
    EXPECT_EQ(0, again->getInteger("missing"));
    EXPECT_FALSE(again->getString("missing"));
}

TEST(PreferenceSuites, NamesStayInsideTheDataFolder)
{
    ScopedDataDir dirs;
    const std::string caches = platform::getCachesDir();
    // A path inside the data folder names its file directly.
    EXPECT_EQ(caches + "statcfg.ini.plist", platform::FilePreferences::suitePath(caches + "statcfg.ini"));
    // The paths built on the data folder start with the right prefix, yet they climb out of it or
    // name no file, so comparing the prefix alone would not be enough to refuse them.
    for (const std::string& bad :
         {std::string(""), std::string("../evil"), std::string("a/b"), std::string("/etc/passwd"),
          dirs.data() + "/../escape", dirs.data() + "/", dirs.data() + "/x/..", std::string(".hidden")}) {
        // A refused name gives an empty path, and suite() must then give nothing instead of a
        // suite that has no file.
        EXPECT_EQ("", platform::FilePreferences::suitePath(bad)) << bad;
        EXPECT_FALSE(platform::preferences()->suite(bad)) << bad;
    }
}

TEST(PreferenceSuites, ADamagedSuiteIsSetAsideAndStartsEmpty)
{
    ScopedDataDir dirs;
    const std::string file = platform::FilePreferences::suitePath("broken");
    ::mkdir(platform::getDocumentsDir().c_str(), 0700);
    ::mkdir((dirs.data() + "/Preferences").c_str(), 0700);
    // The garbage has to be in place before the suite is first asked for, so that opening it meets
    // the damage.
    writeAll(file, "garbage");
    auto suite = platform::preferences()->suite("broken");
    ASSERT_TRUE(suite);
    EXPECT_FALSE(suite->getString("k"));
    EXPECT_EQ("garbage", readAll(file + ".bad"));
    // The suite stays usable after the damage: it takes new values under the name that was just
    // freed.
    EXPECT_TRUE(suite->setString("k", "v"));
    EXPECT_EQ("v", suite->getString("k").value_or(""));

    // A folder at the suite's name is not ours to move: it reads empty and is never replaced.
    const std::string dir = platform::FilePreferences::suitePath("folder");
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
    auto other = platform::preferences()->suite("folder");
    ASSERT_TRUE(other);
    // The suite object still exists, so callers need no null check for this case, but each write
    // has to report failure.
    EXPECT_FALSE(other->setString("k", "v"));
    EXPECT_TRUE(exists(dir));
}

TEST(DeviceIdentifiers, AreKeptInTheSecureStoreAndOutliveTheDataFolder)
{
    ScopedDataDir dirs;
    const std::string vendor = platform::vendorIdentifier();
    const std::string ad = platform::advertisingIdentifier();
    EXPECT_TRUE(platform::isUuidText(vendor));
    EXPECT_TRUE(platform::isUuidText(ad));
    EXPECT_NE(vendor, ad);
    EXPECT_EQ(ad, platform::getAdvertisingId());
    // Reads the store directly under the published service and account names, so a change of
    // either constant or of the place of storage is noticed.
    EXPECT_EQ(vendor, platform::secureStore()->read(platform::kDeviceIdService, platform::kVendorIdAccount));

    // The store's folder lies outside the data folder, so both identifiers must come back
    // unchanged, not be made anew.
    dirs.removeDataFolder();
    EXPECT_EQ(vendor, platform::vendorIdentifier());
    EXPECT_EQ(ad, platform::getAdvertisingId());

    // Only the advertising identifier changes on a reset; the vendor one is compared again below
    // to show that the two are independent.
    const std::string reset = platform::resetAdvertisingIdentifier();
    EXPECT_NE(ad, reset);
    EXPECT_EQ(reset, platform::getAdvertisingId());
    EXPECT_EQ(vendor, platform::vendorIdentifier());
}

TEST(DeviceIdentifiers, AnInstallWithTheOldIdentifierFileKeepsIt)
{
    ScopedDataDir dirs;
    const std::string old = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // The trailing newline must not become part of the identifier: the value read below is
    // compared without it.
    writeAll(platform::getDocumentsDir() + "/advertising_id", old + "\n");
    EXPECT_EQ(old, platform::getAdvertisingId());
    EXPECT_NE(0, ::access((dirs.data() + "/advertising_id").c_str(), F_OK)); // moved into the store
    // The file is gone by now, so this second answer can only come from what the first call saved.
    EXPECT_EQ(old, platform::getAdvertisingId());
}

TEST(NetInfo, TheNamedInterfacesFirstIPv4AddressThatIsNotLoopback)
{
    using E = platform::InterfaceEntry;
    // The rows are in the order they are searched. The two wlan0 rows differ in their last flag
    // and their address, to show which of them wins.
    const std::vector<E> entries = {
        {"lo", true, true, true, "127.0.0.1"},
        {"en0", false, false, true, ""}, // en0 with only an IPv6 address
        {"eth0", true, false, true, "192.168.1.20"},
        {"wlan0", true, false, false, "10.0.0.5"},
        {"wlan0", true, false, true, "10.0.0.6"},
    };
    EXPECT_FALSE(platform::firstIPv4(entries, "en0"));
    // Loopback is refused even when it is asked for by name.
    EXPECT_FALSE(platform::firstIPv4(entries, "lo"));
    // The first wlan0 row is taken although its last flag is false and the second row's is true.
    EXPECT_EQ("10.0.0.5", platform::firstIPv4(entries, "wlan0").value_or(""));
    // An empty name means no preference: lo is passed over as loopback, en0 has no IPv4 address,
    // so eth0 answers.
    EXPECT_EQ("192.168.1.20", platform::firstIPv4(entries, "").value_or(""));
    EXPECT_FALSE(platform::firstIPv4({}, ""));

    platform::setNetworkInterfaceName("no-such-interface");
    EXPECT_FALSE(platform::localIPv4());
    // The name is kept outside the test, so it is set back to empty for whatever runs next.
    platform::setNetworkInterfaceName("");
}

TEST(UrlOpener, OpensHttpsAndHttpToThisMachineOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://pay.example.com/order?id=1", true},
        {"HTTPS://example.com", true},
        {"http://127.0.0.1:8080/landing", true},
        {"http://localhost/x", true},
        {"http://[::1]:9/", true},
        {"http://example.com/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--x", false},
        {"-https://example.com", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(ok, platform::isOpenableUrl(url)) << url;
}

TEST(UrlOpener, OpensOnlyTheProgramsOwnHtmlPagesAsFiles)
{
    const std::string dir = testsupport::makeTempDir();
    std::ofstream(dir + "/page.html") << "<p>agreement</p>";
    std::ofstream(dir + "/run.desktop") << "[Desktop Entry]";
    ::mkdir((dir + "/folder.html").c_str(), 0700);
    // Several refused paths do lead to the existing page: with /tmp/ab as the folder,
    // /tmp/ab/../ab/page.html is the same file. Only the plain spelling is accepted, so the check
    // cannot be satisfied by a path that merely resolves to the right place.
    const std::pair<std::string, bool> cases[] = {
        {dir + "/page.html", true},
        {dir + "/missing.html", false},
        {dir + "/run.desktop", false},     // only pages, never launchers
        {dir + "/folder.html", false},     // a regular file
        {dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/page.html", false},
        {dir + "/./page.html", false},
        {dir + "//page.html", false},
        {"page.html", false},              // absolute paths only
        {dir + "/page.html\n", false},
        {"file://" + dir + "/page.html", false},
    };
    for (const auto& [path, ok] : cases)
        EXPECT_EQ(ok, platform::isOpenableFile(path)) << path;
    // Outside addresses never reach the file road, nor files the address road.
    EXPECT_FALSE(platform::isOpenableUrl("file://" + dir + "/page.html"));
}
