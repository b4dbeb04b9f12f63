#include "app/FontImageApp.h"

int main(int argc, char** argv)
{
    kanapix::CFontImageApp app(argc, argv);
    return app.InitInstance();
}
