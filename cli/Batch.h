#pragma once

// Batch: many pictures in one run, one a line of a file, "OUTPUT<TAB>TEXT".
//
//     kanapix-render --scale 2 --batch signs.txt

#include "cli/CommandLine.h"
#include "export/FileSystem.h"

#include <string>
#include <string_view>

namespace kanapix {

struct BatchLine {
    std::string output;
    std::string text; // UTF-8, its escapes undone
};

// One line, without its line break, as CLineReader hands it out: OUTPUT up
// to the first tab, TEXT after it, where "\n" stands for a line break, "\t"
// for a tab and "\\" for a backslash; any other backslash is an error, and
// so is a byte-order mark anywhere in the line. An error quotes a
// character of the line only as printable UTF-8 or as \xNN bytes; it says
// why the line names no picture.
Expected<BatchLine, std::string> ParseBatchLine(std::string_view line);

// Makes the picture of every line of options.batch (a file, or "-" for
// standard input) with the other options, reporting each line that gives
// none by its number and going on. The batch is read a chunk at a time, so
// its length costs no memory. Empty lines are skipped. The exit status: 0
// when every picture was written, 1 otherwise.
// Reading the batch and writing the files go through fileSystem.
int RunBatch(const RenderOptions& options, CFileSystem& fileSystem = CFileSystem::System());

} // namespace kanapix
