#include "app/zentor_fwupdate.h"
#include "platform/process.h"
#include "ui/window_mode.h"

int main(int argc, char** argv) {
    // It runs elevated: no DLL of the program's folder or the current one may be taken for the
    // system's.
    plat::LoadDllsFromTheSystemFolderOnly();
    RegisterMainWindowMode();
    return plat::RunWideMain(argc, argv, _tmain);
}
