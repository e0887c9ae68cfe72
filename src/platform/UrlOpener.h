// Opening outside web pages in the user's browser: xdg-open, started with an
// argument vector (no shell), for https addresses and for http only to this
// machine (test peers).
#pragma once

#include <memory>
#include <string>

namespace platform {

class I_UrlOpener {
public:
    // Whether the address would be opened: its scheme is allowed and a
    // browser opener is installed.
    virtual bool canOpen(const std::string& url) = 0;
    // Starts the opener; false when the address is refused or nothing started.
    virtual bool open(const std::string& url) = 0;
    // Opens a page file of the program's own resources in the browser (see
    // isOpenableFile); false when the path is refused or nothing started.
    // Openers that show no local files refuse every path.
    virtual bool openFile(const std::string& path)
    {
        (void)path;
        return false;
    }
    virtual ~I_UrlOpener() = default;
};

// The scheme check: "https://host..." or "http://" to 127.0.0.1, localhost
// or [::1]; no spaces or control characters anywhere.
bool isOpenableUrl(const std::string& url);

// The local page check: an absolute path without "." or ".." parts or
// control characters, naming an existing regular ".html" file. Never for
// addresses from outside: those go through `open` and its scheme check.
bool isOpenableFile(const std::string& path);

std::shared_ptr<I_UrlOpener> urlOpener();
void setUrlOpener(std::shared_ptr<I_UrlOpener> opener);

} // namespace platform
