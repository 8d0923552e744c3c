#pragma once
// The operating-system object: a version text and the memory query. There is no clipboard and
// no processor-speed query on this platform.
#include "lumora/core/IOSOperator.h"

#include <string>

namespace lumora {

class COSOperator : public IOSOperator {
public:
    explicit COSOperator(char const* version);

    // Valid for the lifetime of this object.
    wchar_t const* getOperationSystemVersion() const override;
    void copyToClipboard(char const* text) const override;
    char const* getTextFromClipboard() const override;
    bool getProcessorSpeedMHz(unsigned int* mhz) const override;
    bool getSystemMemory(unsigned int* total, unsigned int* available) const override;

private:
    std::wstring OperatingSystem;
};

} // namespace lumora
