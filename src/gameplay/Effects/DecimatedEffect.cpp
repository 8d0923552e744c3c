/*
 * Runs a scene image through two shrinking passes and a final combining pass, and keeps the shared
 * targets, quads and materials those passes need. Init or Reset reads the size of the current
 * render target first, because targets, quads and texel sizes are derived from it, then builds the
 * rest. Per frame, BeginDraw pushes the scene target and stores its textures, and EndDraw pops it
 * and draws the stages, calling the virtual ApplyMaterial before each so that derived effects can
 * add parameters or switch technique. The small targets are static and reference counted, while
 * sizes, quads and materials belong to one effect. With the sharing setting off no small targets
 * are made here, and the final stage reads the scene itself in their place.
 */
#include "Effects/DecimatedEffect.h"

#include "Effects/PostEffects.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IMultipleRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace lumora;

// Index 0 is the half-size step and index 1 the quarter-size step in all four arrays. The effects
// read these statics at draw time and keep no copies, so a rebuild by one effect reaches the
// others at their next draw.
std::array<boost::intrusive_ptr<video::IRenderTarget>, 2> DecimatedEffect::s_resizedTarget;
std::array<boost::intrusive_ptr<video::ITexture>, 2> DecimatedEffect::s_resizedColorTexture;
std::array<boost::intrusive_ptr<video::IRenderTarget>, 2> DecimatedEffect::s_resizedDepthTarget;
std::array<boost::intrusive_ptr<video::ITexture>, 2> DecimatedEffect::s_resizedDepthTexture;
int DecimatedEffect::s_colorRefCount = 0;
// Counts just the effects built with decimatedDepth, so the depth targets can go while the colour
// targets stay.
int DecimatedEffect::s_depthRefCount = 0;

namespace {

// InitRenderTargets and ReleaseRenderTargets both return before touching the counts when this is
// false, so the setting must not change between an effect's make and its release, or the counts no
// longer match the users.
bool UsesDownSampledTargets()
{
    return SceneSettings::Get().sharedDecimatedTargets;
}

} // namespace

// Creates no driver resources. The size stays 0 by 0 and the materials stay null until Init, which
// also has to wait until construction is over because it calls virtual methods of the derived
// effect.
DecimatedEffect::DecimatedEffect(scene::CSceneManager* manager, bool sceneDepth, bool decimatedDepth)
    : m_sceneDepth(sceneDepth), m_decimatedDepth(decimatedDepth), m_sceneManager(manager)
{
}

DecimatedEffect::~DecimatedEffect()
{
    // Unforced, so the shared targets go only when this release brings their count to zero.
    ReleaseRenderTargets(false);
}

video::IVideoDriver* DecimatedEffect::Driver() const
{
    return m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
}

// The template body lives in this source file, so code elsewhere that calls Set with a new value
// type would not link without an instantiation here. The material must have a renderer, as it is
// dereferenced unchecked.
template <class T>
void DecimatedEffect::Set(video::CMaterial& material, char const* name, T const& value)
{
    const std::uint16_t id = material.getMaterialRenderer()->getParameterID(name, 0);
    // 0xFFFF is the id for a name the material lacks. Skipping it lets one ApplyMaterial serve
    // stages whose shaders take different parameters.
    if (id != 0xFFFF)
        material.setParameter(id, 0u, value);
}

// Takes whatever target is bound at the time of the call, so Init and Reset must run while the
// full-size target is current, not one of the small ones. With no driver or no target the earlier
// size is kept.
void DecimatedEffect::ReadSize()
{
    if (video::IVideoDriver* driver = Driver(); driver && driver->getCurrentRenderTarget()) {
        m_width = driver->getCurrentRenderTarget()->getSize().Width;
        m_height = driver->getCurrentRenderTarget()->getSize().Height;
    }
}

void DecimatedEffect::Init()
{
    ReadSize();
    InitRenderTargets(false);
    InitVertices();
    // Virtual: for InfraEffect this also looks up the inverted technique once the materials exist.
    InitEffects();
}

void DecimatedEffect::Reset()
{
    Reset(nullptr, nullptr);
}

