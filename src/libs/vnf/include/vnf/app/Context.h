#pragma once
// Choosing the EGL configuration and the window format, and the sandbox folders from HOME.
#include "vnf/app/CreationSettings.h"

#include <EGL/egl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vnf {

// The attributes of one configuration that the choice looks at.
struct EGLConfigAttribs {
    EGLint surfaceType = 0;
    EGLint renderableType = 0;
    EGLint red = 0, green = 0, blue = 0, alpha = 0;
    EGLint depth = 0;
    EGLint stencil = 0;
    EGLint samples = 0;
};

// Index of the configuration to use, or -1. A configuration must offer the surface kind
// (surfaceBit), the API of `version` (1 or 2), at least `depthBits` of depth, a stencil
// buffer when asked for, and at least the samples `antiAlias` asks for (0, 2 or 4). Its
// colour sizes must add up to exactly `colorBits`; only when no configuration does is the
// one with the smallest larger sum taken.
int SelectEGLConfig(CreationSettings const& settings, int version, EGLint surfaceBit,
                    std::vector<EGLConfigAttribs> const& configs);

// The minimum sample count asked of EGL for an anti-alias setting.
EGLint RequestedSamples(int antiAlias);

// Asks EGL for the configurations matching `attributes` and chooses among them. Null when
// none fits.
EGLConfig ChooseEGLConfig(CreationSettings const& settings, EGLDisplay display,
                          EGLint const* attributes, int version);

// The window pixel format for a buffer size and alpha size.
int ChooseScreenFormat(EGLint bufferSize, EGLint alphaSize);
int ChooseScreenFormat(EGLDisplay display, EGLConfig config);

// From a HOME of the form "<root>/data": the data folder "<root>/app/native/data" and the save
// folder "<root>/data/". False (and both outputs empty) when HOME is missing, does not end in
// "/data", has an empty root, or the results do not fit.
bool SandboxPathsFromHome(char const* home, char* appPath, std::size_t appSize, char* savePath,
                          std::size_t saveSize);

// Checks that the sandbox can be used: HOME is a folder, the data folder is a readable folder
// and the save folder a writable one. Empty when it can, else what is wrong, in one line.
std::string SandboxProblem(char const* home, char const* appPath, char const* savePath);

} // namespace vnf
