// kanapix-render: the picture of the window, made from the command line.
#include "cli/PictureMaker.h"
#include "cli/RenderCommand.h"
#include "cli/Translation.h"
#include "export/AtomicFile.h"

#include <csignal>
#include <exception>

int main(int argc, char** argv)
{
    // A reader that goes away must end in a message, not in SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    kanapix::TranslateMessages();
    kanapix::RemoveTemporariesOnSignals();
    try {
        return kanapix::RunRenderCommand(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    } catch (const std::exception& e) {
        kanapix::Complain(e.what());
        return kanapix::kExitNoPicture;
    }
}
