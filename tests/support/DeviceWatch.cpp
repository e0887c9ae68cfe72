// Every OpenAL device a test opens is closed by the end of that test: a test
// after which more devices are open than before it is named, and the run fails.
#include "platform/audio/AudioKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& leakers()
{
    static std::vector<std::string> names;
    return names;
}

class DeviceWatch : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { before_ = audio::openDeviceCount(); }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const int now = audio::openDeviceCount();
        if (now > before_)
            leakers().push_back(std::string(info.test_suite_name()) + "." + info.name() + " (" +
                                std::to_string(now - before_) + ")");
    }
    int before_ = 0;
};

class DeviceCheck : public ::testing::Environment {
    void TearDown() override
    {
        std::string names;
        for (const auto& n : leakers())
            names += "\n  " + n;
        EXPECT_TRUE(leakers().empty()) << "tests that left OpenAL devices open:" << names;
        EXPECT_EQ(0, audio::openDeviceCount()) << "OpenAL devices still open at the end";
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeviceWatch);
    ::testing::AddGlobalTestEnvironment(new DeviceCheck);
    return true;
}();

} // namespace
