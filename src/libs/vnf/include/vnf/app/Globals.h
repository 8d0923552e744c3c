#pragma once
// The one framework-wide record, created by main and reached through GetGlobals().
#include "vnf/thread/SpinLock.h"
#include "vnf/thread/ThreadMgr.h"

namespace vnf {

class App;

class GlobalsBase {
public:
    virtual ~GlobalsBase() = default;
};

class SpecificGlobals : public GlobalsBase {};

class Globals : public SpecificGlobals {
public:
    Globals();
    ~Globals() override;

    ThreadMgr threadMgr;
    App* app = nullptr;
    int argc = 0;
    char** argv = nullptr;
    SpinLock lock;
};

Globals* GetGlobals();
// Creates the globals when none exist; returns them.
Globals* init();
// Deletes the globals (main's last step).
void DestroyGlobals();

} // namespace vnf
