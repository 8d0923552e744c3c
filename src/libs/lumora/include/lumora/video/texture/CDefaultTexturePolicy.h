#pragma once
// The engine's default streaming policy: nothing skipped, substitutes of two levels when
// streaming is possible, and a memory pool of fixed budget that the policy owns.
#include "lumora/video/texture/CTextureMemoryPoolManager.h"
#include "lumora/video/texture/ITexturePolicy.h"

#include <memory>

namespace lumora::video {

class CDefaultTexturePolicy : public ITexturePolicy {
public:
    explicit CDefaultTexturePolicy(std::unique_ptr<CTextureMemoryPoolManager> pool);

    unsigned getMipmapCountToSkip(const ITexture*) const override { return 0; }
    bool useOnlySmallSubstitute(const ITexture*) const override { return false; }
    bool addToStreamingQueueOnLoad(const ITexture*) const override { return false; }
    bool useTextureStreaming(const ITexture*) const override { return true; }
    unsigned getMipmapCountForSubstitute(const ITexture*) const override { return 2; }
    boost::intrusive_ptr<ITexture> customSubstitute(const ITexture*) const override;

    bool add(ITexture* texture) override { return Pool->add(texture); }
    bool remove(ITexture* texture) override { return Pool->remove(texture); }
    void touch(ITexture* texture) override { Pool->touch(texture); }
    bool clearSpace(unsigned bytes) override { return Pool->clearSpace(bytes); }

    CTextureMemoryPoolManager& getPool() const { return *Pool; }

private:
    std::unique_ptr<CTextureMemoryPoolManager> Pool;
};

} // namespace lumora::video
