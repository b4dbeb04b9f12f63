/*
 * Turns an output name and the options into a target or a translated refusal, later sends the
 * encoded bytes to that target, and puts a failed delivery into words. ChooseOutput settles "-"
 * itself and passes other names to ChooseOutputFile; both end in Refusals, so the BMP rule holds
 * on either path. Deliver and SaveFailure work from the target chosen there, and no state is kept
 * between calls.
 */
#include "cli/OutputTarget.h"

#include "cli/Translation.h"
#include "export/AtomicFile.h"
#include "export/SavePicture.h"

#include <unistd.h>

namespace kanapix {

namespace {

std::string NoFormatProblem(const std::string& path)
{
    // The dots before the extensions are part of the message, which has room for two: a third
    // entry in kImageExtensions would go unnamed.
    return Fill(_("%1: the name must end in .%2 or .%3, or --format must say which"),
        { path, kImageExtensions[0], kImageExtensions[1] });
}

std::string BmpProblem(const std::string& path, bool transparent)
{
    return Fill(transparent ? _("%1: BMP cannot be transparent; write a .png file, or leave out --transparent")
                            : _("%1: BMP cannot be transparent; write a .png file, or give opaque colours"),
        { path });
}

Expected<OutputTarget, std::string> Refusals(OutputTarget target, const RenderOptions& options)
{
    // An alpha of 255 is opaque, so a text colour with alpha 128 is refused for BMP and passes for
    // PNG.
    if (target.format == ImageFormat::Bmp && (options.transparent || options.textAlpha != 255 || options.backAlpha != 255))
        return Unexpected(BmpProblem(target.path, options.transparent));
    return target;
}

} // namespace

Expected<OutputTarget, std::string> ChooseOutput(const std::string& output, const RenderOptions& options)
{
    // Only the bare name counts: "./-" goes on as a file.
    if (output != "-")
        return ChooseOutputFile(output, options);
    // PNG unless --format says otherwise, whatever "-" would say as a name.
    return Refusals({ .standardOutput = true, .path = output, .format = options.format.value_or(ImageFormat::Png) }, options);
}

Expected<OutputTarget, std::string> ChooseOutputFile(const std::string& path, const RenderOptions& options)
{
    const Saved<ImageFormat> format = FormatForPath(path, options.format);
    if (!format)
        return Unexpected(NoFormatProblem(path));
    return Refusals({ .standardOutput = false, .path = path, .format = *format }, options);
}

Saved<> Deliver(const OutputTarget& target, std::span<const uint8_t> bytes, CFileSystem& fileSystem)
{
    // The flag decides, not the path, since a file called "-" has the same path as standard
    // output.
    if (target.standardOutput)
        return WriteAll(STDOUT_FILENO, bytes, fileSystem);
    return WriteOutputFile(target.path, bytes, fileSystem);
}

std::string SaveFailure(const SaveError& error, const OutputTarget& target)
{
    const std::string& path = target.path;
    switch (error.kind) {
    case SaveError::Kind::NoFormat:
        return NoFormatProblem(path);
    case SaveError::Kind::NotOpaque:
        // The target does not record whether --transparent was given, so the advice is the one
        // about colours.
        return BmpProblem(path, false);
    case SaveError::Kind::NotAFile:
    case SaveError::Kind::System:
        break;
    }
    // Standard output has no name of its own.
    if (target.standardOutput && error.kind == SaveError::Kind::System)
        return Fill(_("cannot save the picture to standard output: %1"), { SystemErrorText(error.systemError) });
    // Reached by NotAFile for either kind of target, but by System for a file only.
    switch (error.notAFile) {
    case NotAFile::Socket:
        return Fill(_("cannot save the picture to %1: a socket, which takes no picture"), { path });
    case NotAFile::BlockDevice:
        return Fill(_("cannot save the picture to %1: a block device, which a picture would overwrite; write to a file"), { path });
    case NotAFile::Terminal:
        return Fill(_("cannot save the picture to %1: a terminal; redirect it, or write to a file"), { path });
    case NotAFile::OtherUsersLink:
        return Fill(_("cannot save the picture to %1: another user's link in a shared folder such as /tmp, which is not followed"), { path });
    case NotAFile::OtherUsersFile:
        return Fill(_("cannot save the picture to %1: another user's file in a shared folder such as /tmp, which is not written to"), { path });
    case NotAFile::None:
        break;
    }
    // Zero is no error number, so there is no cause to add.
    if (error.systemError == 0)
        return Fill(_("cannot save the picture to %1"), { path });
    return Fill(_("cannot save the picture to %1: %2"), { path, SystemErrorText(error.systemError) });
}

} // namespace kanapix
