/*
 * Runs HTTP requests one at a time through libcurl on a single worker thread. send() puts a
 * request and its callback on queue_ and wakes run(), which takes the oldest job, calls perform()
 * without holding the lock and passes callback and reply to the main thread. perform() checks the
 * address first, then turns libcurl's result or the HTTP status into an HttpReply. mutex_ guards
 * queue_ and stop_, which the threads share.
 */
#include "sdk/core/HttpTransport.h"

#include "sdk/core/Dispatch.h"

#include <curl/curl.h>

#include <mutex>

namespace sdk {

namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The host part of an address after its scheme: up to the first "/", "?" or "#".
std::string authority(const std::string& url, std::size_t from)
{
    const std::size_t end = url.find_first_of("/?#", from);
    return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    // Checked before appending: a body of exactly 1048576 bytes passes, one byte more returns 0.
    // libcurl then fails with CURLE_WRITE_ERROR, which errorOf turns into kHttpTooLarge.
    if (body->size() + n > CurlTransport::kBodyLimit)
        return 0; // ends the transfer
    body->append(data, n);
    return n;
}

int errorOf(CURLcode rc)
{
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        return kHttpTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kHttpCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return kHttpCannotConnect;
    case CURLE_WRITE_ERROR:
        return kHttpTooLarge;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        return kHttpSecure;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kHttpBadUrl;
    default:
        return kHttpUnknown;
    }
}

} // namespace

bool httpUrlAllowed(const std::string& url)
{
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    if (startsWith(url, "https://"))
        return authority(url, 8).size() > 0;
    if (!startsWith(url, "http://"))
        return false;
    std::string host = authority(url, 7);
    if (host.find('@') != std::string::npos)
        return false;
    if (startsWith(host, "[::1]"))
        host = host.substr(5);
    else if (startsWith(host, "127.0.0.1"))
        host = host.substr(9);
    else if (startsWith(host, "localhost"))
        host = host.substr(9);
    else
        return false;
    // Only a port may follow the host: "localhost:8080" leaves ":8080" and passes,
    // "localhost.example" leaves ".example" and is refused.
    return host.empty() || host[0] == ':';
}

// worker_ is declared last in the class, so the mutex, the condition variable, the queue and stop_
// exist before run() uses them.
CurlTransport::CurlTransport() : worker_([this] { run(); }) {}

CurlTransport::~CurlTransport()
{
    {
        // Setting stop_ under the lock keeps the worker from testing it, missing the notify and
        // then sleeping for good.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    // Waits for a transfer under way, so destruction can last as long as that request's timeout.
    worker_.join();
}

void CurlTransport::send(HttpRequest request, std::function<void(HttpReply)> done)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(std::move(request), std::move(done));
    }
    cv_.notify_all();
}

void CurlTransport::run()
{
    for (;;) {
        std::pair<HttpRequest, std::function<void(HttpReply)>> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            // The job leaves the queue under the lock and runs after it is released, so send()
            // need not wait for a transfer.
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        HttpReply reply = perform(job.first);
        auto done = std::move(job.second);
        dispatch()->toMain([done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); });
    }
}

HttpReply CurlTransport::perform(const HttpRequest& request)
{
    HttpReply reply;
    if (!httpUrlAllowed(request.url)) {
        reply.errorCode = kHttpSecure;
        reply.errorText = "address refused";
        return reply;
    }
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.errorCode = kHttpUnknown;
        reply.errorText = "no transfer";
        return reply;
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is therefore an answer like any other: a 302 falls outside 200 to 299 and ends as
    // kHttpBadStatus.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_slist* headers = nullptr;
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so request.body must stay unchanged until
        // the transfer ends. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        reply.errorCode = errorOf(rc);
        reply.errorText = curl_easy_strerror(rc);
        // Drops what arrived before the failure; a reply with a bad status keeps its body.
        reply.body.clear();
    } else if (reply.status < 200 || reply.status > 299) {
        reply.errorCode = kHttpBadStatus;
        reply.errorText = "HTTP status " + std::to_string(reply.status);
    } else {
        reply.ok = true;
    }
    return reply;
}

} // namespace sdk
