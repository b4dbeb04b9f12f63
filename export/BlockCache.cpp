/*
 * Serves small requests straight from malloc and records blocks of 4096 bytes or more in a fixed
 * set of slots, where a returned block waits for a request of exactly its size.
 */
#include "export/BlockCache.h"

#include <cstdlib>

namespace kanapix {

CBlockCache::~CBlockCache()
{
    for (Block& block : m_blocks)
        std::free(block.data);
}

void* CBlockCache::Take(size_t size)
{
    if (size < kSmallest)
        return std::malloc(size);
    for (Block& block : m_blocks) {
        if (block.data && !block.inUse && block.size == size) {
            block.inUse = true;
            return block.data;
        }
    }
    void* data = std::malloc(size);
    // A failed malloc stores null, so the slot still counts as empty. With no slot free, the block
    // goes unrecorded and Give frees it.
    for (Block& block : m_blocks) {
        if (!block.data) {
            block = { data, size, true };
            break;
        }
    }
    return data;
}

void CBlockCache::Give(void* data)
{
    for (Block& block : m_blocks) {
        if (block.data == data && data) {
            block.inUse = false;
            return;
        }
    }
    std::free(data);
}

CBlockCache& CBlockCache::ForThisThread()
{
    static thread_local CBlockCache cache;
    return cache;
}

} // namespace kanapix
