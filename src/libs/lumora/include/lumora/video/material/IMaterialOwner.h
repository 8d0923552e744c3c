#pragma once
// What lists a material by name for its scene (a database scene's root node): told when the
// material goes, so the list keeps no dangling entry. Implemented above the driver.
namespace lumora::video {

class CMaterial;

class IMaterialOwner {
public:
    virtual void removeMaterial(const CMaterial* material) = 0;

protected:
    ~IMaterialOwner() = default;
};

} // namespace lumora::video
