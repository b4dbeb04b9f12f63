#pragma once

// WindowSave: saving from the window's own thread, which must never stop
// for long, whatever the picture is saved to.

#include "export/SaveError.h"
#include "render/picture/OutputPicture.h"

#include <chrono>
#include <string>

namespace kanapix {

// How long a named pipe or a device may take over a whole picture.
inline constexpr std::chrono::milliseconds kStreamSaveLimit { 5000 };

// SavePicture, for the window. A named pipe that nobody reads fails at once.
// A named pipe or a character device that takes no more for a while is
// waited for with the window's events going on (it repaints, its timers
// run) but not its input, which is handled once the save is over: neither a
// second save nor closing the window comes in between. One that has not
// taken the whole picture within limit fails with ETIMEDOUT, having had part
// of it. A regular file is saved exactly as SavePicture saves it.
Saved<> SaveFromWindow(const CRgbaPicture& picture, const std::string& path, std::chrono::milliseconds limit = kStreamSaveLimit);

} // namespace kanapix
