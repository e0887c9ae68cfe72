// A blocking HTTP GET of a text (the announcement). Private instances, one per request.
#pragma once

class I_URLRequest {
public:
    // The body as wide text, kept in the instance until it is freed; possibly empty.
    virtual const wchar_t* request(const wchar_t* url) = 0;
    virtual ~I_URLRequest() = default;
};
