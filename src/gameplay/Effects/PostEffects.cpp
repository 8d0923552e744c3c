/*
 * Builds the off-screen targets, the screen-sized quad and one effect object per kind, then runs
 * the chosen effects around the scene. Init has to finish before effects are used, because
 * LoadEffects fills the table that Effect() dereferences unchecked. PreDraw and PostDraw each ask
 * GetActiveEffects for the list and walk it in opposite directions, with m_counter holding the
 * nesting depth between them. RenderEffect then draws the texture of the level just left. An
 * enabled decimated effect takes over both calls, and the depth-of-field pair borrows the same
 * push, pop and render steps outside the list.
 */
#include "Effects/PostEffects.h"

#include "Effects/DecimatedEffect.h"
#include "Effects/EffectParam.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IMultipleRenderTarget.h"
#include "lumora/video/driver/IRenderBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace lumora;

// The most recently constructed object; the destructor clears it only if it still points to the
// object being destroyed.
PostEffects* PostEffects::s_instance = nullptr;
// Taken from the current render target in Init. If there is none, the size of an earlier Init
// stays, or zero the first time.
core::dimension2d<int> PostEffects::k_screenSize{0, 0};

namespace {

// The part of a pixel between the quad's texel-centred coordinates and the 2D projection's shift,
// less a 128th: the quad's edges then fall just short of the border pixels' centres, which an
// edge through them exactly could leave undrawn, and a pixel reads no more than a 128th of its
// neighbour.
constexpr float kQuadPixelShift = 0.5f - 0.375f - 1.0f / 128.0f;

// Bits for clearBuffers, combined with | when colour and depth are cleared together.
constexpr int kDepthMask = 2;
constexpr int kColorMask = 1;

// The effects that only run alone, in the order their extra entries are dropped.
constexpr PostEffects::EPostEffects kAloneEffects[] = {PostEffects::RadialCircleBlur, PostEffects::MotionBlur,
                                                       PostEffects::Desaturate};

// The class returned has to match the id, because EffectAs casts without a check. A new kind also
// needs a case here: LoadEffects calls Init on the result without testing for null.
std::unique_ptr<PostEffects::EffectParam> MakeKind(PostEffects::EPostEffects id)
{
    switch (id) {
    case PostEffects::Null:
        return std::make_unique<PostEffects::EffectParamNull>();
    case PostEffects::Freeze:
        return std::make_unique<PostEffects::EffectParamFreeze>();
    case PostEffects::Photo:
        return std::make_unique<PostEffects::EffectParamPhoto>();
    case PostEffects::Bloom:
        return std::make_unique<PostEffects::EffectParamBloom>();
    case PostEffects::Blur:
        return std::make_unique<PostEffects::EffectParamBlur>();
    case PostEffects::DOFBlur:
        return std::make_unique<PostEffects::EffectParamDOFBlur>();
    case PostEffects::Filter:
        return std::make_unique<PostEffects::EffectParamFilter>();
    case PostEffects::Flash:
        return std::make_unique<PostEffects::EffectParamFlash>();
    case PostEffects::Lens:
        return std::make_unique<PostEffects::EffectParamLens>();
    case PostEffects::Distortion:
        return std::make_unique<PostEffects::EffectParamDistortion>();
    case PostEffects::DepthOfField:
        return std::make_unique<PostEffects::EffectParamDepthOfField>();
    case PostEffects::RadialBlur:
        return std::make_unique<PostEffects::EffectParamRadialBlur>();
    case PostEffects::RadialCircleBlur:
        return std::make_unique<PostEffects::EffectParamRadialCircleBlur>();
    case PostEffects::MenuBackground:
        return std::make_unique<PostEffects::EffectParamMenuBackground>();
    case PostEffects::MotionBlur:
        return std::make_unique<PostEffects::EffectParamMotionBlur>();
    case PostEffects::Desaturate:
        return std::make_unique<PostEffects::EffectParamDesaturate>();
    default:
        return nullptr;
    }
}

// None is -1 and Count is one past the last kind, so both fail and callers can use a passing id as
// an array index.
bool Valid(PostEffects::EPostEffects id)
{
    return id >= 0 && id < PostEffects::Count;
}

} // namespace

