/*
 * Holds the colours, cone, attenuation and transform of a reference-counted light. The transform
 * sits behind a source that either borrows a matrix or owns a private one, and its Attached flag
 * decides who frees it. New lights pass through adopt(), which hands that source to the caller or
 * detaches it at once. Lookup tables are kept apart from the plain values: stale bits in the flags
 * mark them, and the refresh methods release the old table before clearing the bit.
 */
#include "lumora/video/driver/CLight.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/IAttributes.h"
#include "lumora/os/Printer.h"
#include "lumora/video/texture/CAttenautionLookupTableGenerator.h"
#include "lumora/video/texture/CLookupTableManager.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <cmath>
#include <limits>
#include <string>

namespace lumora::video {

STransformationSource::~STransformationSource()
{
    // A borrowed matrix belongs to whoever attached it, so just a private copy is freed.
    if (!Attached)
        delete Matrix;
}

// The matrix is borrowed, not copied, so it must outlive the attachment. A privately owned matrix
// is freed first.
void STransformationSource::attach(const core::matrix4* matrix)
{
    if (!Attached)
        delete Matrix;
    Matrix = matrix;
    Attached = true;
}

// Swaps the borrowed pointer for an owned copy of its current value, so the light keeps its last
// placement. A null matrix becomes identity.
void STransformationSource::detach()
{
    if (!Attached)
        return;
    // Pooled: lights detach while other threads allocate matrices, and the pool is locked.
    Matrix = new core::matrix4(Matrix != nullptr ? *Matrix : core::IdentityMatrix);
    Attached = false;
}

float CLight::getDefaultRadius()
{
    // The result is about 5.3e18, the largest radius r for which 12 * r * r still fits in a float.
    return std::sqrt(std::numeric_limits<float>::max() / 12.0f);
}

CLight::CLight() : ReferenceCounter(0), Radius(getDefaultRadius()) {}

CLight::~CLight()
{
    AttenuationLookupTable.reset();
    SpotLookupTable.reset();
}

bool CLight::drop() const
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order lets the deleting thread see what other holders wrote before they
    // dropped theirs.
    if (ReferenceCounter.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    delete this;
    return true;
}

boost::intrusive_ptr<CLight> CLight::adopt(CLight* light, STransformationSource** source)
{
    // The counter starts at zero, so this pointer takes the first reference. The source address
    // handed out is valid only while the light lives.
    boost::intrusive_ptr<CLight> held(light);
    if (source != nullptr)
        *source = &held->Source;
    else
        held->Source.detach();
    return held;
}

boost::intrusive_ptr<CLight> CLight::allocate(STransformationSource** source)
{
    return adopt(new CLight(), source);
}

boost::intrusive_ptr<CLight> CLight::clone(STransformationSource** source) const
{
    // The transform is not carried over; the copy gets a source of its own in adopt().
    CLight* copy = new CLight();
    copy->AmbientColor = AmbientColor;
    copy->DiffuseColor = DiffuseColor;
    copy->SpecularColor = SpecularColor;
    copy->Attenuation = Attenuation;
    copy->Radius = Radius;
    copy->InnerConeAngle = InnerConeAngle;
    copy->OuterConeAngle = OuterConeAngle;
    copy->Falloff = getFalloff();
    copy->Type = Type;
    // The copy has no tables yet, so both are to be built.
    copy->Flags = static_cast<std::uint8_t>((Flags & (EF_CAST_SHADOWS | EF_USER)) | EF_ATTENUATION_TABLE_STALE |
                                            EF_SPOT_TABLE_STALE);
    return adopt(copy, source);
}

bool CLight::setAbsoluteTransformation(const core::matrix4& m)
{
    if (Source.Attached) {
        os::Printer::log("Can not set absolute transform on light attached to a transformation source", ELL_ERROR);
        return false;
    }
    // A detached source always owns its matrix.
    *const_cast<core::matrix4*>(Source.Matrix) = m;
    return true;
}

core::vector3df CLight::getPosition() const
{
    const core::matrix4* m = Source.Matrix;
    return m != nullptr ? core::vector3df((*m)[12], (*m)[13], (*m)[14]) : core::vector3df();
}

core::vector3df CLight::getDirection() const
{
    // The third row is returned as stored, so a scaled matrix gives a direction that is not of
    // unit length.
    const core::matrix4* m = Source.Matrix;
    return m != nullptr ? core::vector3df((*m)[8], (*m)[9], (*m)[10]) : core::vector3df();
}

void CLight::setSpotLookupTable(const boost::intrusive_ptr<ITexture>& table)
{
    SpotLookupTable = table;
}

void CLight::releaseLookupTable(boost::intrusive_ptr<ITexture>& slot, IVideoDriver* driver)
{
    // A count of one means the slot is the sole holder. A table that others share stays in the
    // slot and in the collection.
    if (!slot || slot->getReferenceCount() != 1)
        return;
    // Copied before reset(), which drops the last reference and with it the texture that supplies
    // the name.
    const std::string name = slot->getName();
    slot.reset();
    CLookupTableManager* manager = driver != nullptr ? driver->getLookupTableManager() : nullptr;
    if (manager != nullptr)
        manager->Collection.remove(manager->Collection.getId(name.c_str()), false);
}

void CLight::refreshAttenuationLookupTable(IVideoDriver* driver)
{
    releaseLookupTable(AttenuationLookupTable, driver);
    CLookupTableManager* manager = driver != nullptr ? driver->getLookupTableManager() : nullptr;
    boost::intrusive_ptr<ITexture> table;
    if (manager != nullptr) {
        boost::intrusive_ptr<ILookupTableGenerator> generator(
            new CAttenautionLookupTableGenerator(Attenuation.X, Attenuation.Y, Attenuation.Z, 0));
        table = manager->getLookupTable(generator);
    }
    // Without a driver or manager this stores null, and the stale bit is cleared all the same.
    AttenuationLookupTable = std::move(table);
    Flags &= static_cast<std::uint8_t>(~EF_ATTENUATION_TABLE_STALE);
}

void CLight::refreshSpotLookupTable(IVideoDriver* driver)
{
    releaseLookupTable(SpotLookupTable, driver);
    Flags &= static_cast<std::uint8_t>(~EF_SPOT_TABLE_STALE);
}

void CLight::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    if (out == nullptr)
        return;
    out->addEnum("Type", static_cast<int>(Type), core::getStrings<E_LIGHT_TYPE>(), false);
    out->addColorf("AmbientColor", AmbientColor, false);
    out->addColorf("DiffuseColor", DiffuseColor, false);
    out->addColorf("SpecularColor", SpecularColor, false);
    out->addVector3d("Attenuation", Attenuation, false);
    out->addFloat("Radius", Radius, false);
    out->addFloat("InnerConeAngle", InnerConeAngle, false);
    out->addFloat("OuterConeAngle", OuterConeAngle, false);
    out->addFloat("Falloff", getFalloff(), false);
    out->addBool("CastShadows", getCastShadows(), false);
}

