#pragma once
// The game's process memory set-up, called once by the application's constructor. The
// allocation hooks themselves are the framework's (vnf/memory) and are ready before main; this
// creates the process's " TIME " profiling set in gPerformanceTime.

// Returns 1. A later call keeps the set already made.
int InitMemory(int);
