#pragma once
// The script Date in its reduced form: a date records the current time, to the second, when it
// is made and reads it back in local time through ten getters of its own. There are no setters
// and no way to make a date for another moment.
#include <cstdint>

#include "vecta/script/object/ASFunction.h"

namespace vecta {

class ASDate : public ASObject {
public:
    static constexpr int kClassId = 32;

    explicit ASDate(FunctionCall const& call);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    // Seconds since 1970.
    std::uint64_t getTime() const { return mTime; }

    // The global "Date".
    static void ctor(FunctionCall const& call);
    // The clock dates read (the system time by default); tests may replace it, null restores it.
    using TimeSource = std::uint64_t (*)();
    static void setTimeSource(TimeSource source);

private:
    std::uint64_t mTime;
};

} // namespace vecta