// Both arguments are ignored; the new size comes from the current render target. The forced
// release and forced make balance out: with two users the count goes from 2 to 1 and back to 2,
// while the textures are replaced in between. An effect without decimatedDepth leaves the shared
// depth targets alone.
void DecimatedEffect::Reset(boost::intrusive_ptr<video::ITexture> const&, boost::intrusive_ptr<video::IRenderBuffer> const&)
{
    ReleaseRenderTargets(true);
    ReadSize();
    InitRenderTargets(true);
    InitVertices();
    InitEffects();
}

void DecimatedEffect::InitRenderTargets(bool force)
{
    video::IVideoDriver* driver = Driver();
    if (!UsesDownSampledTargets() || !driver)
        return;
    video::SScopedDriverOption noMipmaps(driver, video::EVDO_GENERATE_MIPMAPS, false);
    const unsigned stamp = os::Timer::getRealTime();
    // The extra pixel keeps the integer division from cutting off the quad's edge. For a 960 by
    // 640 scene the targets are 481 by 321 and 241 by 161, and the quads cover 480 by 320 and 240
    // by 160; for a width of 961 the half quad is 480.5 wide and still fits in 481.
    const core::dimension2d<int> sizes[2] = {{m_width / 2 + 1, m_height / 2 + 1}, {m_width / 4 + 1, m_height / 4 + 1}};
    auto* gl = dynamic_cast<video::COpenGLES2Driver*>(driver);
    video::CTextureManager* textures = driver->getTextureManager();
    // Builds one texture and the target that renders into it. If the texture cannot be made, or
    // the driver is not the GLES2 one, the target is not assigned, and EndDraw skips a stage whose
    // target is null.
    auto make = [&](char const* pattern, int k, bool clear, boost::intrusive_ptr<video::ITexture>& texture,
                    boost::intrusive_ptr<video::IRenderTarget>& target) {
        video::STextureDesc desc;
        desc.Type = video::ETT_2D;
        desc.Format = video::EPF_R8G8B8A8;
        desc.Size = sizes[k];
        desc.Depth = 1;
        desc.HasMipmaps = false;
        desc.IsRenderTarget = true;
        char name[80];
        // The time stamp sets the names of a rebuild apart from those of an earlier build, and k
        // sets the two sizes apart.
        std::snprintf(name, sizeof name, pattern, stamp, static_cast<unsigned>(k));
        texture = textures ? textures->addTexture(name, desc, false) : nullptr;
        if (!texture)
            return;
        texture->setMinFilter(video::ETFT_LINEAR);
        texture->setMagFilter(video::ETFT_LINEAR);
        if (clear)
            ClearTexture(*texture);
        boost::intrusive_ptr<video::IMultipleRenderTarget> mrt =
            gl ? gl->createMultipleRenderTarget(video::EAAS_DEFAULT) : nullptr;
        if (mrt && mrt->addTarget(video::IRenderTarget::EAT_COLOR, texture, video::ETCMF_POSITIVE_X, 0))
            target = mrt;
    };
    // An unforced call builds for the first user alone; later users just add to the count and
    // share what is there.
    if (s_colorRefCount == 0 || force) {
        for (int k = 0; k < 2; ++k)
            make("PostEffectDecimatedRenderTarget%u-%u", k, true, s_resizedColorTexture[k], s_resizedTarget[k]);
        if (s_resizedColorTexture[0])
            s_resizedColorTexture[0]->setAnisotropy(static_cast<float>(m_anisotropy));
    }
    ++s_colorRefCount;
    if (m_decimatedDepth) {
        if (s_depthRefCount == 0 || force)
            for (int k = 0; k < 2; ++k)
                make("PostEffectDecimatedDepthRenderTarget%u-%u", k, false, s_resizedDepthTexture[k],
                     s_resizedDepthTarget[k]);
        ++s_depthRefCount;
    }
}

