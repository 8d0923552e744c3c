#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/IAttributes.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"

#include <cstring>
#include <limits>
#include <vector>

namespace lumora::collada {

// The mesh must not be null: the other methods use Modular without testing it.
CModularSkinnedMeshSceneNode::CModularSkinnedMeshSceneNode(const boost::intrusive_ptr<CModularSkinnedMesh>& mesh,
                                                           const SNode* node, int id,
                                                           const core::vector3df& position,
                                                           const core::quaternion& rotation,
                                                           const core::vector3df& scale)
    : CSkinnedMeshSceneNode(mesh, node, id, position, rotation, scale), Modular(mesh.get())
{
}

void CModularSkinnedMeshSceneNode::serializeAttributes(io::IAttributes* out,
                                                       io::SAttributeReadWriteOptions* options) const
{
    CSkinnedMeshSceneNode::serializeAttributes(out, options);
    if (out == nullptr)
        return;
    for (int c = 0; c < Modular->getCategoryCount(); ++c) {
        const char* name = Modular->getCategoryName(c);
        if (name == nullptr)
            continue;
        std::vector<const char*> literals;
        // An unnamed module still gets an empty entry, so a literal's position stays equal to its
        // module id.
        for (int m = 0; m < Modular->getCategoryModuleCount(c); ++m) {
            const char* module = Modular->getModuleName(c, m);
            literals.push_back(module ? module : "");
        }
        literals.push_back(NotUsed);
        literals.push_back(nullptr);
        // No module saves the "not used" literal, which restores as none.
        const int current = Modular->getCurrentModuleId(c);
        // The list ends with the "not used" literal and a null terminator, so size minus 2 is the
        // index of "not used". With three modules the list holds five entries and a current id of
        // -1 is written as 3.
        out->addEnum(name, current >= 0 ? current : static_cast<int>(literals.size()) - 2, literals.data(), false);
    }
}

// The id is looked up again from the saved text, so a selection survives a change in the order of
// a category's modules.
void CModularSkinnedMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CSkinnedMeshSceneNode::deserializeAttributes(in, options);
    if (in == nullptr)
        return;
    for (int c = 0; c < Modular->getCategoryCount(); ++c) {
        const char* name = Modular->getCategoryName(c);
        if (name == nullptr)
            continue;
        // "not used (-1)", or any name no module has, clears the category.
        Modular->setCategoryModule(c, Modular->getModuleId(in->getEnum(name)), true);
    }
}

// Returns true even when there is no manager and nothing was registered.
bool CModularSkinnedMeshSceneNode::onRegisterSceneNodeCompile(const void* context)
{
    if (scene::CSceneManager* manager = getSceneManager())
        manager->registerNode(this, context, nullptr, reinterpret_cast<void*>(std::intptr_t(-1)), scene::ESNRP_AUTO,
                              nullptr, std::numeric_limits<int>::max());
    return true;
}

void CModularSkinnedMeshSceneNode::renderCompile(void*)
{
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    if (driver == nullptr)
        return;
    std::vector<CModularSkinnedMesh::SBiggest> list;
    for (int c = 0; c < Modular->getCategoryCount(); ++c) {
        Modular->findBiggestModules(c, list);
        for (const auto& [material, counts] : list) {
            const auto [vertices, indices] = counts;
            // A placeholder of the largest module's size: drawing it while the batch is compiled
            // reserves the segment and leaves the buffer's binding naming it.
            boost::intrusive_ptr<video::CVertexStreams> streams =
                video::CVertexStreams::allocate(0, detail::shaderAttributeMask(material.get()), 0, 0, nullptr, nullptr);
            boost::intrusive_ptr<video::IBuffer> vertexBuffer =
                driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, 0, nullptr, true);
            // The vertex buffer is created empty because its byte size depends on the stride,
            // known only once the streams are laid out for this material's shader.
            const std::uint16_t stride = streams->setupStreams(vertexBuffer, detail::shaderAttributeMask(material.get()),
                                                               false, false);
            // Worked out in 64 bits so that the limit below tests the true size: 100,000,000
            // vertices of 48 bytes make 4,800,000,000, which would wrap in 32 bits.
            const std::uint64_t vertexBytes = std::uint64_t(vertices) * stride;
            const std::uint64_t indexBytes = std::uint64_t(indices) * 2u;
            // The allocator is given an int, so a larger size is skipped and this material gets no
            // binding here.
            if (vertexBytes > 0x7FFFFFFFu || indexBytes > 0x7FFFFFFFu)
                continue;
            void* vertexMemory = vertexBytes ? core::allocProcessBuffer(static_cast<int>(vertexBytes)) : nullptr;
            void* indexMemory = indexBytes ? core::allocProcessBuffer(static_cast<int>(indexBytes)) : nullptr;
            // A null pointer means failure only when bytes were asked for; an empty stream has
            // none by design. Either allocation may have succeeded alone, so each is released
            // separately.
            if ((vertexBytes && !vertexMemory) || (indexBytes && !indexMemory)) {
                if (indexMemory)
                    core::releaseProcessBuffer(indexMemory);
                if (vertexMemory)
                    core::releaseProcessBuffer(vertexMemory);
                continue;
            }
            if (vertexMemory)
                std::memset(vertexMemory, 0, vertexBytes);
            // With every index 0, each triangle names vertex 0 three times and covers no pixels.
            if (indexMemory)
                std::memset(indexMemory, 0, indexBytes);
            vertexBuffer->reset(static_cast<unsigned>(vertexBytes), vertexMemory, false);
            boost::intrusive_ptr<video::IBuffer> indexBuffer = driver->createBuffer(
                video::EBT_INDEX, video::EBU_NONE, static_cast<unsigned>(indexBytes), indexMemory, false);
            streams->setVertexCount(vertices);
            boost::intrusive_ptr<scene::CMeshBuffer> buffer(new scene::CMeshBuffer(
                streams, video::CPrimitiveStream(indexBuffer, 0, indices, 0, vertices, video::EIT_16BIT,
                                                 video::EPT_TRIANGLES)));
            buffer->setLastFlag(1);
            driver->setMaterial(material, material ? material->getTechnique() : 255, nullptr);
            driver->draw(buffer->getVertexStreams(), buffer->getPrimitiveStream(), buffer->getDriverBindingSlot(),
                         buffer);
            // The placeholder's bytes were only needed for the draw.
            vertexBuffer->reset(0, nullptr, true);
            if (indexBuffer)
                indexBuffer->reset(0, nullptr, true);
            // Released only after both buffers were reset, so neither is left pointing at freed
            // memory.
            if (indexMemory)
                core::releaseProcessBuffer(indexMemory);
            if (vertexMemory)
                core::releaseProcessBuffer(vertexMemory);
            // Matches the vertex buffer, which now holds no bytes; the mesh buffer lives on for
            // its binding.
            streams->setVertexCount(0);
            Modular->setCategoryMaterialBinding(c, material, buffer);
        }
        list.clear();
    }
    // Done once, after the loop has handed over the bindings of all categories.
    Modular->forceUpdateBuffer();
}

} // namespace lumora::collada
