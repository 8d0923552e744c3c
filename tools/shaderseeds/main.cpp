// vnshaderseeds <directory>: writes shader description files into <directory>/shader_file and
// shader file maps into <directory>/shader_file_map, as fuzz seeds.
#include "shaderseeds/ShaderSeeds.h"

#include "lumora/video/shader/CNullShader.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace lumora::video;

namespace {

// A stream that failed to open ignores the write and stays failed, so the one test after the write
// covers both steps.
bool save(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnshaderseeds <directory>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    // An output stream doesn't create missing directories, so both must exist before the first
    // save. This call also makes the root itself, and directories already there are no error.
    std::filesystem::create_directories(root / "shader_file");
    std::filesystem::create_directories(root / "shader_file_map");
    // Collects the results with &=, which doesn't short-circuit: after a failed save the later
    // seeds are still written, and the exit status becomes 1.
    bool ok = true;

    boost::intrusive_ptr<shaderseeds::TablesProgram> lit(new shaderseeds::TablesProgram("lit", nullptr));
    shaderseeds::fillLitProgram(*lit);
    auto bytes = shaderseeds::writeShaderFile(*lit);
    ok &= save(root / "shader_file" / "lit.shd", bytes.data(), bytes.size());
    boost::intrusive_ptr<CNullShader> plain(new CNullShader(3, "plain", nullptr));
    bytes = shaderseeds::writeShaderFile(*plain);
    ok &= save(root / "shader_file" / "null.shd", bytes.data(), bytes.size());

    const std::vector<shaderseeds::FileMapLine> lines = {
        {"water_0.bin", true, "water", EST_GLSL_ES_FRAGMENT, "#define A\n"},
        {"water_1.bin", false, "water", EST_GLSL_ES_VERTEX, "#define A\n#define B\n"},
        {"sky.bin", false, "sky", EST_GLSL_ES_FRAGMENT, ""},
    };
    // The same three lines go into each map, so these seeds differ just in their line ends.
    for (auto [name, end] : {std::pair{"lf.map", "\n"}, std::pair{"crlf.map", "\r\n"}, std::pair{"lfcr.map", "\n\r"}}) {
        const std::string text = shaderseeds::writeFileMap(lines, end);
        ok &= save(root / "shader_file_map" / name, text.data(), text.size());
    }
    // The last line without its line end, a key given twice, and lines the parser skips: empty,
    // without a separator, or ending before a flag and key.
    std::string open = shaderseeds::writeFileMap(lines, "\r\n");
    // Cuts the two bytes of "\r\n".
    open.resize(open.size() - 2);
    ok &= save(root / "shader_file_map" / "last_line_open.map", open.data(), open.size());
    // The repeated line has another one between its two copies, so the duplicate key isn't
    // adjacent. The tail also mixes "\n", "\r\n" and a lone "\r" as line ends within one file.
    const std::string twice = shaderseeds::writeFileMap({lines[0], lines[2], lines[0]}, "\n") +
                              "\n\nno separator\nshort;1\nflag;0\r\n;1;\n\r\rcr.bin;0;cr\r";
    ok &= save(root / "shader_file_map" / "odd_lines.map", twice.data(), twice.size());
    return ok ? 0 : 1;
}
