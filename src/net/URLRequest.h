// The HTTP fetch "URLRequest" on libcurl's easy interface: one blocking GET on
// the caller's thread, bounded by a connect and a total timeout.
#pragma once

#include "net/I_URLRequest.h"

#include <cstddef>

class URLRequest : public I_URLRequest {
public:
    // A server that takes longer than these holds the start of the game: the
    // announcement is then skipped.
    static constexpr long kConnectTimeoutMs = 2000;
    static constexpr long kTotalTimeoutMs = 4000;
    // The text keeps at most 1023 characters, which never need more bytes than this.
    static constexpr std::size_t kBodyLimit = 4096;

    bool init() override { return true; }
    const wchar_t* request(const wchar_t* url) override;

    // For tests: shorter waits.
    void setTimeouts(long connectMs, long totalMs)
    {
        connectMs_ = connectMs;
        totalMs_ = totalMs;
    }

private:
    // The last result; its address never changes, so a pointer from an
    // earlier request shows the latest text.
    wchar_t text_[1024] = {0};
    long connectMs_ = kConnectTimeoutMs;
    long totalMs_ = kTotalTimeoutMs;
};
