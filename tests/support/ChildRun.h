// Runs one test of this test program again in a child process, with its own
// environment. For what a process decides once (OpenAL reads its backend list
// and log level at its first call) and for what a process prints.
#pragma once

#include "base/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

constexpr const char* kChildTestVariable = "CUBECLIENT_TEST_CHILD";

// True inside the child that runChildTest started for this test.
inline bool inChildTest()
{
    const char* name = std::getenv(kChildTestVariable);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return name && info && std::string(info->test_suite_name()) + "." + info->name() == name;
}

struct ChildResult {
    int exitCode = -1; // -1: did not exit normally
    std::string out;   // the child's stdout (its test report)
    std::string err;   // the child's stderr
};

// Runs the current test in a child with `set` added to the environment and
// the names in `unset` taken out; waits for it.
inline ChildResult runChildTest(const std::vector<std::pair<std::string, std::string>>& set,
                                const std::vector<std::string>& unset = {})
{
    ChildResult result;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();

    std::vector<std::string> env;
    auto overridden = [&](const char* entry) {
        const std::string e = entry;
        const std::string key = e.substr(0, e.find('='));
        if (key == kChildTestVariable)
            return true;
        for (const auto& s : set)
            if (s.first == key)
                return true;
        for (const auto& u : unset)
            if (u == key)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            env.emplace_back(*e);
    for (const auto& s : set)
        env.push_back(s.first + "=" + s.second);
    env.push_back(std::string(kChildTestVariable) + "=" + name);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return result;
    self[n] = 0;
    std::string filter = "--gtest_filter=" + name;
    char* argv[] = {self, filter.data(), nullptr};

    char outPath[] = "/tmp/cubeclient-child-out-XXXXXX";
    char errPath[] = "/tmp/cubeclient-child-err-XXXXXX";
    const int outFd = ::mkstemp(outPath);
    const int errFd = ::mkstemp(errPath);
    if (outFd < 0 || errFd < 0)
        return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    platform::readWholeFile(outPath, result.out);
    platform::readWholeFile(errPath, result.err);
    ::unlink(outPath);
    ::unlink(errPath);
    return result;
}

} // namespace testsupport
