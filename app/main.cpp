// tarnwick: the window application.
#include "CKovaApp.h"

int main(int argc, char** argv)
{
    CKovaApp app(argc, argv);
    return app.Run();
}