// The table follows the order of the enum, and LoadEffects looks up each effect in the material
// file by these strings. Changing one without the other binds a kind to the wrong material or to
// none.
char const* PostEffects::KindName(EPostEffects id)
{
    static char const* const names[Count] = {"Null",       "Freeze",       "Photo",      "Bloom",
                                             "Blur",       "DOFBlur",      "Filter",     "Flash",
                                             "Lens",       "Distortion",   "DepthOfField", "RadialBlur",
                                             "RadialCircleBlur", "MenuBackground", "MotionBlur", "Desaturate"};
    return Valid(id) ? names[id] : "";
}

void PostEffects::PickQualityTechnique(video::CMaterial* material)
{
    if (!material || !material->getMaterialRenderer())
        return;
    // Quality values other than 1 and 2 leave the material's technique as it is.
    const int quality = SceneSettings::Get().postEffectQuality;
    char const* name = quality == 1 ? "Low" : quality == 2 ? "VeryLow" : nullptr;
    if (!name)
        return;
    const unsigned char technique = material->getMaterialRenderer()->getTechniqueID(name);
    // 255 is the answer for a name the renderer does not have. Storing it would replace a valid
    // technique with that marker.
    if (technique != 255)
        material->getState().Technique = technique;
}

PostEffects::PostEffects(scene::CSceneManager* manager)
    : m_sceneManager(manager), m_driver(manager ? manager->getVideoDriver() : nullptr)
{
    s_instance = this;
    Init();
    m_infra = std::make_unique<InfraEffect>(manager, false, false);
    m_nuke = std::make_unique<NukeEffect>(manager, false, false);
    // The order matters: ActiveDecimatedEffect returns the first enabled entry, so infra wins over
    // nuke, and Reset resets only the front one. Both start disabled, which leaves the normal
    // effect list in charge.
    for (DecimatedEffect* effect : {static_cast<DecimatedEffect*>(m_infra.get()), static_cast<DecimatedEffect*>(m_nuke.get())}) {
        effect->Init();
        effect->SetEnabled(false);
        m_decimated.push_back(effect);
    }
}

PostEffects::~PostEffects()
{
    if (s_instance == this)
        s_instance = nullptr;
    // The effects go before Release because their materials were given the colour and depth
    // textures that Release removes from the texture manager.
    for (auto& effect : m_effects)
        effect.reset();
    Release();
    // These are plain pointers into m_infra and m_nuke, so the list is emptied before the owners
    // destroy the objects.
    m_decimated.clear();
    m_infra.reset();
    m_nuke.reset();
    m_quad.reset();
    m_targets = {};
    m_distortionTarget.reset();
}

// Null for an index outside 0 and 1, and also for a slot that Init could not fill or that lies
// beyond the target count.
lumora::video::IRenderTarget* PostEffects::GetRenderTarget(int i) const
{
    return i >= 0 && i < 2 ? m_targets[static_cast<std::size_t>(i)].get() : nullptr;
}

lumora::video::ITexture* PostEffects::GetColorTexture(int i) const
{
    return i >= 0 && i < 2 ? m_colorTextures[static_cast<std::size_t>(i)].get() : nullptr;
}

