#include "net/URLRequest.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/NetLog.h"

#include <curl/curl.h>

PLUG_REGISTER_MODULE(URLRequest, I_URLRequest)

namespace {

// Keeps the first kBodyLimit bytes and reads the rest away, so a long body
// still completes (and is cut later) instead of failing the transfer.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() < URLRequest::kBodyLimit)
        body->append(data, std::min(n, URLRequest::kBodyLimit - body->size()));
    return n;
}

} // namespace

const wchar_t* URLRequest::request(const wchar_t* url)
{
    curl_global_init(CURL_GLOBAL_ALL);
    std::string body;
    const std::string target = wideToGbk(url ? url : L"");

    bool complete = false;
    if (CURL* curl = curl_easy_init()) {
        curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs_);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs_);
        // Timeouts must not rely on signals: other threads of the game run meanwhile.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        complete = result == CURLE_OK && status == 200;
        if (!complete)
            netLog(L"announcement: not shown (" + utf8ToWide(curl_easy_strerror(result)) + L", status " +
                   std::to_wstring(status) + L")");
        curl_easy_cleanup(curl);
    }

    // An error page or a cut transfer is not the announcement.
    text_[0] = L'\0';
    if (complete && !body.empty())
        utf8ToWcs(body.data(), static_cast<int>(body.size()), text_, static_cast<int>(sizeof text_));
    curl_global_cleanup();
    return text_;
}
