/*
 * Queues pictures as packaged tasks; whichever thread pops one, a helper in Work or the caller
 * inside Take, runs it outside the lock. The result, or an exception thrown while encoding, comes
 * back through the task's future. One mutex guards the queue and the stop flag.
 */
#include "cli/EncoderPool.h"

#include "export/AtomicFile.h"
#include "export/SavePicture.h"

#include <chrono>
#include <system_error>

namespace kanapix {

CEncoderPool::CEncoderPool(unsigned helpers)
{
    // The signals that remove temporary files are the writing thread's alone.
    const CCleanupSignalsHeld held;
    // A system that refuses more threads leaves the work to fewer, or to Take alone.
    try {
        for (unsigned i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
}

CEncoderPool::~CEncoderPool()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so a helper between testing the condition and sleeping cannot miss
        // the wake-up.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::future<CEncoderPool::Encoded> CEncoderPool::Encode(CRgbaPicture picture, ImageFormat format)
{
    std::packaged_task<Encoded()> task([picture = std::move(picture), format] { return EncodePicture(picture, format); });
    std::future<Encoded> encoded = task.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return encoded;
}

CEncoderPool::Encoded CEncoderPool::Take(std::future<Encoded>& encoded)
{
    while (encoded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::optional<std::packaged_task<Encoded()>> task = Next(false);
        if (!task) {
            // An empty queue means this task was already popped by another thread, so sleeping
            // cannot leave it unrun.
            encoded.wait();
            break;
        }
        (*task)();
    }
    // get() empties the future, so each can be taken only once.
    return encoded.get();
}

std::optional<std::packaged_task<CEncoderPool::Encoded()>> CEncoderPool::Next(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
    // Stopping alone does not end a helper: three tasks still queued are run first.
    if (m_tasks.empty())
        return std::nullopt;
    std::packaged_task<Encoded()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

void CEncoderPool::Work()
{
    while (std::optional<std::packaged_task<Encoded()>> task = Next(true))
        (*task)();
}

} // namespace kanapix
