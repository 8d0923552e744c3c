#pragma once
// Where renderers made from effect files come from. The driver knows effect files by name only:
// the scene database opens them and builds the renderers. Its file cache makes itself the source
// in force while it exists (CMaterialRendererManager::setEffectSource).
#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <string>

namespace lumora::collada {
class CColladaFactory;
}

namespace lumora::video {

class CMaterialRenderer;
class IVideoDriver;

class IEffectSource {
public:
    // Builds the renderer of a named effect of one opened effect file for a driver; an effect the
    // file lacks gives the database's placeholder renderer.
    using EffectBuilder =
        std::function<boost::intrusive_ptr<CMaterialRenderer>(IVideoDriver* driver, const char* effect)>;

    // Opens the effect file through factory (null: the default one); the builder keeps the file
    // open for as long as it lives.
    virtual EffectBuilder openEffectFile(const char* fileName, collada::CColladaFactory* factory) = 0;
    // The renderer of the named effect when the effect file is there and has it; null otherwise.
    virtual boost::intrusive_ptr<CMaterialRenderer> constructEffectIfPresent(const char* fileName, const char* effect,
                                                                            IVideoDriver* driver) = 0;
    // The name of the first loaded effect file that has the named effect; empty when none has.
    virtual std::string findEffectFile(const char* effect) const = 0;

protected:
    ~IEffectSource() = default;
};

} // namespace lumora::video
