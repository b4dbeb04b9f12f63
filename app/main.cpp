#include "app/FontImageApp.h"
#include "export/AtomicFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelp = R"(Usage: kanapix [--help | --version]

Opens the kanapix window: type up to three lines of Japanese, press
"↓生成↓", and save the picture as PNG or BMP. kanapix-render(1) makes the
same pictures from the command line.

  -h, --help     print this help and exit
  -V, --version  print the version and exit
)";

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            std::puts("kanapix " KANAPIX_VERSION);
            return 0;
        }
    }
    // A save cut short by Ctrl-C or a logout leaves no hidden temporary file.
    kanapix::RemoveTemporariesOnSignals();
    kanapix::CFontImageApp app(argc, argv);
    return app.InitInstance();
}
