#pragma once

// SaveError: why export/ wrote no picture or file. The callers word it, the
// window with its own sentences and the command line in the locale's
// language; export/ says only what happened.

#include "render/base/Expected.h"

namespace kanapix {

// What stands at a path that takes no picture, although the system might let
// it be written. A folder is not among them: EISDIR says that well enough.
// In a folder that everyone may write, such as /tmp, another user's link is
// not followed and another user's file or FIFO is not written
// (OtherUsersLink, OtherUsersFile), root's runs included.
enum class NotAFile { None, Socket, BlockDevice, Terminal, OtherUsersLink, OtherUsersFile };

struct SaveError {
    enum class Kind {
        NoFormat, // the name says neither PNG nor BMP, and no format was chosen
        NotOpaque, // BMP has no alpha
        NotAFile, // notAFile says what stands there
        System, // systemError says why
    };
    Kind kind { Kind::System };
    int systemError { 0 }; // an errno value, for Kind::System
    NotAFile notAFile { NotAFile::None }; // for Kind::NotAFile

    static Unexpected<SaveError> FromErrno(int error) { return Unexpected(SaveError { Kind::System, error }); }
};

// What every fallible call in export/ returns.
template <class T = void>
using Saved = Expected<T, SaveError>;

} // namespace kanapix
