#pragma once
// The work a task runs. SFunction wraps a copy of any function object.
#include <utility>

namespace lumora::task {

class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual void run() = 0;
};

template <class F>
class SFunction : public IRunnable {
public:
    explicit SFunction(F const& f) : Function(f) {}
    explicit SFunction(F&& f) : Function(std::move(f)) {}
    void run() override { Function(); }

    F Function;
};

} // namespace lumora::task
