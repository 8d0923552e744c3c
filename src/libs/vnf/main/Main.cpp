/*
 * Hands the process's arguments to vnf::Main and returns its status.
 */
#include "vnf/app/App.h"

int main(int argc, char** argv)
{
    return vnf::Main(argc, argv);
}