// The order of the steps counts: textures come before targets, the rectangles before BuildQuad,
// which reads them, and BuildQuad before LoadEffects, which copies the quad's centre into the
// radial blurs.
void PostEffects::Init()
{
    if (!m_driver)
        return;
    DeviceProfile const& profile = SceneSettings::Get();
    if (video::IRenderTarget* current = m_driver->getCurrentRenderTarget())
        k_screenSize = current->getSize();
    // Adding 0.5 before the cast rounds to the nearest pixel: a width of 801 at ratio 0.5 gives
    // 400.5, then 401.
    const core::dimension2d<int> size{static_cast<int>(0.5f + static_cast<float>(k_screenSize.Width) * m_ratio),
                                      static_cast<int>(0.5f + static_cast<float>(k_screenSize.Height) * m_ratio)};
    video::SScopedDriverOption noMipmaps(m_driver, video::EVDO_GENERATE_MIPMAPS, false);
    // The time goes into the texture names, which sets these targets apart from those of an Init
    // at another time.
    const unsigned stamp = os::Timer::getRealTime();
    video::CTextureManager* textures = m_driver->getTextureManager();
    // Render targets are a device feature: drivers without one leave the levels unredirected.
    auto* gl = dynamic_cast<video::COpenGLES2Driver*>(m_driver);

    video::STextureDesc desc;
    desc.Type = video::ETT_2D;
    desc.Size = size;
    desc.Depth = 1;
    desc.HasMipmaps = false;
    desc.IsRenderTarget = true;
    char name[64];
    // Depth is either a texture, which the DepthOfField material can sample, or a plain render
    // buffer. Only one of the two is made, and every colour target below attaches the same one, so
    // nested levels share their depth values.
    if (profile.postEffectDepthTarget) {
        std::snprintf(name, sizeof name, "PostEffectDepthTexture-%u", stamp);
        desc.Format = video::EPF_DEPTH24;
        m_depthTexture = textures ? textures->addTexture(name, desc, false) : nullptr;
        if (m_depthTexture) {
            m_depthTexture->setMinFilter(video::ETFT_NEAREST);
            m_depthTexture->setMagFilter(video::ETFT_NEAREST);
        }
    } else if (gl) {
        m_depthBuffer = gl->createRenderBuffer(size, video::EPF_DEPTH16);
    }

    // The arrays hold two slots, and the count is used as a divisor when a level picks its target,
    // so it has to be 1 or 2 whatever the profile says.
    m_targetCount = std::clamp(profile.postEffectTargetCount, 1, 2);
    desc.Format = static_cast<video::E_PIXEL_FORMAT>(profile.postEffectTargetFormat);
    for (int i = 0; i < m_targetCount; ++i) {
        std::snprintf(name, sizeof name, "PostEffectRenderTarget%i-%u", i, stamp);
        boost::intrusive_ptr<video::ITexture> texture = textures ? textures->addTexture(name, desc, false) : nullptr;
        m_colorTextures[static_cast<std::size_t>(i)] = texture;
        if (!texture)
            continue;
        // Linear filtering and edge clamping suit the quad, whose far texture coordinates run
        // slightly past 1: at a width of 800 the right edge is 800.5 / 800.
        texture->setMinFilter(video::ETFT_LINEAR);
        texture->setMagFilter(video::ETFT_LINEAR);
        for (video::E_TEXTURE_COORD axis : {video::ETCO_S, video::ETCO_T, video::ETCO_R})
            texture->setWrap(axis, video::ETC_CLAMP_TO_EDGE);
        // The colour texture stays in place without a target; PushEffectRenderTarget tests the
        // target slot and then leaves rendering where it is.
        if (!gl)
            continue;
        boost::intrusive_ptr<video::IMultipleRenderTarget> target = gl->createMultipleRenderTarget(video::EAAS_DEFAULT);
        if (!target)
            continue;
        target->addTarget(video::IRenderTarget::EAT_COLOR, texture, video::ETCMF_POSITIVE_X, 0);
        if (m_depthTexture)
            target->addTarget(video::IRenderTarget::EAT_DEPTH, m_depthTexture, video::ETCMF_POSITIVE_X, 0);
        else if (m_depthBuffer)
            target->addTarget(video::IRenderTarget::EAT_DEPTH, m_depthBuffer);
        m_targets[static_cast<std::size_t>(i)] = target;
    }

    m_quadRect = m_textureRect = m_viewport = core::rect<int>(0, 0, k_screenSize.Width, k_screenSize.Height);
    BuildQuad(k_screenSize);
    LoadEffects();
}

