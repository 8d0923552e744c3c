#pragma once
// The GLSL side of the OpenGL ES 2.0 driver's start-up: the check that the implementation
// speaks GLSL ES 1.00 or later, and the log of the binary shader formats it offers.
//
// The version is major x 100 plus the tenths rounded up, in single precision ("1.00" is 100);
// only its comparison with 100 is relied on.
namespace lumora::video {

class IShaderManager;
struct SGLDispatch;

class CGLSLShaderHandler {
public:
    // A null table means the system's OpenGL.
    explicit CGLSLShaderHandler(const SGLDispatch* gl = nullptr);
    virtual ~CGLSLShaderHandler() = default;

    bool initShaderHandler(IShaderManager*) { return true; }
    // glVersion as the driver counts it (200 for 2.0). False below 200, without a version text,
    // or below GLSL ES 1.00; none of these logs anything.
    bool doVersionCheck(unsigned glVersion);
    int getShaderLanguageVersion() const { return GLSLVersion; }

    // The version number of a GLSL version text such as "OpenGL ES GLSL ES 1.00 build 1"; the
    // number's text ("1.00") goes to versionText (size bytes, cut to fit) when given.
    static int parseGLSLVersion(const char* text, char* versionText, unsigned size);

private:
    const SGLDispatch* GLSLDispatch;
    int GLSLVersion = 0;
};

} // namespace lumora::video
