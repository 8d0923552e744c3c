/*
 * Builds script date objects that hold one moment in time and answer the getters from it. The
 * constructor reads the time from the replaceable source, or from the system clock when none is
 * set, and the getters pass that stored value through the timer functions. Reading one object
 * twice therefore gives the same moment, however much time lies between the calls.
 */
#include "vecta/script/builtins/ASDate.h"

#include "vecta/core/Log.h"
#include "vecta/core/Timer.h"
#include "vecta/script/object/ASMethodMap.h"

namespace vecta {
namespace {

ASDate::TimeSource s_timeSource = nullptr;

template <int (*F)(std::uint64_t)>
void localField(FunctionCall const& call)
{
    if (ASDate* d = castTo<ASDate>(call.thisPtr))
        call.result->setInt(F(d->getTime()));
}

void getMilliseconds(FunctionCall const& call)
{
    // The cast only decides whether a result is set: a receiver that is not a date leaves it
    // untouched.
    if (castTo<ASDate>(call.thisPtr))
        call.result->setInt(0);
}

void getTimeMs(FunctionCall const& call)
{
    if (ASDate* d = castTo<ASDate>(call.thisPtr))
        call.result->setDouble(static_cast<double>(timer::getTime(d->getTime())));
}

} // namespace

void ASDate::setTimeSource(TimeSource source)
{
    s_timeSource = source;
}

ASDate::ASDate(FunctionCall const& call)
    : ASObject(call.env ? call.env->getPlayer() : nullptr),
      mTime(s_timeSource ? s_timeSource() : timer::getSysTime())
{
    // Arguments are logged and otherwise ignored, so the date still holds the time read above.
    if (call.nargs > 0)
        logError("Additional parameters are not supported yet\n");
    static NativeMember const kGetters[] = {
        {"getDate", localField<timer::getDate>},
        {"getDay", localField<timer::getDay>},
        {"getFullYear", localField<timer::getFullYear>},
        {"getHours", localField<timer::getHours>},
        {"getMilliseconds", getMilliseconds},
        {"getMinutes", localField<timer::getMinutes>},
        {"getMonth", localField<timer::getMonth>},
        {"getSeconds", localField<timer::getSeconds>},
        {"getTime", getTimeMs},
        {"getYear", localField<timer::getYear>},
    };
    addNativeMembers(this, kGetters);
}

void ASDate::ctor(FunctionCall const& call)
{
    call.result->setObject(create<ASDate>(call));
}

} // namespace vecta
