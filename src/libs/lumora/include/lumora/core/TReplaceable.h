#pragma once
// The object of a replaceable kind that is in force. Every one constructed makes itself the one
// in force, so the last one constructed wins and an application replaces the engine's by
// constructing its own (usually as a static object); one that goes while in force hands over to
// the default one, made on first need. T derives from TReplaceable<T> and is default-constructible.
#include <atomic>

namespace lumora::core {

template <class T>
class TReplaceable {
public:
    static T* getInstance()
    {
        if (TReplaceable* current = Instance.load())
            return static_cast<T*>(current);
        static T defaultInstance;
        // Back in force when a replacement went away after the default was made.
        Instance.store(&defaultInstance);
        return &defaultInstance;
    }

protected:
    TReplaceable() { Instance.store(this); }
    ~TReplaceable()
    {
        TReplaceable* self = this;
        Instance.compare_exchange_strong(self, nullptr);
    }
    TReplaceable(const TReplaceable&) = delete;
    TReplaceable& operator=(const TReplaceable&) = delete;

private:
    static inline std::atomic<TReplaceable*> Instance{nullptr};
};

} // namespace lumora::core
