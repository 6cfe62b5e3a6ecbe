#include "Pelloran/programs/app/PelloranApp.h"
#include "Pelloran/programs/snapshots/StillRuns.h"

int main(int argc, char** argv)
{
    // The still render runs draw pictures and end before the application starts.
    if (const auto status = Pelloran::StillRuns::main(argc, argv, PELLORAN_STAND_IN_MACHINE)) return *status;
    return Pelloran::PelloranApp::main(argc, argv, PELLORAN_STAND_IN_MACHINE);
}
