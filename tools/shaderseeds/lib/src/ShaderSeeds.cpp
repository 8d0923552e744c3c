/*
 * Turns shader programs and attribute sets into the bytes the engine's own writers produce, and
 * builds the text of shader file maps. A program is filled through its setters, serialised into an
 * attribute set, and written as XML to a file kept in memory, whose bytes are returned. File maps
 * take a separate path: their keys come from the shader manager base class, and the lines are
 * joined here.
 */
#include "shaderseeds/ShaderSeeds.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/CAttributes.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/CXMLWriter.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/video/shader/ICodeShaderManager.h"

#include <boost/intrusive_ptr.hpp>

using namespace lumora;
using namespace lumora::video;

namespace shaderseeds {

namespace {

// Append-only file in memory: seeking fails, and the position equals the number of bytes written.
class BytesWriteFile : public io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override
    {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        Bytes.insert(Bytes.end(), p, p + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(Bytes.size()); }
    const char* getFileName() const override { return "seed.shd"; }
    const char* getFullPath() const override { return "seed.shd"; }
    std::vector<std::uint8_t> Bytes;
};

// Exists to reach the key building of ICodeShaderManager. It creates no shaders, so the override
// returns null.
class KeyMaker : public ICodeShaderManager {
public:
    boost::intrusive_ptr<IShader> createEmptyShader(const char*) override { return nullptr; }
};

} // namespace

TablesProgram::TablesProgram(const char* name, IVideoDriver* driver) : IShader(0, name, driver) {}

// The base class gets a bare pointer into Attributes, so the table is stored first and the pointer
// taken afterwards. A new call replaces the table and makes the old pointer invalid. The count has
// 8 bits, so 255 entries are the limit.
void TablesProgram::setAttributes(std::vector<SShaderVertexAttributeDef> defs)
{
    Attributes = std::move(defs);
    VertexAttributes = Attributes.empty() ? nullptr : Attributes.data();
    VertexAttributeCount = static_cast<std::uint8_t>(Attributes.size());
}

// Works like setAttributes, but for one stage, leaving the others alone; the count here has 16
// bits.
void TablesProgram::setParameters(E_SHADER_STAGE stage, std::vector<SShaderParameterDef> defs)
{
    Parameters[stage] = std::move(defs);
    Stages[stage].Parameters = Parameters[stage].empty() ? nullptr : Parameters[stage].data();
    Stages[stage].ParameterCount = static_cast<std::uint16_t>(Parameters[stage].size());
}

void fillLitProgram(TablesProgram& program)
{
    program.setAttributes({SShaderVertexAttributeDef("a_pos", EVA_POSITION, EVAVT_FLOAT, 3, 0),
                           SShaderVertexAttributeDef("a_normal", EVA_NORMAL, EVAVT_FLOAT, 3, 1),
                           SShaderVertexAttributeDef("a_uv", EVA_TEXCOORD0, EVAVT_FLOAT, 2, 2)});
    program.setParameters(ESS_VERTEX, {SShaderParameterDef("u_light0Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 1, 0, 0),
                                       SShaderParameterDef("u_diffuseMap", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 1, 0),
                                       SShaderParameterDef("u_fogColor", ESPT_FOG_COLOR, ESPVT_COLORF, 1, 2, 0)});
    program.setParameters(ESS_FRAGMENT, {SShaderParameterDef("u_alphaRef", ESPT_ALPHA_REF, ESPVT_FLOAT, 1, 3, 255)});
    // One bit for each attribute in the table above. The setters don't derive the mask, so a
    // change to the attributes must be repeated here.
    program.setMask((1u << EVA_POSITION) | (1u << EVA_NORMAL) | (1u << EVA_TEXCOORD0));
    program.setDiscard(true);
}

// The XML writer and this function share the file, so its bytes can still be read after the local
// reference to the writer is dropped.
std::vector<std::uint8_t> writeAttributes(io::IAttributes* attributes)
{
    boost::intrusive_ptr<BytesWriteFile> file(new BytesWriteFile);
    boost::intrusive_ptr<io::IXMLWriter> xml(new io::CXMLWriter(file, false));
    io::CXMLAttributesWriter writer(xml, true, nullptr);
    writer.write(attributes);
    xml.reset();
    return file->Bytes;
}

// Goes by way of an attribute set: the program fills it, and writeAttributes turns it into XML.
std::vector<std::uint8_t> writeShaderFile(const IShader& program)
{
    boost::intrusive_ptr<io::IAttributes> attributes(new io::CAttributes());
    program.serializeAttributes(attributes.get());
    return writeAttributes(attributes.get());
}

// A line is file, discard as 1 or 0, and key, parted by semicolons: "a.shd" with discard set gives
// "a.shd;1;", then the key and lineEnd. No lines give an empty string.
std::string writeFileMap(const std::vector<FileMapLine>& lines, const char* lineEnd)
{
    KeyMaker maker;
    std::string text;
    for (const FileMapLine& line : lines) {
        // The key is a buffer the caller must give back, so it is copied into text before
        // releaseProcessBuffer. A null key leaves that part of the line empty, and the line is
        // still written.
        char* key = maker.makeShaderFileMapkey(line.source, line.type, "", line.defines, nullptr);
        text += line.file;
        text += line.discard ? ";1;" : ";0;";
        text += key != nullptr ? key : "";
        text += lineEnd;
        core::releaseProcessBuffer(key);
    }
    return text;
}

} // namespace shaderseeds
