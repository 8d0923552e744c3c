// Feeds arbitrary bytes as a shader description file: the wide XML reader fills an attribute
// set, a program with vertex attribute and parameter tables reads itself from it (as the
// shader manager loads a file), and a null program does the same.
#include "shaderseeds/ShaderSeeds.h"

#include "XmlFuzz.h"

#include "lumora/io/CAttributes.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLReaderImpl.h"
#include "lumora/video/shader/CNullShader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    boost::intrusive_ptr<lumora::io::IXMLReader> xml(
        new lumora::io::CXMLReaderImpl<wchar_t, lumora::IReferenceCounted>(new fuzzsupport::BytesCallBack(data, size), true));
    boost::intrusive_ptr<lumora::io::CAttributes> attributes(new lumora::io::CAttributes());
    lumora::io::CXMLAttributesReader reader(xml, false, nullptr);
    reader.read(attributes.get());

    boost::intrusive_ptr<shaderseeds::TablesProgram> program(new shaderseeds::TablesProgram("", nullptr));
    shaderseeds::fillLitProgram(*program);
    program->deserializeAttributes(attributes.get());
    boost::intrusive_ptr<lumora::video::CNullShader> plain(new lumora::video::CNullShader(nullptr));
    plain->deserializeAttributes(attributes.get());

    volatile std::size_t sink = program->getName().size() + plain->getHashValue();
    for (unsigned i = 0; i < program->getVertexAttributeCount(); ++i)
        sink = sink + program->getVertexAttributeDefs()[i].attribute;
    for (auto stage : {lumora::video::ESS_VERTEX, lumora::video::ESS_FRAGMENT})
        for (std::uint16_t i = 0; i < program->getParameterCount(stage); ++i)
            sink = sink + program->getParameterDefs(stage)[i].type + program->getParameterDefs(stage)[i].subID;
    return 0;
}
