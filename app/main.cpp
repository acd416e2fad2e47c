/*
 * Runs one application object from start to end; ExitInstance's result becomes the exit status.
 */
#include "app/ZoktApp.h"

int main(int argc, char* argv[])
{
    CZoktApp theApp;
    theApp.InitInstance(argc, argv);
    return theApp.ExitInstance();
}
