#pragma once

// Builds the context block and the service registry at static-initialisation
// time. It could open module libraries from disk, but this program links every
// module in and always constructs it with loading switched off.
class PlugLoader {
public:
    explicit PlugLoader(bool load);
    ~PlugLoader();
    PlugLoader(const PlugLoader&) = delete;
    PlugLoader& operator=(const PlugLoader&) = delete;

    int count() const { return count_; }

private:
    void** handles_;
    int count_;
};
