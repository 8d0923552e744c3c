// Building renderers, materials, textures and atlas rules from a database handle.
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/manager/CAtlasRules.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/ITexture.h"

#include <memory>
#include <string>

namespace lumora::collada {

using namespace video;

// A null effect is passed on with an empty id, so the factory decides what to build for it. Null
// is returned here only when there is no factory.
boost::intrusive_ptr<CMaterialRenderer> CColladaDatabase::constructEffect(IVideoDriver* driver, const SEffect* effect,
                                                                          CRootSceneNode* root) const
{
    if (Factory == nullptr)
        return nullptr;
    const char* id = effect ? text(effect->Id) : nullptr;
    return Factory->createMaterialRenderer(*this, driver, effect, id ? id : "", getFileName(), root);
}

boost::intrusive_ptr<CMaterialRenderer> CColladaDatabase::constructEffect(IVideoDriver* driver, int index,
                                                                          CRootSceneNode* root) const
{
    return constructEffect(driver, getEffect(index), root);
}

boost::intrusive_ptr<CMaterialRenderer> CColladaDatabase::constructEffect(IVideoDriver* driver, const char* id,
                                                                          CRootSceneNode* root) const
{
    const SEffect* effect = getEffect(id);
    // A missing effect is logged but doesn't stop the call: the factory still gets the null effect
    // and can supply a substitute.
    if (effect == nullptr)
        os::Printer::logf(ELL_ERROR, "Effect \"%s\" not found in databease \"%s\", using pink wireframe.",
                          id ? id : "", getFileName());
    return constructEffect(driver, effect, root);
}

// Builds the material with the database's own folder temporarily added to the file system, then
// takes the folder out again. A null material or a missing factory gives null before the file
// system is touched.
boost::intrusive_ptr<CMaterial> CColladaDatabase::constructMaterial(IVideoDriver* driver, const SMaterial* material,
                                                                    CRootSceneNode* root) const
{
    if (material == nullptr || Factory == nullptr)
        return nullptr;
    io::IFileSystem* fs = CResFileManager::Inst ? CResFileManager::Inst->getFileSystem() : nullptr;
    std::string dir = fs ? fs->getFileDir(getFileName()) : std::string();
    // The separator is added once, so "models/hero" becomes "models/hero/" and "models/" stays as
    // it is. The same string is used below to remove the folder.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    // Texture files named relative to the database are found while the material is built.
    const bool added = !dir.empty() && fs->addFolderFileArchive(dir.c_str(), true, true);
    boost::intrusive_ptr<CMaterial> result = Factory->createMaterial(*this, driver, material, root);
    // Only a folder that this call added is removed; if adding it failed, the archive list is left
    // alone.
    if (added)
        fs->removeFileArchive(dir.c_str());
    return result;
}

boost::intrusive_ptr<CMaterial> CColladaDatabase::constructMaterial(IVideoDriver* driver, int index,
                                                                    CRootSceneNode* root) const
{
    return constructMaterial(driver, getMaterial(index), root);
}

boost::intrusive_ptr<CMaterial> CColladaDatabase::constructMaterial(IVideoDriver* driver, const char* id,
                                                                    CRootSceneNode* root) const
{
    // An unknown id gives a null record, which ends in a null material without a log entry, unlike
    // the effect look-up by id.
    return constructMaterial(driver, getMaterial(id), root);
}

boost::intrusive_ptr<ITexture> CColladaDatabase::constructImage(IVideoDriver* driver, const SImage* image) const
{
    if (image == nullptr || Factory == nullptr)
        return nullptr;
    return Factory->createImage(*this, driver, image);
}

boost::intrusive_ptr<ITexture> CColladaDatabase::constructImage(IVideoDriver* driver, int index) const
{
    return constructImage(driver, getImage(index));
}

boost::intrusive_ptr<ITexture> CColladaDatabase::constructImage(IVideoDriver* driver, const char* id) const
{
    return constructImage(driver, getImage(id));
}

// If out is given, it must have room for as many entries as the image library holds. Slot i
// belongs to getImage(i), and an image that can't be built leaves null in its slot, so the
// positions stay aligned.
void CColladaDatabase::constructAllImages(IVideoDriver* driver, boost::intrusive_ptr<ITexture>* out) const
{
    const SCollada* root = getRoot();
    if (root == nullptr)
        return;
    const int count = static_cast<int>(get(root->Images).size());
    for (int i = 0; i < count; ++i) {
        boost::intrusive_ptr<ITexture> texture = constructImage(driver, i);
        if (out != nullptr)
            out[i] = texture;
    }
}

// Turns the atlas section of the root record into a new rules object, which the caller takes over.
// Without a root the object is returned empty rather than as null.
scene::CAtlasRules* CColladaDatabase::constructAtlasRules() const
{
    auto* rules = new scene::CAtlasRules();
    const SCollada* root = getRoot();
    if (root == nullptr)
        return rules;
    for (const res::String& name : get(root->Atlas.Excluded, root->Atlas.ExcludedCount)) {
        const char* t = text(name);
        if (t != nullptr)
            rules->addExclude(t);
    }
    // Laid over the file's bytes, so the order and width of the fields are fixed: seven fields of
    // 4 bytes make the 28 checked below.
    struct SRuleRecord {
        res::String Effect;
        res::String Technique;
        res::String Target;
        std::int32_t CopyCount;
        res::Ref<std::uint8_t> Copies;
        std::int32_t IndexCount;
        res::Ref<std::uint8_t> Indices;
    };
    static_assert(sizeof(SRuleRecord) == 28);
    for (const SRuleRecord& record :
         get(root->Atlas.Rules.as<SRuleRecord>(), root->Atlas.RuleCount)) {
        const char* effect = text(record.Effect);
        const char* technique = text(record.Technique);
        const char* target = text(record.Target);
        scene::CAtlasRules::SEffectRule rule;
        rule.SourceTechnique = technique ? technique : "";
        rule.TargetTechnique = target ? target : "";
        // The count is in pairs of bytes. It is doubled in 64 bits because a count of 2000000000
        // would overflow an int. The bytes 0, 1, 0, 2 give CoordinateRemap[0] the values 1 and 2,
        // in that order.
        auto copies = get(record.Copies, std::int64_t{2} * record.CopyCount);
        for (std::size_t i = 0; i + 1 < copies.size(); i += 2)
            rule.CoordinateRemap[copies[i]].push_back(copies[i + 1]);
        auto indices = get(record.Indices, std::int64_t{2} * record.IndexCount);
        // One slot for each pair, preset to 0. The pairs (1, 5) and (0, 3) give the table 3, 5. A
        // pair whose index is outside the table, such as (4, 7) among two pairs, is dropped.
        rule.TextureTable.assign(indices.size() / 2, 0);
        for (std::size_t i = 0; i + 1 < indices.size(); i += 2)
            if (indices[i] < rule.TextureTable.size())
                rule.TextureTable[indices[i]] = indices[i + 1];
        rules->addEffectRule(effect ? effect : "", rule.SourceTechnique, rule);
    }
    return rules;
}

// Loads a database just for this call and reads the rules from it. Unlike the member without
// arguments, this gives null when there is no file or it doesn't load.
scene::CAtlasRules* CColladaDatabase::constructAtlasRules(const boost::intrusive_ptr<io::IReadFile>& file,
                                                          bool inPlace, CColladaFactory* factory)
{
    if (!file)
        return nullptr;
    CColladaDatabase db(file, inPlace, factory);
    if (!db.isLoaded())
        return nullptr;
    return db.constructAtlasRules();
}

// Does the same by name, with the manager finding the file.
scene::CAtlasRules* CColladaDatabase::constructAtlasRules(const char* name, CColladaFactory* factory)
{
    CColladaDatabase db(name, factory);
    if (!db.isLoaded())
        return nullptr;
    return db.constructAtlasRules();
}

const SMaterial* CColladaDatabase::getMaterial(const char* file, const char* id) const
{
    CColladaDatabase other(this, file, Factory);
    return other.isLoaded() ? other.getMaterial(id) : nullptr;
}

} // namespace lumora::collada