// Makes a four-vertex strip from m_quadRect and m_textureRect, and recomputes m_centre from it. If
// the stream or buffer cannot be made it returns early and m_centre keeps its previous value.
void PostEffects::BuildQuad(core::dimension2d<int> size)
{
    m_quad = video::CVertexStreams::allocate(1, 0);
    boost::intrusive_ptr<video::IBuffer> buffer =
        m_driver->createBuffer(video::EBT_VERTEX, video::EBU_STATIC, 0, nullptr, true);
    if (!m_quad || !buffer)
        return;
    video::SVertexStream* position = m_quad->getStream(video::EVA_POSITION);
    position->Buffer = buffer;
    position->Offset = 0;
    position->ValueType = video::EVAVT_FLOAT;
    position->ComponentCount = 3;
    // One vertex is five floats, 20 bytes: three for the position, then two for the texture
    // coordinate starting at byte 12.
    position->Stride = 20;
    video::SVertexStream* texCoord = m_quad->getStream(video::EVA_TEXCOORD0);
    texCoord->Buffer = buffer;
    texCoord->Offset = 12;
    texCoord->ValueType = video::EVAVT_FLOAT;
    texCoord->ComponentCount = 2;
    texCoord->Stride = 20;
    m_quad->setVertexCount(4);

    // A size of zero, as when no render target was current, would otherwise divide by zero in the
    // texture coordinates.
    const float w = static_cast<float>(std::max(size.Width, 1));
    const float h = static_cast<float>(std::max(size.Height, 1));
    auto u = [w](int x) { return (static_cast<float>(x) + 0.5f) / w; };
    auto v = [h](int y) { return (static_cast<float>(y) + 0.5f) / h; };
    core::rect<int> const& q = m_quadRect;
    core::rect<int> const& t = m_textureRect;
    // The corners run bottom right, top right, bottom left, top left, the zigzag a triangle strip
    // needs to cover the rectangle with two triangles.
    const float vertices[4][5] = {
        {float(q.LowerRightCorner.X), float(q.LowerRightCorner.Y), 0, u(t.LowerRightCorner.X), v(t.LowerRightCorner.Y)},
        {float(q.LowerRightCorner.X), float(q.UpperLeftCorner.Y), 0, u(t.LowerRightCorner.X), v(t.UpperLeftCorner.Y)},
        {float(q.UpperLeftCorner.X), float(q.LowerRightCorner.Y), 0, u(t.UpperLeftCorner.X), v(t.LowerRightCorner.Y)},
        {float(q.UpperLeftCorner.X), float(q.UpperLeftCorner.Y), 0, u(t.UpperLeftCorner.X), v(t.UpperLeftCorner.Y)},
    };
    auto* block = new unsigned char[sizeof vertices];
    std::memcpy(block, vertices, sizeof vertices);
    buffer->reset(sizeof vertices, block, true);
    m_quad->updateStates(false);
    // Each of the four vertices adds a quarter. At a width of 800, u averages 0.5 / 800 and 800.5
    // / 800, giving 0.500625, so the centre includes the half-texel offset.
    m_centre = {0.0f, 0.0f};
    for (auto const& vertex : vertices)
        m_centre += core::vector2d<float>(vertex[3], vertex[4]) * 0.25f;
}

