#pragma once

// BlockCache: keeps the large blocks that libpng and zlib free, for the
// next picture of the same thread. zlib's state takes a few hundred
// kilobytes; handed back, the C library returns their pages to the system,
// and the next picture would fault every one of them in again, which costs
// more than compressing.

#include <array>
#include <cstddef>

namespace kanapix {

class CBlockCache {
public:
    CBlockCache() = default;
    CBlockCache(const CBlockCache&) = delete;
    CBlockCache& operator=(const CBlockCache&) = delete;
    ~CBlockCache();

    // malloc's contract: a block of size bytes, or null.
    void* Take(size_t size);
    // free's contract: data came from Take, or is null.
    void Give(void* data);

    static CBlockCache& ForThisThread();

private:
    static constexpr size_t kSmallest = 4096;
    struct Block {
        void* data { nullptr };
        size_t size { 0 };
        bool inUse { false };
    };
    std::array<Block, 16> m_blocks {};
};

} // namespace kanapix
