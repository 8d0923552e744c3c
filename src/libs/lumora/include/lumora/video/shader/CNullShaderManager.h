#pragma once
// The null driver's shader manager: it makes null programs, one per name.
#include "lumora/video/shader/IShaderManager.h"

namespace lumora::video {

class CNullShaderManager : public IShaderManager {
public:
    // The name is not used: a shader file gives the program its name.
    boost::intrusive_ptr<IShader> createEmptyShader(const char* name) override;
    // The program filed under name, or a new one filed under it with the next id.
    boost::intrusive_ptr<IShader> createShader(const char* name);
};

} // namespace lumora::video
