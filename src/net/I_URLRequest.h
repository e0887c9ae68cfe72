// A blocking HTTP GET of a text (the announcement). Private instances, one per request.
#pragma once

class I_URLRequest {
public:
    virtual bool init() = 0;
    // The body as wide text, kept in the instance until the next request or
    // until it is freed; empty when the transfer did not complete with 200.
    virtual const wchar_t* request(const wchar_t* url) = 0;
    virtual ~I_URLRequest() = default;
};
