#pragma once
// Stand-in for the tablet's accelerometer device ("/dev/accel"). There is no device unless one
// is installed (tests do), so opening fails and the framework's reader stops at its first query.
#include <cstddef>

namespace plat {

// The device commands: get and set its 8-byte record.
constexpr unsigned kAccelerometerGet = 0x40080503u;
constexpr unsigned kAccelerometerSet = 0x80080501u;
// One reading: three little-endian 64-bit floats x, y, z and 8 bytes the driver owns.
constexpr std::size_t kAccelerometerReadingSize = 32;

class AccelerometerDevice {
public:
    virtual ~AccelerometerDevice() = default;
    // False when the device refuses the command.
    virtual bool Get(unsigned char record[8]) = 0;
    virtual bool Set(unsigned char const record[8]) = 0;
    // Copies up to n bytes of the next reading into out; the number given, or -1.
    virtual long Read(unsigned char* out, std::size_t n) = 0;
};

// Installs the device that opening finds (null removes it). The caller keeps it alive until
// every reader has closed it.
void InstallAccelerometerDevice(AccelerometerDevice* device);

// A handle (>= 0), or -1 when there is no device at that path.
int OpenAccelerometer(char const* path);
// 0 on success, -1 when the handle or command is not valid or the device refuses.
int AccelerometerControl(int handle, unsigned command, unsigned char record[8]);
long ReadAccelerometer(int handle, unsigned char* out, std::size_t n);
void CloseAccelerometer(int handle);

} // namespace plat