// Gives up this effect's share, then drops whatever has no users left. With force the targets are
// dropped even while other effects are counted, so a forced make has to follow, as in Reset.
void DecimatedEffect::ReleaseRenderTargets(bool force)
{
    if (!UsesDownSampledTargets())
        return;
    video::IVideoDriver* driver = Driver();
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    auto drop = [textures](boost::intrusive_ptr<video::IRenderTarget>& target, boost::intrusive_ptr<video::ITexture>& texture) {
        // The target goes first, since it was built on the texture. The texture must then leave
        // the texture manager as well as this handle, or the manager's entry would outlive the
        // release.
        target.reset();
        if (texture && textures)
            textures->removeTexture(texture);
        texture.reset();
    };
    // Counts never fall below zero: a release without a make (Reset before Init) drops nothing
    // that another effect still uses.
    if (s_colorRefCount > 0)
        --s_colorRefCount;
    if (m_decimatedDepth && s_depthRefCount > 0)
        --s_depthRefCount;
    for (int k = 0; k < 2; ++k) {
        if (s_colorRefCount == 0 || force)
            drop(s_resizedTarget[k], s_resizedColorTexture[k]);
        if (m_decimatedDepth && (s_depthRefCount == 0 || force))
            drop(s_resizedDepthTarget[k], s_resizedDepthTexture[k]);
    }
}

// Fills the top level with zero bytes. It assumes four bytes per pixel, which fits the RGBA format
// chosen in InitRenderTargets. If mapping fails, the contents stay as they were.
void DecimatedEffect::ClearTexture(video::ITexture& texture)
{
    const core::dimension2d<int> size = texture.getSize();
    const std::uint32_t pitch = texture.getPitch(0) & ~3u;
    auto* p = static_cast<unsigned char*>(texture.map(video::EBMA_WRITE));
    if (!p)
        return;
    // Goes row by row because the pitch may be larger than the visible row: a 481 pixel row has
    // 1924 bytes to clear, but the next row starts one pitch further on.
    for (int y = 0; y < size.Height; ++y)
        std::memset(p + static_cast<std::size_t>(y) * pitch, 0, static_cast<std::size_t>(size.Width) * 4);
    texture.unmap();
}

// Builds one quad per stage in pixel units, scaled by 0.5, 0.25 and 1. Nothing is built for a size
// of zero, and m_fullRect is then empty. The quads hold absolute sizes, so a change of resolution
// needs this to run again.
void DecimatedEffect::InitVertices()
{
    video::IVideoDriver* driver = Driver();
    m_fullRect = core::rect<int>(0, 0, m_width, m_height);
    if (!driver || m_width <= 0 || m_height <= 0)
        return;
    const float w = float(m_width), h = float(m_height);
    for (int i = 0; i < 3; ++i) {
        boost::intrusive_ptr<video::CVertexStreams> quad = video::CVertexStreams::allocate(2, 0);
        boost::intrusive_ptr<video::IBuffer> buffer =
            driver->createBuffer(video::EBT_VERTEX, video::EBU_STATIC, 0, nullptr, true);
        m_quads[static_cast<std::size_t>(i)] = quad;
        if (!quad || !buffer)
            continue;
        const video::E_VERTEX_ATTRIBUTE attributes[3] = {video::EVA_POSITION, video::EVA_TEXCOORD0, video::EVA_TEXCOORD1};
        // Each vertex is seven floats: three for position, two for the plain texture coordinates
        // and two for the shifted ones. That gives byte offsets 0, 12 and 20 and a stride of 28,
        // which must stay in step with the rows of v below.
        const unsigned offsets[3] = {0, 12, 20}, components[3] = {3, 2, 2};
        for (int a = 0; a < 3; ++a) {
            video::SVertexStream* s = quad->getStream(attributes[a]);
            s->Buffer = buffer;
            s->Offset = offsets[a];
            s->ValueType = video::EVAVT_FLOAT;
            s->ComponentCount = static_cast<std::uint8_t>(components[a]);
            s->Stride = 28;
        }
        quad->setVertexCount(4);
        const float scale = i == 0 ? 0.5f : i == 1 ? 0.25f : 1.0f;
        const float sx = w * scale, sy = h * scale;
        // The second coordinate set is shifted by a fraction of a scene texel that shrinks with
        // the stage: 0.25/w for stage 0, 0.125/w for stage 1 and 0.0625/w for stage 2. The last
        // two also pull in the far edge, by 0.5/w and 0.25/w. At w = 960, stage 1 runs from about
        // -0.00013 to 0.99935.
        const float mu = i == 0 ? 1.0f : i == 1 ? 1.0f - 0.5f / w : 1.0f - 0.25f / w;
        const float mv = i == 0 ? 1.0f : i == 1 ? 1.0f - 0.5f / h : 1.0f - 0.25f / h;
        const float dx = i == 0 ? 0.25f / w : 0.25f / (2.0f * float(i) * w);
        const float dy = i == 0 ? 0.25f / h : 0.25f / (2.0f * float(i) * h);
        // Order for a triangle strip: right top, right bottom, left top, left bottom. The first
        // two and last two rows form the two vertical edges, so reordering rows would fold the
        // quad.
        const float v[4][7] = {{sx, 0, 0, 1, 0, mu - dx, 0 - dy},
                               {sx, sy, 0, 1, 1, mu - dx, mv - dy},
                               {0, 0, 0, 0, 0, 0 - dx, 0 - dy},
                               {0, sy, 0, 0, 1, 0 - dx, mv - dy}};
        // The data is copied to the heap because v ends with this loop pass while the buffer lives
        // on. The block is handed to the buffer and not freed here.
        auto* block = new unsigned char[sizeof v];
        std::memcpy(block, v, sizeof v);
        buffer->reset(sizeof v, block, true);
        quad->updateStates(false);
        m_stageRects[static_cast<std::size_t>(i)] = core::rect<int>(0, 0, int(sx), int(sy));
    }
}

