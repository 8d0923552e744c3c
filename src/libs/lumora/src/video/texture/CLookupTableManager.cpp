/*
 * Turns lookup table generators into one-dimensional float textures and keeps them by hash name,
 * so generators with equal names share one texture. A request refreshes the name, looks it up, and
 * only on a miss asks the driver for a texture and fills it.
 */
#include "lumora/video/texture/CLookupTableManager.h"

#include "lumora/memory/Memory.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::video {

CLookupTableManager::CLookupTableManager(IVideoDriver* driver) : Driver(driver) {}

CLookupTableManager::~CLookupTableManager()
{
    Collection.removeAll(false);
}

boost::intrusive_ptr<ITexture> CLookupTableManager::getLookupTable(
    const boost::intrusive_ptr<ILookupTableGenerator>& generator)
{
    if (!generator)
        return nullptr;
    // The name is the key, so it must be brought up to date before the lookup, or changed settings
    // would find the old table.
    if (generator->isHashNameOutOfDate()) {
        generator->updateHashName();
        generator->setHashNameOutOfDate(false);
    }
    const char* name = generator->getHashName().c_str();

    const unsigned short id = Collection.getId(name);
    if (id != SCollection::InvalidId)
        return Collection.get(id);

    if (Driver == nullptr)
        return nullptr;

    STextureDesc desc;
    desc.Type = ETT_1D;
    desc.Format = EPF_LF;
    desc.Layout = ETL_LINEAR;
    desc.Usage = EBU_STATIC;
    desc.Size = core::dimension2d<int>(static_cast<int>(TableSize), 1);
    desc.Depth = 1;
    desc.HasMipmaps = false;
    desc.IsRenderTarget = false;
    desc.IsUnloadable = false;
    boost::intrusive_ptr<ITexture> texture = Driver->createTexture(name, desc);
    if (!texture)
        return nullptr;

    // Bytes, as the texture frees its data with array delete of bytes; the floats live in them.
    // Zeroed: a generator that writes nothing must not hand the heap's leftovers to a texture.
    auto* data = new (memory::EMH_DEFAULT) unsigned char[TableSize * sizeof(float)]();
    generator->generate(reinterpret_cast<float*>(data), TableSize);
    // The texture takes over the buffer, so it is not freed here.
    texture->setData(data, true, true);

    // A refused insert still returns the texture; it is just not kept for the next request.
    const unsigned short newId = Collection.insert(name, texture, false);
    if (newId != SCollection::InvalidId)
        Collection.getProperties(newId).Generator = generator;
    return texture;
}

} // namespace lumora::video
