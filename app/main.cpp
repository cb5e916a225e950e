#include "app/zentor_fwupdate.h"
#include "platform/process.h"
#include "ui/window_mode.h"

int main(int argc, char** argv) {
    RegisterMainWindowMode();
    return plat::RunWideMain(argc, argv, _tmain);
}
