#pragma once
// Per-target information a binder gives with a target. Material targets carry the id of the
// bound parameter in the material's renderer; no other track reads the info.
#include <cstdint>
#include <memory>

namespace lumora::collada::animation_track {

class CApplicatorInfo {
public:
    virtual ~CApplicatorInfo() = default;
    virtual std::unique_ptr<CApplicatorInfo> clone() const { return std::make_unique<CApplicatorInfo>(*this); }
};

class CMaterialApplicatorInfo : public CApplicatorInfo {
public:
    explicit CMaterialApplicatorInfo(std::uint16_t parameterId = 0) : ParameterId(parameterId) {}
    std::unique_ptr<CApplicatorInfo> clone() const override
    {
        return std::make_unique<CMaterialApplicatorInfo>(*this);
    }

    std::uint16_t ParameterId;
};

} // namespace lumora::collada::animation_track
