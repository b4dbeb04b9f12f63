#pragma once

#include "dialog/Messages.h"
#include "export/SaveError.h"

namespace kanapix {

// The window's words for why a picture was not saved.
inline const char* SaveErrorMessage(const SaveError& error)
{
    switch (error.kind) {
    case SaveError::Kind::NoFormat:
        return kMessageUnsupportedFormat;
    case SaveError::Kind::NotOpaque:
        return kMessageBmpNotTransparent;
    case SaveError::Kind::NotAFile:
    case SaveError::Kind::System:
        break;
    }
    return kMessageSaveFailed;
}

} // namespace kanapix
