// Scoped stand-ins for the process-wide state the core services read: the
// engine block in the plug context and the resource root.
#pragma once

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "base/Platform.h"

#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <string>

namespace coretest {

// Publishes a fresh engine block (with its own config cache) for one test.
class ScopedEngineBlock {
public:
    ScopedEngineBlock()
    {
        ctx_ = Plug::context();
        saved_ = ctx_ ? ctx_->engineBlock : nullptr;
        if (ctx_)
            ctx_->engineBlock = &block;
    }
    ~ScopedEngineBlock()
    {
        if (ctx_)
            ctx_->engineBlock = saved_;
        delete block.configCache;
    }
    EngineBlock block;

private:
    PlugContext* ctx_ = nullptr;
    EngineBlock* saved_ = nullptr;
};

// Points the process-wide resource root at `root` (with a trailing "/").
class ScopedResourceRoot {
public:
    explicit ScopedResourceRoot(const std::string& root) : saved_(platform::resourceRoot())
    {
        platform::setResourceRoot(root);
    }
    ~ScopedResourceRoot() { platform::setResourceRoot(saved_); }

private:
    std::string saved_;
};

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace coretest
