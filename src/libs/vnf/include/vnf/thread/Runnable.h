#pragma once
// The work a Thread runs.

namespace vnf {

class Runnable {
public:
    Runnable() = default;
    Runnable(Runnable const&) = delete;
    Runnable& operator=(Runnable const&) = delete;
    virtual ~Runnable() = default;

    virtual void Run() = 0;
    bool CanRun() const { return true; }
};

} // namespace vnf
