#pragma once

#include <string>
#include <string_view>

namespace kanapix {

// A file name for a picture handed over without a save dialog (dragged out):
// the first line of its UTF-8 text, with ".png". Characters that a file
// name on Linux, Windows or a file share cannot hold, or that would hide the
// file (a leading dot), become "_" or go; what is left is kept to 200 bytes.
// "kanapix.png" when nothing is left.
std::string PictureFileName(std::string_view utf8Text);

} // namespace kanapix
