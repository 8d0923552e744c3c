/*
 * Hands out single-bit ids from a shared 32-bit mask, taken when a handler is constructed and
 * given back when it is destroyed, both under one spin lock.
 */
#include "lumora/task/ITaskHandler.h"

namespace lumora::task {

std::uint32_t ITaskHandler::UsedID = 0;
vnf::SpinLock ITaskHandler::UsedIDMutex;

ITaskHandler::ITaskHandler(std::uint32_t taskType) : TaskType(taskType)
{
    init();
}

ITaskHandler::~ITaskHandler()
{
    unInit();
}

void ITaskHandler::init()
{
    vnf::LockGuard<vnf::SpinLock> guard(UsedIDMutex);
    Id = 0;
    // The lowest free bit wins: with UsedID at binary 1011 the id is 4. Shifting out of bit 31
    // gives 0 and ends the loop, so Id stays 0 when all 32 bits are taken.
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(UsedID & bit)) {
            Id = bit;
            UsedID |= bit;
            break;
        }
    }
}

void ITaskHandler::unInit()
{
    vnf::LockGuard<vnf::SpinLock> guard(UsedIDMutex);
    UsedID &= ~Id;
    Id = 0;
}

} // namespace lumora::task