// Creates every effect object, even when the file has no material for it; Init then receives null
// and RenderEffect draws with a null material.
void PostEffects::LoadEffects()
{
    collada::CColladaDatabase database(MaterialFile);
    for (int i = 0; i < Count; ++i) {
        const auto id = static_cast<EPostEffects>(i);
        std::unique_ptr<EffectParam> effect = MakeKind(id);
        boost::intrusive_ptr<video::CMaterialRenderer> renderer = database.constructEffect(m_driver, KindName(id));
        boost::intrusive_ptr<video::CMaterial> material = renderer ? video::CMaterial::allocate(renderer) : nullptr;
        effect->Init(material);
        if (material)
            material->setParameter(renderer->getParameterID("texture0", 0), 0u, m_colorTextures[0]);
        // Filling the slot destroys the object an earlier Init put there. References obtained from
        // Effect() or EffectAs() therefore do not survive a Reset, nor do parameter values written
        // through them.
        m_effects[static_cast<std::size_t>(i)] = std::move(effect);
    }
    EffectAs<EffectParamRadialBlur>(RadialBlur).center = m_centre;
    EffectAs<EffectParamRadialCircleBlur>(RadialCircleBlur).center = m_centre;
    // Does nothing unless both the texture and the material exist, so optional textures can be
    // passed without a test at the call.
    auto setTexture = [this](EPostEffects id, char const* name, boost::intrusive_ptr<video::ITexture> const& texture) {
        video::CMaterial* material = Effect(id).GetMaterial().get();
        if (texture && material)
            material->setParameter(material->getMaterialRenderer()->getParameterID(name, 0), 0u, texture);
    };
    setTexture(Distortion, "texture1", m_distortionTexture);
    // With the render buffer in use m_depthTexture is null, and the parameter is left alone.
    setTexture(DepthOfField, "depthTexture", m_depthTexture);
}

// Gives up the targets before the textures attached to them. Each texture is removed from the
// manager first and the member's own reference dropped after, as the manager needs it for the
// removal.
void PostEffects::Release()
{
    video::CTextureManager* textures = m_driver ? m_driver->getTextureManager() : nullptr;
    for (int i = 0; i < 2; ++i) {
        m_targets[static_cast<std::size_t>(i)].reset();
        boost::intrusive_ptr<video::ITexture>& texture = m_colorTextures[static_cast<std::size_t>(i)];
        if (texture && textures)
            textures->removeTexture(texture);
        texture.reset();
    }
    if (m_distortionTexture && textures)
        textures->removeTexture(m_distortionTexture);
    m_distortionTexture.reset();
    m_depthBuffer.reset();
    if (m_depthTexture && textures)
        textures->removeTexture(m_depthTexture);
    m_depthTexture.reset();
}

// Rebuilds everything that depends on the screen size or ratio. The active list, the default
// effect and the bool flags are not touched.
void PostEffects::Reset()
{
    Release();
    // The nuke effect keeps its sizes.
    if (!m_decimated.empty())
        m_decimated.front()->Reset();
    Init();
}

DecimatedEffect* PostEffects::ActiveDecimatedEffect() const
{
    for (DecimatedEffect* effect : m_decimated)
        if (effect && effect->IsEnabled())
            return effect;
    return nullptr;
}

// Inversion is cleared on every call, so SetInfraEffectInverted has to come after this one to have
// an effect.
void PostEffects::EnableInfraEffect(bool on)
{
    if (!m_infra)
        return;
    m_infra->SetInverted(false);
    m_infra->SetEnabled(on);
}

void PostEffects::SetInfraEffectInverted(bool on)
{
    if (m_infra)
        m_infra->SetInverted(on);
}

void PostEffects::ToggleInfraEffectInverted()
{
    if (m_infra)
        m_infra->SetInverted(!m_infra->IsInverted());
}

void PostEffects::SetNukeEffectFactor(float factor)
{
    if (!m_nuke)
        return;
    if (m_nuke->GetFactor() > 0.0f && factor == 0.0f)
        m_nuke->SetEnabled(false);
    else if (m_nuke->GetFactor() == 0.0f && factor > 0.0f)
        m_nuke->SetEnabled(true);
    m_nuke->SetFactor(factor);
}

