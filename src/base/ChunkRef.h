// One reference on a chunk, given back when the holder goes. Whoever reads a
// chunk away from the main thread holds one for as long as it reads, so the
// map letting go of the chunk meanwhile cannot free it under the reader.
#pragma once

#include "base/I_Chunk.h"

#include <cstddef>

class ChunkRef {
public:
    ChunkRef() = default;
    ChunkRef(std::nullptr_t) {}
    // Takes over a reference the caller already holds (what an acquiring lookup returns).
    static ChunkRef adopt(I_Chunk* chunk)
    {
        ChunkRef r;
        r.chunk_ = chunk;
        return r;
    }
    // Takes a reference of its own.
    static ChunkRef share(I_Chunk* chunk)
    {
        if (chunk)
            chunk->addRef();
        return adopt(chunk);
    }

    ChunkRef(const ChunkRef& other) : chunk_(other.chunk_)
    {
        if (chunk_)
            chunk_->addRef();
    }
    ChunkRef(ChunkRef&& other) noexcept : chunk_(other.chunk_) { other.chunk_ = nullptr; }
    ChunkRef& operator=(ChunkRef other) noexcept
    {
        I_Chunk* mine = chunk_;
        chunk_ = other.chunk_;
        other.chunk_ = mine;
        return *this;
    }
    ~ChunkRef() { reset(); }

    void reset()
    {
        I_Chunk* c = chunk_;
        chunk_ = nullptr;
        if (c)
            c->release();
    }

    I_Chunk* get() const { return chunk_; }
    I_Chunk* operator->() const { return chunk_; }
    explicit operator bool() const { return chunk_ != nullptr; }

private:
    I_Chunk* chunk_ = nullptr;
};