void DecimatedEffect::InitEffects()
{
    video::IVideoDriver* driver = Driver();
    if (!driver)
        return;
    collada::CColladaDatabase database(PostEffects::MaterialFile);
    const std::vector<char const*> names = GetMaterialNames();
    // Fills at most three stages, so a shorter list leaves the remaining materials as they were. A
    // name the database cannot construct gives a null material, for which ApplyMaterial(int) does
    // nothing.
    for (std::size_t i = 0; i < 3 && i < names.size(); ++i) {
        boost::intrusive_ptr<video::CMaterialRenderer> renderer = database.constructEffect(driver, names[i]);
        m_materials[i] = renderer ? video::CMaterial::allocate(renderer) : nullptr;
        PostEffects::PickQualityTechnique(m_materials[i].get());
    }
    if (m_decimatedDepth) {
        const std::vector<char const*> depth = GetDepthMaterialNames();
        // Two depth passes exist, so the third slot of m_depthMaterials is not filled here. Unlike
        // the colour materials, these keep the technique they were created with.
        for (std::size_t k = 0; k < 2 && k < depth.size(); ++k) {
            boost::intrusive_ptr<video::CMaterialRenderer> renderer = database.constructEffect(driver, depth[k]);
            m_depthMaterials[k] = renderer ? video::CMaterial::allocate(renderer) : nullptr;
        }
    }
}

void DecimatedEffect::ApplyMaterial(int stage)
{
    // The two-argument overload is virtual, so the derived effect's version runs and adds its own
    // parameters.
    if (video::CMaterial* m = m_materials[static_cast<std::size_t>(stage)].get())
        ApplyMaterial(*m, stage);
}

void DecimatedEffect::ApplyDepthMaterial(int stage)
{
    if (video::CMaterial* m = m_depthMaterials[static_cast<std::size_t>(stage)].get())
        ApplyMaterial(*m, stage);
}