// The ratio scales the off-screen textures; the quad and viewport keep the full screen size.
void PostEffects::SetRatioAndReset(float ratio)
{
    m_ratio = ratio;
    Reset();
}

// Clearing does not always mean no effect: profiles with a default post effect fall back to Null,
// which is a real entry and still takes a level in PreDraw.
void PostEffects::ClearDefault()
{
    m_defaultEffect = SceneSettings::Get().defaultPostEffect ? Null : None;
}

void PostEffects::ActivateEffect(EPostEffects id, int value)
{
    if (!Valid(id))
        return;
    // Removing the kind first keeps at most one entry of it in the list. A repeated call therefore
    // updates the value and moves the entry to the end, which decides ties in the sort. It also
    // stops the same kind from being the default as well.
    DesactivateEffect(id);
    m_active.push_back({value, id});
    Effect(id).Activate();
}

void PostEffects::DesactivateEffect(EPostEffects id)
{
    if (id == m_defaultEffect)
        ClearDefault();
    std::erase_if(m_active, [id](PostEffectInfo const& e) { return e.effect == id; });
}

void PostEffects::DesactivateAllEffects()
{
    ClearDefault();
    // Swapping with an empty vector frees the storage too, which clear() would keep.
    std::vector<PostEffectInfo>().swap(m_active);
}

// Looks at the active list only; an effect running as the default gives false here.
bool PostEffects::IsEffectActive(EPostEffects id) const
{
    return std::any_of(m_active.begin(), m_active.end(), [id](PostEffectInfo const& e) { return e.effect == id; });
}

void PostEffects::ActivateDefaultEffect(EPostEffects id)
{
    if (!Valid(id))
        return;
    m_defaultEffect = id;
    Effect(id).Activate();
}

void PostEffects::DesactivateDefaultEffect()
{
    ClearDefault();
}

// These flags stand apart from the active list: PreDraw and PostDraw do not consult them.
void PostEffects::SetEnableBoolEffect(EPostEffects id, bool on)
{
    if (Valid(id))
        m_enabled[static_cast<std::size_t>(id)] = on;
}

bool PostEffects::IsEffectActiveBool(EPostEffects id) const
{
    return Valid(id) && m_enabled[static_cast<std::size_t>(id)];
}

std::vector<PostEffects::PostEffectInfo> PostEffects::GetActiveEffects() const
{
    std::vector<PostEffectInfo> list = m_active;
    if (m_defaultEffect != None)
        list.push_back({0, m_defaultEffect});
    // Each pass drops at most one entry and stops once a single one is left. With MotionBlur and
    // Desaturate active, MotionBlur goes and Desaturate runs; with Desaturate and Bloom, only
    // Bloom remains.
    for (EPostEffects alone : kAloneEffects) {
        if (list.size() < 2)
            break;
        auto last = std::find_if(list.rbegin(), list.rend(), [alone](PostEffectInfo const& e) { return e.effect == alone; });
        // base() of a reverse iterator points one element past the one it refers to, so it is
        // advanced once before converting.
        if (last != list.rend())
            list.erase(std::next(last).base());
    }
    // Stability keeps equal values in order of activation, with the default effect, whose value is
    // 0, behind active entries of value 0.
    std::stable_sort(list.begin(), list.end(),
                     [](PostEffectInfo const& a, PostEffectInfo const& b) { return a.value > b.value; });
    return list;
}

// Works on the filtered list, so effects dropped for not running alone do not count. An empty list
// gives false here and in HasPartialSceneEffect.
bool PostEffects::HasNonPartialSceneEffect() const
{
    auto list = GetActiveEffects();
    return std::any_of(list.begin(), list.end(),
                       [this](PostEffectInfo const& e) { return !m_effects[e.effect]->PartialScene(); });
}

bool PostEffects::HasPartialSceneEffect() const
{
    auto list = GetActiveEffects();
    return std::any_of(list.begin(), list.end(),
                       [this](PostEffectInfo const& e) { return m_effects[e.effect]->PartialScene(); });
}

