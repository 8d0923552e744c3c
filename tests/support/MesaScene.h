#pragma once
// What the Mesa tests of database scenes share: a device over a test file system with the
// 1024 x 600 screen those tests draw into, cameras made from a file's camera records, and the
// screen pixel a world point projects to through a camera.
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/device/IDevice.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <array>
#include <utility>

namespace testsupport {

inline constexpr int kMesaScreenWidth = 1024;
inline constexpr int kMesaScreenHeight = 600;

class FileDevice : public lumora::IDevice {
public:
    explicit FileDevice(lumora::io::IFileSystem* fs) : IDevice(Parameters()) { FileSystem = fs; }
    static lumora::SCreationParameters Parameters()
    {
        lumora::SCreationParameters p;
        p.windowWidth = kMesaScreenWidth;
        p.windowHeight = kMesaScreenHeight;
        return p;
    }
    // As the program's device holds its driver (what models built later ask for).
    void setVideoDriver(boost::intrusive_ptr<lumora::video::IVideoDriver> driver) { VideoDriver = std::move(driver); }
};

// Cameras of the file look down their node's -Z.
class FileCameraFactory : public lumora::collada::CColladaFactory {
public:
    boost::intrusive_ptr<lumora::scene::ICameraSceneNode> createCameraNode(const lumora::collada::CColladaDatabase&,
                                                                          const lumora::collada::SCamera* record) override
    {
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(new lumora::scene::CCameraSceneNode(
            0, lumora::core::vector3df(0, 0, 0), lumora::core::vector3df(0, 0, -1000)));
        camera->setFOV(record->FieldOfView);
        camera->setNearValue(record->Near);
        camera->setFarValue(record->Far);
        camera->setAspectRatio(float(kMesaScreenWidth) / float(kMesaScreenHeight));
        return camera;
    }
};

// The pixel (x from the left, y from the bottom, as glReadPixels counts) p falls on.
inline std::array<int, 2> ProjectToScreen(const lumora::scene::ICameraSceneNode& camera, const lumora::core::vector3df& p)
{
    lumora::core::matrix4 vp = camera.getProjectionMatrix();
    vp *= camera.getViewMatrix();
    const float* m = vp.pointer();
    const float x = m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12];
    const float y = m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13];
    const float w = m[3] * p.X + m[7] * p.Y + m[11] * p.Z + m[15];
    return {static_cast<int>((x / w + 1.0f) * 0.5f * float(kMesaScreenWidth)),
            static_cast<int>((y / w + 1.0f) * 0.5f * float(kMesaScreenHeight))};
}

} // namespace testsupport