void DecimatedEffect::ApplyMaterial(video::CMaterial& material, int stage)
{
    // A size that was never read counts as 1, which keeps the divisions below finite.
    const float w = float(m_width > 0 ? m_width : 1), h = float(m_height > 0 ? m_height : 1);
    Set(material, "bloomFactor", 1.0f);
    Set(material, "texelSize", core::vector2d<float>(1.0f / w, 1.0f / h));
    // Four scene texels make one texel of the quarter-size image: at 960 by 640 this is 1/240 by
    // 1/160.
    Set(material, "decimatedTexelSize", core::vector2d<float>(4.0f / w, 4.0f / h));
    Set(material, "texture0", m_sceneColor);
    const bool downSampled = UsesDownSampledTargets();
    // Each later stage reads the output of the one before it: stage 1 gets index 0, the half-size
    // image, and stage 2 gets index 1, the quarter-size one. Stage 0 has no predecessor and leaves
    // texture1 unset.
    if (stage >= 1)
        Set(material, "texture1", downSampled ? s_resizedColorTexture[static_cast<std::size_t>(stage - 1)] : m_sceneColor);
    if (m_sceneDepth) {
        Set(material, "depth0", m_sceneDepthTexture);
        if (m_decimatedDepth) {
            if (!downSampled)
                Set(material, "depth1", m_sceneDepthTexture);
            else if (stage >= 1)
                Set(material, "depth1", s_resizedDepthTexture[static_cast<std::size_t>(stage - 1)]);
        }
    }
}

// Stores its arguments and marks the effect as drawing even when disabled, but pushes the target
// only when enabled. EndDraw tests the same flag before popping, so SetEnabled must not be called
// between the two, or the target stack loses its balance.
void DecimatedEffect::BeginDraw(boost::intrusive_ptr<video::IRenderTarget> const& target,
                                boost::intrusive_ptr<video::ITexture> const& colour,
                                boost::intrusive_ptr<video::ITexture> const& depth)
{
    m_drawing = true;
    m_sceneTarget = target;
    m_sceneColor = colour;
    m_sceneDepthTexture = depth;
    video::IVideoDriver* driver = Driver();
    if (!m_enabled || !driver || !target)
        return;
    driver->pushRenderTarget(target);
    driver->getCurrentRenderTarget()->setViewport(m_fullRect);
    driver->clearBuffers(2);
}

void DecimatedEffect::EndDraw()
{
    m_drawing = false;
    video::IVideoDriver* driver = Driver();
    if (!m_enabled || !driver || !m_sceneTarget)
        return;
    // Applied after each push and pop, as the viewport is set on whichever target is current. The
    // small targets get the full-size rectangle too: the stage quads are already scaled down, so a
    // smaller viewport would shrink the image a second time.
    auto fullViewport = [&] {
        if (video::IRenderTarget* current = driver->getCurrentRenderTarget())
            current->setViewport(m_fullRect);
    };
    driver->popRenderTarget();
    fullViewport();
    if (m_sceneColor) {
        m_sceneColor->setMinFilter(video::ETFT_LINEAR);
        m_sceneColor->setMagFilter(video::ETFT_LINEAR);
    }
    for (int i = 0; i < 3; ++i) {
        // For stage 2, m_sceneTarget serves just to pass the null check. It is not pushed: the
        // final quad goes to the target that became current again with the pop above, while the
        // scene texture is read as input.
        boost::intrusive_ptr<video::IRenderTarget> const& target = i < 2 ? s_resizedTarget[static_cast<std::size_t>(i)] : m_sceneTarget;
        if (!target)
            continue;
        if (i < 2)
            driver->pushRenderTarget(target);
        fullViewport();
        driver->beginScene2D();
        driver->setOption(video::EVDO_BATCHING, false);
        // Must come before setMaterial, because InfraEffect picks the final technique in here and
        // the technique is read from the material's state just below.
        ApplyMaterial(i);
        boost::intrusive_ptr<video::CMaterial> const& material = m_materials[static_cast<std::size_t>(i)];
        driver->setMaterial(material, material ? material->getState().Technique : 255);
        if (m_quads[static_cast<std::size_t>(i)])
            driver->draw(m_quads[static_cast<std::size_t>(i)],
                         video::CPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_16BIT, video::EPT_TRIANGLE_STRIP));
        driver->endScene2D();
        if (i < 2) {
            driver->popRenderTarget();
            fullViewport();
        }
    }
    // The depth passes of the down-sampled-depth option: each stage quad with its depth
    // material into the matching down-sampled depth target, after the colour stages.
    if (m_decimatedDepth) {
        // Pass 1 reads the half-size depth that pass 0 has just written, through depth1 in
        // ApplyMaterial, so the order of the two passes matters.
        for (int k = 0; k < 2; ++k) {
            boost::intrusive_ptr<video::IRenderTarget> const& target = s_resizedDepthTarget[static_cast<std::size_t>(k)];
            video::CMaterial* material = m_depthMaterials[static_cast<std::size_t>(k)].get();
            if (!target || !material)
                continue;
            driver->pushRenderTarget(target);
            fullViewport();
            driver->beginScene2D();
            driver->setOption(video::EVDO_BATCHING, false);
            ApplyDepthMaterial(k);
            driver->setMaterial(m_depthMaterials[static_cast<std::size_t>(k)], material->getState().Technique);
            driver->draw(m_quads[static_cast<std::size_t>(k)],
                         video::CPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_16BIT, video::EPT_TRIANGLE_STRIP));
            driver->endScene2D();
            driver->popRenderTarget();
            fullViewport();
        }
    }
    if (m_sceneColor)
        m_sceneColor->setAnisotropy(0.0f);
    fullViewport();
}