bool PostEffects::HasBeforeOverlayEffect() const
{
    auto list = GetActiveEffects();
    return std::any_of(list.begin(), list.end(),
                       [this](PostEffectInfo const& e) { return m_effects[e.effect]->BeforeOverlay(); });
}

void PostEffects::PreDraw(bool beforeOverlay)
{
    if (DecimatedEffect* decimated = ActiveDecimatedEffect()) {
        // A decimated effect takes one level in the main pass and none in the overlay pass;
        // PostDraw skips the same pass to keep the counter balanced.
        if (beforeOverlay)
            return;
        const auto level = static_cast<std::size_t>(m_counter % m_targetCount);
        decimated->BeginDraw(m_targets[level], m_colorTextures[level], m_depthTexture);
        ++m_counter;
        if (m_driver)
            m_driver->clearBuffers(kDepthMask);
        return;
    }
    if (!beforeOverlay) {
        const bool distortion = IsEffectActive(Distortion);
        // PreDrawDistortionField has to run before this call for the effect to show in the same
        // frame. The value -1 sorts Distortion behind entries of 0 or more, making it the
        // innermost level and the first applied. The flag is cleared afterwards, so a frame
        // without a field switches it off.
        if (m_distortionField && !distortion)
            ActivateEffect(Distortion, -1);
        else if (!m_distortionField && distortion)
            DesactivateEffect(Distortion);
        m_distortionField = false;
    }
    if (m_defaultEffect == None && m_active.empty())
        return;
    // Only the main pass restarts the depth; the overlay pass goes on from the levels already
    // open. PreDraw(false) therefore has to come before PreDraw(true) in a frame.
    if (!beforeOverlay)
        m_counter = 0;
    for (PostEffectInfo const& entry : GetActiveEffects()) {
        EffectParam& effect = Effect(entry.effect);
        if (effect.BeforeOverlay() == beforeOverlay)
            PushEffectRenderTarget(effect.NeedsBufferRefresh());
    }
    // The depth attachment is shared, so it may hold values from an earlier use. It is cleared
    // once after all pushes, and the colour is left as it is.
    if (m_counter > 0 && m_driver)
        m_driver->clearBuffers(kDepthMask);
}

void PostEffects::PostDraw(bool beforeOverlay)
{
    if (DecimatedEffect* decimated = ActiveDecimatedEffect()) {
        if (!beforeOverlay) {
            decimated->EndDraw();
            --m_counter;
        }
        return;
    }
    if (m_defaultEffect == None && m_active.empty())
        return;
    // The list is built afresh, so effects must not be switched or reordered between PreDraw and
    // PostDraw: the pops would no longer match the pushes.
    const std::vector<PostEffectInfo> list = GetActiveEffects();
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        EffectParam& effect = Effect(entry->effect);
        if (effect.BeforeOverlay() != beforeOverlay)
            continue;
        // Popping first makes m_counter name the level just left. Take Bloom at 5 and Blur at 0,
        // both refreshing in this pass with two targets: Blur reads texture 1 and draws into
        // target 0, then Bloom reads texture 0 and draws into the outer target.
        PopEffectRenderTarget(effect.NeedsBufferRefresh());
        RenderEffect(effect);
    }
}

// Follows each push and pop, as the viewport is set on whichever target has become current.
// Callers check m_driver first.
void PostEffects::SetCurrentViewport()
{
    if (video::IRenderTarget* current = m_driver->getCurrentRenderTarget())
        current->setViewport(m_viewport);
}

void PostEffects::PushEffectRenderTarget(bool refresh)
{
    if (refresh && m_driver) {
        // Without a target (a driver that cannot render to textures) the level draws in place.
        if (auto const& target = m_targets[static_cast<std::size_t>(m_counter % m_targetCount)]) {
            m_driver->pushRenderTarget(target);
            SetCurrentViewport();
        }
    }
    // The depth grows even when nothing was redirected, so every push needs one pop, with the same
    // refresh value.
    ++m_counter;
}

