// DeviceIDTool: the device id kept in a preference suite and the secure
// store, restored after a reinstall; the advertising identifier kept once read.
#include "platform/Crypto.h"
#include "platform/DeviceIds.h"
#include "sdk/core/DeviceIDTool.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using sdk::DeviceIDTool;
using testsupport::ScopedDataDir;

namespace {

// A secure store that keeps nothing.
class BrokenStore : public platform::I_SecureStore {
public:
    std::optional<std::string> read(const std::string&, const std::string&) override { return std::nullopt; }
    bool write(const std::string&, const std::string&, const std::string&) override { return false; }
    bool remove(const std::string&, const std::string&) override { return false; }
};

} // namespace

TEST(DeviceIDTool, AFreshInstallMakesTheIdAndKeepsItInBothPlaces)
{
    ScopedDataDir dirs;
    DeviceIDTool tool;
    // The first call makes the id. The store and the file are then read separately, since
    // getDeviceID() alone wouldn't show that both copies were written.
    const std::string id = tool.getDeviceID();
    EXPECT_TRUE(platform::isUuidText(id));
    EXPECT_EQ(id, platform::vendorIdentifier());
    EXPECT_EQ(id, tool.readUUIDFrameKey().value_or(""));
    EXPECT_EQ(id, tool.readUUIDFromFile().value_or(""));
    // A new object must give the same id, which rules out one that lives in the first object's
    // memory.
    EXPECT_EQ(id, DeviceIDTool().getDeviceID());
    EXPECT_EQ(id, sdk::Tools::getDeviceIdentifier());

    // The file copy is the suite named by the caches path with "statcfg.ini"
    // appended directly, inside the data folder.
    EXPECT_EQ(platform::getCachesDir() + "statcfg.ini", DeviceIDTool::fileSuiteName());
    EXPECT_EQ(dirs.data() + "/Cachesstatcfg.ini", DeviceIDTool::fileSuiteName());
    // The file is checked on disk: the suite adds ".plist" to its name, and since no slash
    // separates the parts, the file lies beside the caches folder and not in it.
    EXPECT_EQ(0, ::access((dirs.data() + "/Cachesstatcfg.ini.plist").c_str(), R_OK));
}

TEST(DeviceIDTool, AReinstallKeepsTheIdAndWritesTheFileCopyBack)
{
    ScopedDataDir dirs;
    const std::string id = DeviceIDTool().getDeviceID();
    const std::string idfa = DeviceIDTool::getIDFA();

    // Removing the data folder stands for the reinstall: the file copy goes and the secure store
    // stays. A fresh tool is made afterwards so that nothing read earlier can answer for it.
    dirs.removeDataFolder();
    DeviceIDTool tool;
    EXPECT_FALSE(tool.readUUIDFromFile());
    EXPECT_EQ(id, tool.getDeviceID());
    EXPECT_EQ(id, tool.readUUIDFromFile().value_or("")); // restored from the store
    EXPECT_EQ(idfa, DeviceIDTool::getIDFA());
    EXPECT_EQ(idfa, sdk::Utils::getIDFA());
}

TEST(DeviceIDTool, TheAdvertisingIdentifierStaysTheFirstOneRead)
{
    ScopedDataDir dirs;
    const std::string first = DeviceIDTool::getIDFA();
    EXPECT_EQ(platform::getAdvertisingId(), first);
    const std::string reset = platform::resetAdvertisingIdentifier();
    // The reset must really have changed the platform's identifier, or the next two checks would
    // pass without proving that the first one was kept.
    ASSERT_NE(first, reset);
    EXPECT_EQ(first, DeviceIDTool::getIDFA());
    EXPECT_EQ(first, DeviceIDTool().readIDFAFromKeyChain().value_or(""));
}

TEST(DeviceIDTool, AnEditedFileCopyGivesWayToTheStoresCopy)
{
    ScopedDataDir dirs;
    DeviceIDTool tool;
    const std::string id = tool.getDeviceID();
    // The text written here is no UUID. The store's copy must be returned and also written back
    // over it.
    ASSERT_TRUE(tool.writeUUIDToFile("not-an-id"));
    EXPECT_EQ(id, tool.getDeviceID());
    EXPECT_EQ(id, tool.readUUIDFromFile().value_or(""));
}

TEST(DeviceIDTool, AStoreThatKeepsNothingLeavesTheFileCopy)
{
    ScopedDataDir dirs;
    // This store refuses every write and finds nothing on reading, so the id has to be made and
    // repeated without it. The preferences passed beside it are the other place to keep a copy.
    DeviceIDTool tool(std::make_shared<BrokenStore>(), platform::preferences());
    const std::string id = tool.getDeviceID();
    EXPECT_TRUE(platform::isUuidText(id));
    EXPECT_EQ(id, tool.getDeviceID());
    EXPECT_FALSE(tool.readUUIDFrameKey());
}
