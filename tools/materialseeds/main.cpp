// vnmaterialseeds <directory>: writes material attribute files into
// <directory>/material_attributes, as fuzz seeds: a material with the renderer's defaults and
// one with a value in every parameter.
#include "materialseeds/MaterialSeeds.h"

#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace lumora;
using namespace lumora::video;

namespace {

// A file that cannot be opened puts the stream in its failed state, the write then does nothing
// and the result is false, so main needs no separate check for opening.
bool save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnmaterialseeds <directory>\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "material_attributes";
    // Parent directories are made as well and one that already exists is no error; a real failure
    // throws and ends the program before any seed is written.
    std::filesystem::create_directories(dir);
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
    auto renderer = materialseeds::makeEveryTypeRenderer(driver.get());
    // This material is written straight after allocation, with no value set on it, so the file
    // holds what the renderer gives a new material.
    bool ok = save(dir / "defaults.xml", materialseeds::writeMaterialFile(*CMaterial::allocate(renderer, "plain")));

    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = {4, 4};
    boost::intrusive_ptr<ITexture> texture = driver->getTextureManager()->addTexture("wall", desc, false);
    boost::intrusive_ptr<CMaterial> filled = CMaterial::allocate(renderer, "filled");
    materialseeds::fillValues(*filled, texture);
    // The &= keeps an earlier failure, yet the second file is still written when the first one
    // failed.
    ok &= save(dir / "filled.xml", materialseeds::writeMaterialFile(*filled));
    return ok ? 0 : 1;
}
