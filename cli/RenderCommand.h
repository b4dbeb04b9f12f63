#pragma once

// RenderCommand: all that kanapix-render does, from its arguments to its
// exit status, with every read and write of standard input, standard output
// and the output files going through fileSystem (so that a fuzz target can
// run it in memory). Messages go to std::cerr.
//
//     return RunRenderCommand(std::span<const char* const>(argv + 1, argc - 1));

#include "export/FileSystem.h"

#include <span>
#include <string>
#include <string_view>

namespace kanapix {

constexpr int kExitPicture = 0;
constexpr int kExitNoPicture = 1;
constexpr int kExitUsage = 2;

// The text of standard input's bytes: less a byte-order mark at the start
// and one line break (LF, CR LF or CR) at the very end.
std::string StandardInputText(std::string_view bytes);

// The arguments after the program's name.
int RunRenderCommand(std::span<const char* const> arguments, CFileSystem& fileSystem = CFileSystem::System());

} // namespace kanapix
