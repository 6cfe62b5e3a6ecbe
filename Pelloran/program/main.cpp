/*
 * Hands the command line to PelloranApp::main, whose result becomes the exit status.
 */
#include "Pelloran/app/PelloranApp.h"

int main(int argc, char** argv) { return Pelloran::PelloranApp::main(argc, argv, PELLORAN_STAND_IN_MACHINE); }
