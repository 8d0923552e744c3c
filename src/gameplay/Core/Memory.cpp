#include "Core/Memory.h"

#include "Core/Performance.h"

int InitMemory(int)
{
    // Lives for the whole process, like the application that asks for it.
    if (!gPerformanceTime)
        gPerformanceTime = new Performance(" TIME ");
    return 1;
}
