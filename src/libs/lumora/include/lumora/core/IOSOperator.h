#pragma once
// The engine's questions about the operating system.
#include "lumora/core/IReferenceCounted.h"

namespace lumora {

class IOSOperator : public IReferenceCounted {
public:
    virtual wchar_t const* getOperationSystemVersion() const = 0;
    virtual void copyToClipboard(char const* text) const = 0;
    virtual char const* getTextFromClipboard() const = 0;
    virtual bool getProcessorSpeedMHz(unsigned int* mhz) const = 0;
    // Total and available system memory in KiB; either output may be null.
    virtual bool getSystemMemory(unsigned int* total, unsigned int* available) const = 0;
};

} // namespace lumora
