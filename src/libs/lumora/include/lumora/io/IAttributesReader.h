// Fills an attribute set from somewhere; not reference counted.
#pragma once

namespace lumora::io {

class IAttributes;

class IAttributesReader {
public:
    virtual ~IAttributesReader() = default;
    virtual bool read(IAttributes* attributes) = 0;
};

} // namespace lumora::io