void PostEffects::PopEffectRenderTarget(bool refresh)
{
    --m_counter;
    // The counter is lowered before the lookup so that the index equals the one the push used. A
    // pop without a push makes it negative and leaves the driver's targets alone.
    if (refresh && m_driver && m_counter >= 0) {
        if (m_targets[static_cast<std::size_t>(m_counter % m_targetCount)]) {
            m_driver->popRenderTarget();
            SetCurrentViewport();
        }
    }
}

void PostEffects::RenderEffect(EffectParam& effect)
{
    if (!m_driver)
        return;
    m_driver->beginScene2D();
    m_driver->setOption(video::EVDO_BATCHING, false);
    // The quad's coordinates sit half a texel into each corner pixel, but the 2D projection moves
    // vertices only 0.375 of a pixel: without the missing eighth every pixel would read an eighth
    // of its neighbours and the whole view would soften while any effect runs.
    core::CMatrix4<float> shift;
    shift.setTranslation({kQuadPixelShift, kQuadPixelShift, 0.0f});
    m_driver->setTransform(video::ETS_WORLD, shift);
    effect.Apply();
    boost::intrusive_ptr<video::CMaterial> const& material = effect.GetMaterial();
    if (material) {
        const int level = std::max(m_counter, 0) % m_targetCount;
        // Set after Apply, so the texture of this level is the one that stands for the draw.
        material->setParameter(material->getMaterialRenderer()->getParameterID("texture0", 0), 0u,
                               m_colorTextures[static_cast<std::size_t>(level)]);
    }
    m_driver->setMaterial(material, material ? material->getState().Technique : 255);
    if (m_quad)
        m_driver->draw(m_quad, video::CPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_16BIT, video::EPT_TRIANGLE_STRIP));
    m_driver->endScene2D();
}

// Runs DOFBlur as a level of its own, without an entry in the active list. PostDrawDepthOfField
// makes the same infra test, so infra must not be switched between the two calls.
void PostEffects::PreDrawDepthOfField(float focus)
{
    if (m_infra && m_infra->IsEnabled())
        return;
    auto& dof = EffectAs<EffectParamDOFBlur>(DOFBlur);
    // The offsets grow with focus: a focus of 2 gives 0.004 across and 0.005 down.
    dof.blurOffsetX = focus * 0.002f;
    dof.blurOffsetY = focus * 0.0025f;
    PushEffectRenderTarget(true);
    if (!m_driver)
        return;
    m_driver->setClearColor(video::SColor(0, 0, 0, 0));
    // A counter of 1 means this is the outermost level, which starts with fresh depth. Deeper
    // levels clear colour alone, because the depth they share still belongs to the level around
    // them.
    m_driver->clearBuffers(m_counter == 1 ? (kColorMask | kDepthMask) : kColorMask);
}

void PostEffects::PostDrawDepthOfField()
{
    if (m_infra && m_infra->IsEnabled())
        return;
    PopEffectRenderTarget(true);
    RenderEffect(Effect(DOFBlur));
}

void PostEffects::PreDrawDistortionField()
{
    // Set before the target test, so PreDraw activates Distortion even when there is no target to
    // draw the field into.
    m_distortionField = true;
    if (!m_driver || !m_distortionTarget)
        return;
    m_driver->pushRenderTarget(m_distortionTarget);
    SetCurrentViewport();
    m_driver->setClearColor(video::SColor(255, 127, 127, 255));
    m_driver->clearBuffers(kColorMask);
}

void PostEffects::PostDrawDistortionField()
{
    // The same test as in PreDrawDistortionField, so a pop happens only where a push did.
    if (!m_driver || !m_distortionTarget)
        return;
    m_driver->popRenderTarget();
    SetCurrentViewport();
}
