/*
 * Routes open, control, read and close calls to one installed device object. Opens share a single
 * handle value and are told apart only by a count, and calls reach the device while that count is
 * above zero.
 */
#include "platform/Accelerometer.h"

#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::mutex gMutex;
AccelerometerDevice* gDevice = nullptr;
int gOpen = 0;

constexpr int kHandle = 3;

// The lock ends on return, so the device's own methods run without gMutex held.
AccelerometerDevice* DeviceFor(int handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return handle == kHandle && gOpen > 0 ? gDevice : nullptr;
}

} // namespace

void InstallAccelerometerDevice(AccelerometerDevice* device)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gDevice = device;
}

int OpenAccelerometer(char const* path)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gDevice || !path || std::strcmp(path, "/dev/accel") != 0)
        return -1;
    // Two opens both return 3, and after one close the handle still works.
    ++gOpen;
    return kHandle;
}

int AccelerometerControl(int handle, unsigned command, unsigned char record[8])
{
    AccelerometerDevice* device = DeviceFor(handle);
    if (!device || !record)
        return -1;
    if (command == kAccelerometerGet)
        return device->Get(record) ? 0 : -1;
    if (command == kAccelerometerSet)
        return device->Set(record) ? 0 : -1;
    return -1;
}

long ReadAccelerometer(int handle, unsigned char* out, std::size_t n)
{
    AccelerometerDevice* device = DeviceFor(handle);
    if (!device || !out)
        return -1;
    long got = device->Read(out, n);
    // Caps a device's count at the buffer size; -1 passes through.
    return got > static_cast<long>(n) ? static_cast<long>(n) : got;
}

void CloseAccelerometer(int handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (handle == kHandle && gOpen > 0)
        --gOpen;
}

} // namespace plat
