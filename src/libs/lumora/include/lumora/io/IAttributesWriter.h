// Writes an attribute set somewhere; not reference counted.
#pragma once

namespace lumora::io {

class IAttributes;

class IAttributesWriter {
public:
    virtual ~IAttributesWriter() = default;
    // True when everything reached the destination.
    virtual bool write(IAttributes* attributes) = 0;
};

} // namespace lumora::io
