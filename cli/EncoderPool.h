#pragma once

// EncoderPool: pictures encoded on the other cores. Compressing takes most
// of a picture's time: the other cores encode while the batch's thread lays
// out the next lines and writes the finished files in line order, so that
// the files and messages are those of one line after another.
//
//     CEncoderPool pool(cores - 1);
//     auto encoded = pool.Encode(std::move(picture), ImageFormat::Png);
//     ... lay out the next line
//     const Saved<std::vector<uint8_t>> bytes = pool.Take(encoded);

#include "export/ImageFormat.h"
#include "export/SaveError.h"
#include "render/picture/OutputPicture.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kanapix {

class CEncoderPool {
public:
    using Encoded = Saved<std::vector<uint8_t>>;

    // With no helper threads (or none the system grants), Take encodes.
    explicit CEncoderPool(unsigned helpers);
    CEncoderPool(const CEncoderPool&) = delete;
    CEncoderPool& operator=(const CEncoderPool&) = delete;
    ~CEncoderPool();

    std::future<Encoded> Encode(CRgbaPicture picture, ImageFormat format);

    // Waits for encoded, lending a hand with the queue meanwhile.
    Encoded Take(std::future<Encoded>& encoded);

private:
    std::optional<std::packaged_task<Encoded()>> Next(bool wait);
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<Encoded()>> m_tasks;
    bool m_stopping { false };
    std::vector<std::thread> m_threads;
};

} // namespace kanapix
