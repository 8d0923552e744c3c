#pragma once
// Scene node type codes: four ASCII characters, the first in the lowest byte ("mesh" is
// 0x6873656D). ESNT_ANY matches every node in type look-ups.
#include "vnf/base/FourCC.h"

#include <cstdint>

namespace lumora::scene {

enum E_SCENE_NODE_TYPE : std::uint32_t {
    ESNT_UNKNOWN = vnf::FourCC("unkn"),
    ESNT_SCENE_MANAGER = vnf::FourCC("smgr"),
    ESNT_EMPTY = vnf::FourCC("emty"),
    ESNT_MESH = vnf::FourCC("mesh"),
    ESNT_CAMERA = vnf::FourCC("cam_"),
    ESNT_CAMERA_TARGET_TRACKER = vnf::FourCC("camT"),
    ESNT_LIGHT = vnf::FourCC("lght"),
    ESNT_SKY_BOX = vnf::FourCC("sky_"),
    ESNT_TERRAIN = vnf::FourCC("terr"),
    ESNT_BILLBOARD = vnf::FourCC("bill"),
    ESNT_TEXT = vnf::FourCC("text"),
    ESNT_LOD = vnf::FourCC("lod_"),
    ESNT_BATCH = vnf::FourCC("basn"),
    ESNT_CUBE = vnf::FourCC("cube"),
    ESNT_SPHERE = vnf::FourCC("sphr"),
    ESNT_SHADOW_VOLUME = vnf::FourCC("shdw"),
    ESNT_ANY = vnf::FourCC("any_")
};

} // namespace lumora::scene
