#include "app/zentor_fwupdate.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, _tmain);
}