void DepthEffect::ApplyMaterial(video::CMaterial& material, int stage)
{
    DecimatedEffect::ApplyMaterial(material, stage);
    scene::ICameraSceneNode* camera = m_sceneManager ? m_sceneManager->getActiveCamera().get() : nullptr;
    // Without an active camera the range falls back to 1 and 1000. The third component scales with
    // the near value: for a near value of 1 it is about 0.00000006.
    const float nearValue = camera ? camera->getNearValue() : 1.0f;
    const float farValue = camera ? camera->getFarValue() : 1000.0f;
    Set(material, "depthInfo", core::vector3d<float>(nearValue, farValue, nearValue / 16777215.0f));
}

void InfraEffect::InitEffects()
{
    // Has to run first, since it creates the final material and picks the quality technique that
    // is remembered below as the normal one.
    DecimatedEffect::InitEffects();
    video::CMaterial* final = m_materials[2].get();
    if (!final)
        return;
    m_normalTechnique = final->getState().Technique;
    video::CMaterialRenderer const& renderer = *final->getMaterialRenderer();
    const int quality = SceneSettings::Get().postEffectQuality;
    unsigned char inverted = 255;
    if (quality == 1)
        inverted = renderer.getTechniqueID("Low_Inverted");
    else if (quality == 2)
        inverted = renderer.getTechniqueID("VeryLow_Inverted");
    else {
        // Any quality other than 1 or 2 lands here and tries two names in turn, as 255 means that
        // the material has no technique of that name.
        inverted = renderer.getTechniqueID("Inverted");
        if (inverted == 255)
            inverted = renderer.getTechniqueID("Default_Inverted");
    }
    // With no inverted variant, both ids are the same and SetInverted changes nothing on screen.
    m_invertedTechnique = inverted == 255 ? m_normalTechnique : inverted;
}

void InfraEffect::ApplyMaterial(video::CMaterial& material, int stage)
{
    DecimatedEffect::ApplyMaterial(material, stage);
    // Both ids belong to the final material, so other stages must not receive them. The technique
    // is written on each call, which lets switching the inversion off take effect at the next
    // draw.
    if (stage == 2)
        material.getState().Technique = m_inverted ? m_invertedTechnique : m_normalTechnique;
    // The remainder is 0 to 4999, so the value runs from -2 to just under 2; a remainder of 2500
    // gives 0. It is drawn anew on each call, so the stages of one frame get different values.
    Set(material, "random", float(std::rand() % 5000) * 0.0002f * 4.0f - 2.0f);
    Set(material, "infraLinesFactor", 0.0f);
}

void NukeEffect::ApplyMaterial(video::CMaterial& material, int stage)
{
    DecimatedEffect::ApplyMaterial(material, stage);
    // Sent at every stage; Set drops it for materials without that parameter.
    Set(material, "effectFactor", m_factor);
}