void CLight::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in == nullptr)
        return;
    // Attribute sets come from files: an absent attribute or an unknown type name leaves the
    // field as it is instead of reading a zero or an index of -1 into it.
    if (in->existsAttribute("Type")) {
        const int type = in->getEnum("Type", core::getStrings<E_LIGHT_TYPE>());
        if (type >= 0 && type < ELT_COUNT)
            Type = static_cast<std::uint16_t>(type);
    }
    if (in->existsAttribute("AmbientColor"))
        AmbientColor = in->getColorf("AmbientColor");
    if (in->existsAttribute("DiffuseColor"))
        DiffuseColor = in->getColorf("DiffuseColor");
    if (in->existsAttribute("SpecularColor"))
        SpecularColor = in->getColorf("SpecularColor");
    if (in->existsAttribute("Attenuation"))
        Attenuation = in->getVector3d("Attenuation");
    if (in->existsAttribute("Radius"))
        Radius = in->getFloat("Radius");
    if (in->existsAttribute("InnerConeAngle"))
        InnerConeAngle = in->getFloat("InnerConeAngle");
    if (in->existsAttribute("OuterConeAngle"))
        OuterConeAngle = in->getFloat("OuterConeAngle");
    if (in->existsAttribute("Falloff"))
        Falloff = in->getFloat("Falloff");
    if (in->existsAttribute("CastShadows"))
        setCastShadows(in->getBool("CastShadows"));
}

} // namespace lumora::video
