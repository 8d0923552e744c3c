/*
 * Gives handles onto loaded database files that are shared through CResFileManager, and looks up
 * records in them by index, id, animation channel or time. Look-ups start from the root record,
 * walk the lists inside the file and return pointers into that data, so a result is usable only
 * while the file stays loaded. With no file or no match they give null, zero or an empty span.
 * Several handles may share one file; the last one to let go through letGo also has it dropped
 * from the cache. Data stored on demand is fetched separately through acquire.
 */
#include "lumora/collada/file/CColladaDatabase.h"

#include "lumora/collada/construction/CColladaFactory.h"

#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/file/CResFileReader.h"
#include "lumora/os/Printer.h"
#include "vnf/text/String.h"

#include <cstring>
#include <utility>

namespace lumora::collada {

namespace {
CColladaFactory TheDefaultFactory;
}
// Read each time a handle is made without a factory, so changing this pointer affects later
// handles but not existing ones.
CColladaFactory* CColladaDatabase::DefaultFactory = &TheDefaultFactory;

namespace {

// The result is null when DefaultFactory itself has been set to null, which is why the construct
// methods still test Factory.
CColladaFactory* orDefault(CColladaFactory* factory)
{
    return factory ? factory : CColladaDatabase::DefaultFactory;
}

template <class T>
const T* at(std::span<const T> list, int index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. For a list of 3, indices 0 to 2 give a record, while -1 and 3 give null.
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

// The first record whose id (its first word; a controller's second) equals id byte for byte.
template <class T>
const T* findById(const CColladaDatabase& db, std::span<const T> list, const char* id,
                  res::String T::*field)
{
    // strcmp must not see null, so a null id finds nothing and records without id text are passed
    // over. With duplicate ids the first record in file order wins.
    if (!id)
        return nullptr;
    for (const T& record : list) {
        const char* text = db.text(record.*field);
        if (text && std::strcmp(text, id) == 0)
            return &record;
    }
    return nullptr;
}

// Kinds 1-4, {5, 9} and 115-119 stand in for each other.
bool compatibleKind(SChannel::Type wanted, SChannel::Type actual, unsigned char wantedSub,
                    unsigned char actualSub)
{
    // Inside a group the sub-index is ignored: wanted 2 accepts 4, and wanted 5 accepts 9 whatever
    // their subs. Outside the groups both must match, so wanted 24 accepts only 24 with the same
    // sub.
    if (wanted >= 1 && wanted <= 4)
        return actual >= 1 && actual <= 4;
    if (wanted == 5 || wanted == 9)
        return actual == 5 || actual == 9;
    if (wanted >= 115 && wanted <= 119)
        return actual >= 115 && actual <= 119;
    return actual == wanted && actualSub == wantedSub;
}

// Stands in where a reader is required but the data is already in memory; both reads deliver
// nothing.
class NoReader : public res::onDemandReader {
public:
    int read(int, int, void*) override { return 0; }
    int read(int, int, void*, Callback, void*) override { return 0; }
};

} // namespace

CColladaDatabase::CColladaDatabase(const char* name, CColladaFactory* factory)
    : Factory(orDefault(factory))
{
    // Without a manager File stays null, and the handle acts as an empty database instead of
    // failing.
    if (CResFileManager::Inst)
        File = CResFileManager::Inst->load(name, this, false, nullptr);
}

CColladaDatabase::CColladaDatabase(const boost::intrusive_ptr<io::IReadFile>& file, bool inPlace,
                                   CColladaFactory* factory)
    : Factory(orDefault(factory))
{
    if (CResFileManager::Inst)
        File = CResFileManager::Inst->load(file, this, false, nullptr, inPlace);
}

CColladaDatabase::CColladaDatabase(const boost::intrusive_ptr<io::IReadFile>& file,
                                   CColladaFactory* factory)
    : CColladaDatabase(file, false, factory)
{
}

CColladaDatabase::CColladaDatabase(const CColladaDatabase* other, const char* name,
                                   CColladaFactory* factory)
    : Factory(orDefault(factory))
{
    // The file of the other handle is passed along with the name, so the manager can resolve the
    // name in relation to it; a null other is allowed.
    if (CResFileManager::Inst)
        File = CResFileManager::Inst->get(other ? other->File : nullptr, this, name, true);
}

CColladaDatabase::CColladaDatabase(const boost::intrusive_ptr<CResFile>& file,
                                   CColladaFactory* factory)
    : File(file), Factory(orDefault(factory))
{
}

// Shares the file by adding a reference and takes over the factory. Objects is not carried over,
// because release deletes it and two owners would delete it twice.
CColladaDatabase::CColladaDatabase(const CColladaDatabase& other)
    : File(other.File), Factory(other.Factory)
{
}

CColladaDatabase& CColladaDatabase::operator=(const CColladaDatabase& other)
{
    if (this == &other)
        return *this;
    // The extra reference holds the incoming file while the old one is let go. If both handles
    // already share a file, its count is at least 3 here (this handle, the other and next), so
    // letGo can't unload it.
    boost::intrusive_ptr<CResFile> next = other.File;
    letGo();
    File = next;
    Factory = other.Factory;
    return *this;
}

void CColladaDatabase::release()
{
    // Objects goes first, while the file is still held. The exchange clears the member before the
    // delete runs, so a second call finds null and does nothing.
    delete std::exchange(Objects, nullptr);
    letGo();
}

// Drops this handle's reference and, if only the cache would be left holding the file, has the
// cache unload it. With a count of 3 or more another holder remains, so just the reference goes.
void CColladaDatabase::letGo()
{
    if (!File)
        return;
    // This handle and the cache: the file goes with the handle.
    if (File->getReferenceCount() == 2 && CResFileManager::Inst) {
        // The name is copied because its text may go with the file. The reference is dropped
        // before unload, so the count has fallen from 2 to 1 and the cache is the sole holder when
        // it is asked to let go.
        const std::string name = File->getName();
        File.reset();
        CResFileManager::Inst->unload(name.c_str(), false);
        return;
    }
    File.reset();
}

// Skips the first character without checking which it is: "#arm" gives "arm". A missing or empty
// url gives null, and a lone "#" gives an empty id.
const char* CColladaDatabase::urlId(res::String url) const
{
    const char* t = text(url);
    return t && t[0] ? t + 1 : nullptr;
}

const char* CColladaDatabase::getVersion() const
{
    const SCollada* root = getRoot();
    return root ? text(root->Version) : nullptr;
}

std::span<const SInstanceEntry> CColladaDatabase::getScene() const
{
    const SCollada* root = getRoot();
    return root ? get(root->Scene) : std::span<const SInstanceEntry>();
}

std::span<const SAnimationClip> CColladaDatabase::getAnimationClipLibrary() const
{
    const SCollada* root = getRoot();
    return root ? get(root->Clips) : std::span<const SAnimationClip>();
}

// Makes two getters for each library: one by index, null when out of range, and one by id, null
// when nothing matches. Both search the list that Field names in the root record.
#define LUMORA_LIBRARY_GETTERS(Type, Name, Field, IdField)                                   \
    const Type* CColladaDatabase::get##Name(int index) const                                 \
    {                                                                                        \
        const SCollada* root = getRoot();                                                    \
        return root ? at(get(root->Field), index) : nullptr;                                 \
    }                                                                                        \
    const Type* CColladaDatabase::get##Name(const char* id) const                            \
    {                                                                                        \
        const SCollada* root = getRoot();                                                    \
        return root ? findById(*this, get(root->Field), id, &Type::IdField) : nullptr;       \
    }

// Clips are matched by their Name field, the other libraries by Id.
LUMORA_LIBRARY_GETTERS(SAnimation, Animation, Animations, Id)
LUMORA_LIBRARY_GETTERS(SAnimationClip, AnimationClip, Clips, Name)
LUMORA_LIBRARY_GETTERS(SCamera, Camera, Cameras, Id)
LUMORA_LIBRARY_GETTERS(SLight, Light, Lights, Id)
LUMORA_LIBRARY_GETTERS(SImage, Image, Images, Id)
LUMORA_LIBRARY_GETTERS(SEffect, Effect, Effects, Id)
LUMORA_LIBRARY_GETTERS(SMaterial, Material, Materials, Id)
LUMORA_LIBRARY_GETTERS(SGeometry, Geometry, Geometries, Id)
LUMORA_LIBRARY_GETTERS(SController, Controller, Controllers, Id)
LUMORA_LIBRARY_GETTERS(SForce, Force, Forces, Id)
LUMORA_LIBRARY_GETTERS(SParametricAnimationSet, ParametricAnimationSet, ParametricAnimationSets, Id)
LUMORA_LIBRARY_GETTERS(SEmitter, Emitter, Emitters, Id)
LUMORA_LIBRARY_GETTERS(SNimbusEmitter, NimbusEmitter, NimbusEmitters, Id)
LUMORA_LIBRARY_GETTERS(SCoronas, Coronas, Coronas, Id)
LUMORA_LIBRARY_GETTERS(SVisualScene, VisualScene, VisualScenes, Id)

#undef LUMORA_LIBRARY_GETTERS

int CColladaDatabase::indexOf(const SMaterial* material) const
{
    // Works by address, not by content: a pointer two records past the start of the list gives 2.
    // A record that lies outside this database's own list, such as a copy, gives -1.
    const SCollada* root = getRoot();
    auto list = root ? get(root->Materials) : std::span<const SMaterial>();
    if (list.empty() || material < list.data() || material >= list.data() + list.size())
        return -1;
    return static_cast<int>(material - list.data());
}

int CColladaDatabase::indexOf(const SAnimation* animation) const
{
    const SCollada* root = getRoot();
    auto list = root ? get(root->Animations) : std::span<const SAnimation>();
    if (list.empty() || animation < list.data() || animation >= list.data() + list.size())
        return -1;
    return static_cast<int>(animation - list.data());
}

// On entry mask selects the libraries to search; on a hit it is cut down to the one bit of the
// library that matched, which tells the caller what type the returned pointer has. On a miss it is
// left as it was.
const void* CColladaDatabase::find(const char* id, unsigned& mask) const
{
    struct Library {
        unsigned Bit;
        const void* (*Find)(const CColladaDatabase&, const char*);
    };
    // The order matters when an id occurs in several libraries: with both the image and effect
    // bits set, an image of that id hides the effect.
    static const Library libraries[] = {
        {EL_ANIMATION, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getAnimation(i); }},
        {EL_ANIMATION_CLIP, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getAnimationClip(i); }},
        {EL_IMAGE, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getImage(i); }},
        {EL_EFFECT, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getEffect(i); }},
        {EL_MATERIAL, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getMaterial(i); }},
        {EL_GEOMETRY, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getGeometry(i); }},
        {EL_CONTROLLER, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getController(i); }},
        {EL_VISUAL_SCENE, [](const CColladaDatabase& d, const char* i) -> const void* { return d.getVisualScene(i); }},
    };
    for (const Library& library : libraries) {
        if (!(mask & library.Bit))
            continue;
        if (const void* hit = library.Find(*this, id)) {
            mask = library.Bit;
            return hit;
        }
    }
    return nullptr;
}

const SNode* CColladaDatabase::getNode(const char* id, const SNode& start) const
{
    // Explicit stack: node depth comes from the file; a node list that loops stops at the most
    // nodes the image can hold.
    std::vector<const SNode*> stack{&start};
    // Without a file the budget is 0 and not even the start node is tested.
    std::size_t budget = File ? File->getImage().recordCapacity(sizeof(SNode)) : 0;
    while (!stack.empty() && budget-- > 0) {
        const SNode* node = stack.back();
        stack.pop_back();
        const char* nodeId = text(node->Id);
        if (nodeId && id && std::strcmp(nodeId, id) == 0)
            return node;
        auto children = get(node->Children, node->ChildCount);
        // Children are pushed last to first so that the first is popped next. For children A and B
        // this visits A and everything below it before B, so with duplicate ids the first in file
        // order wins.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&*it);
    }
    return nullptr;
}

const SNode* CColladaDatabase::getNode(const char* id) const
{
    // The literal 0 is an int, so this is the scene at index 0 and not a look-up by a null id.
    // Nodes of further scenes are not searched.
    const SVisualScene* scene = getVisualScene(0);
    if (!scene)
        return nullptr;
    for (const SNode& node : get(scene->Nodes, scene->NodeCount))
        if (const SNode* hit = getNode(id, node))
            return hit;
    return nullptr;
}

// Walks the tree in the same order as getNode but tests what the nodes instantiate: a match is a
// node instance whose url, without its first character, equals name. The result is that instance
// record, not the node holding it.
const SInstanceNode* CColladaDatabase::getDummy(const char* name, const SNode& start) const
{
    std::vector<const SNode*> stack{&start};
    std::size_t budget = File ? File->getImage().recordCapacity(sizeof(SNode)) : 0;
    while (!stack.empty() && budget-- > 0) {
        const SNode* node = stack.back();
        stack.pop_back();
        // A node's own instances are tested before those of its children, so the match nearest the
        // top of a branch is found first.
        for (const SInstanceEntry& entry : get(node->Instances, node->InstanceCount)) {
            if (entry.Kind != EIK_NODE)
                continue;
            const auto* instance = get(entry.Instance.as<SInstanceNode>());
            const char* id = instance ? urlId(instance->Url) : nullptr;
            if (id && name && std::strcmp(id, name) == 0)
                return instance;
        }
        auto children = get(node->Children, node->ChildCount);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&*it);
    }
    return nullptr;
}

const SInstanceNode* CColladaDatabase::getDummy(const char* name) const
{
    const SVisualScene* scene = getVisualScene(0);
    if (!scene)
        return nullptr;
    for (const SNode& node : get(scene->Nodes, scene->NodeCount))
        if (const SInstanceNode* hit = getDummy(name, node))
            return hit;
    return nullptr;
}

// Finds the first animation in file order that drives the target with an interchangeable kind. The
// target must match exactly, including case; animations without a readable channel or target are
// skipped.
const SAnimation* CColladaDatabase::getAnimation(const char* target, SChannel::Type kind,
                                                 unsigned char sub) const
{
    const SCollada* root = getRoot();
    if (!root || !target)
        return nullptr;
    for (const SAnimation& animation : get(root->Animations)) {
        const SChannel* channel = get(animation.Channel);
        const char* channelTarget = channel ? text(channel->Target) : nullptr;
        if (channelTarget && std::strcmp(channelTarget, target) == 0 &&
            compatibleKind(kind, channel->Kind, sub, channel->subIndex()))
            return &animation;
    }
    return nullptr;
}

// Stricter on kind than the overload taking a sub-index: kinds must be equal, with no groups. The
// parameter name ignores case, while the target doesn't.
const SAnimation* CColladaDatabase::getAnimation(const char* target, SChannel::Type kind,
                                                 const char* parameter) const
{
    const SCollada* root = getRoot();
    if (!root || !target || !parameter)
        return nullptr;
    for (const SAnimation& animation : get(root->Animations)) {
        const SChannel* channel = get(animation.Channel);
        if (!channel || channel->Kind != kind)
            continue;
        const char* name = text(channel->parameter());
        const char* channelTarget = text(channel->Target);
        if (name && channelTarget && vnf::Stricmp(name, parameter) == 0 &&
            std::strcmp(channelTarget, target) == 0)
            return &animation;
    }
    return nullptr;
}

const SAnimation* CColladaDatabase::getBlendableAnimation(const SChannel* channel) const
{
    if (!channel)
        return nullptr;
    return getAnimation(text(channel->Target), channel->Kind, channel->subIndex());
}

const SAnimation* CColladaDatabase::getBlendableAnimation(const SAnimation* animation) const
{
    return animation ? getBlendableAnimation(get(animation->Channel)) : nullptr;
}

const SAnimationSegment* CColladaDatabase::getAnimationSegment(int time) const
{
    const SCollada* root = getRoot();
    const res::vector<SAnimationSegment>* list = root ? get(root->Segments) : nullptr;
    auto segments = list ? get(*list) : std::span<const SAnimationSegment>();
    if (segments.empty())
        return nullptr;
    // The end time is exclusive. With segments 0 to 10 and 10 to 20, time 10 picks the second.
    for (const SAnimationSegment& segment : segments)
        if (segment.FirstTime <= time && time < segment.EndTime)
            return &segment;
    // A time that no segment covers gets the last one, even if it lies before the first: with the
    // segments above, both 25 and -5 give the second.
    return &segments.back();
}

// Returns 1 and stores the address of the value in out, or returns 0 and leaves out untouched. The
// address points into the file's data, not to a copy. What extra must point to depends on the
// kind: one byte for 18, four bytes for 114, and the rest ignore it.
int CColladaDatabase::getDefaultValue(const char* target, SChannel::Type kind, const void** out,
                                      const void* extra) const
{
    if (!out || !target)
        return 0;
    auto found = [out](const void* address) {
        if (!address)
            return 0;
        *out = address;
        return 1;
    };
    // Kinds 1 to 4 give Position, 5 to 9 Rotation and 10 to 13 Scale. The address is the start of
    // the whole array even where kinds differ, so 2 gives the same address as 1.
    if (kind >= 1 && kind <= 13) {
        const SNode* node = getNode(target);
        if (!node)
            return 0;
        return found(kind <= 4 ? static_cast<const void*>(node->Position)
                               : kind <= 9 ? static_cast<const void*>(node->Rotation)
                                           : static_cast<const void*>(node->Scale));
    }
    if (kind == 24) {
        const SNode* node = getNode(target);
        return node ? found(&node->Visible) : 0;
    }
    if (kind >= 14 && kind <= 17) {
        const SCamera* camera = getCamera(target);
        if (!camera)
            return 0;
        // Kinds 14 and 15 share the field of view; 16 is Near and 17 is Far.
        return found(kind <= 15 ? &camera->FieldOfView : kind == 16 ? &camera->Near : &camera->Far);
    }
    if (kind == 18) {
        const SController* controller = getController(target);
        const SMorph* morph = controller && controller->Kind == ECK_MORPH
                                  ? get(controller->Data.as<SMorph>())
                                  : nullptr;
        if (!morph || !extra)
            return 0;
        // The byte is the index of the morph target. With 3 default weights, 0 to 2 are found and
        // 3 gives 0.
        const int sub = *static_cast<const std::uint8_t*>(extra);
        auto weights = get(morph->DefaultWeights, morph->TargetCount);
        return sub < static_cast<int>(weights.size()) ? found(&weights[static_cast<std::size_t>(sub)]) : 0;
    }
    if (kind == 19 || kind == 20) {
        const SLight* light = getLight(target);
        if (!light)
            return 0;
        return found(kind == 19 ? static_cast<const void*>(light->Color)
                                : static_cast<const void*>(&light->Intensity));
    }
    if (kind == 114) {
        const SMaterial* material = getMaterial(target);
        if (!material) {
            os::Printer::logf(ELL_WARNING, "database %s: material \"%s\" not found", getFileName(),
                              target);
            return 0;
        }
        if (!extra)
            return 0;
        // Copied bytewise because extra has no promised alignment. The word is compared with the
        // raw ChannelName value instead of its text, and a zero word matches nothing, so settings
        // without a channel name can't be hit by accident.
        std::uint32_t word;
        std::memcpy(&word, extra, 4);
        for (const SParamSetting& setting : get(material->Params, material->ParamCount))
            if (setting.ChannelName.Value == word && word != 0)
                return found(&setting.Values);
        return 0;
    }
    return 0;
}

int CColladaDatabase::getDefaultValue(const SChannel* channel, const void** out) const
{
    if (!channel)
        return 0;
    // Sub serves as extra: for kind 18 its first byte is read, for kind 114 the four bytes
    // starting there.
    return getDefaultValue(text(channel->Target), channel->Kind, out, &channel->Sub);
}

int CColladaDatabase::getDefaultValue(const SAnimation* animation, const void** out) const
{
    return animation ? getDefaultValue(get(animation->Channel), out) : 0;
}

const SEffect* CColladaDatabase::getMaterialEffect(const SMaterial* material) const
{
    return File ? File->getMaterialEffect(material) : nullptr;
}

const SImage* CColladaDatabase::getSamplerImage(const SSampler* sampler) const
{
    return File ? File->getSamplerImage(sampler) : nullptr;
}

const SGeometry* CColladaDatabase::getMorphTarget(const SMorph* morph, int index) const
{
    return File ? File->getMorphTarget(morph, index) : nullptr;
}

const CAnimationTrackEx* CColladaDatabase::getAnimationTrack(const SAnimation* animation) const
{
    // Tracks are asked for by position, so an animation record that isn't in this database's list
    // reaches the file as index -1.
    return File ? File->getAnimationTrack(indexOf(animation)) : nullptr;
}

// Brings a block stored on demand into memory and returns it, or null if the file isn't loaded or
// can't be opened again.
const void* CColladaDatabase::acquire(const res::SOnDemandPointer& pointer) const
{
    if (!File || !File->isLoaded())
        return nullptr;
    res::File& image = File->getImage();
    // Data already in memory still goes through the image's acquire, but the file need not be
    // opened, so a reader that delivers nothing is enough.
    if (image.loadedData(pointer)) {
        NoReader none;
        return image.acquire(pointer, none);
    }
    CResFileManager* manager = CResFileManager::Inst;
    boost::intrusive_ptr<io::IReadFile> file = manager ? manager->openOnDemandFile(*File) : nullptr;
    if (!file)
        return nullptr;
    // The reader lives only until this call returns, so the image must be done with it by then.
    COnDemandReader reader(file);
    return image.acquire(pointer, reader);
}

// Hands back one block; unlike the release without arguments it leaves the handle and its file as
// they are.
void CColladaDatabase::release(const res::SOnDemandPointer& pointer) const
{
    if (File)
        File->getImage().release(pointer);
}

const SMesh* CColladaDatabase::getMesh(const SGeometry* geometry) const
{
    // When the geometries are stored on demand, the mesh reference is not followed and the result
    // is null, even for a valid geometry.
    const SCollada* root = getRoot();
    if (!geometry || !root || root->GeometriesOnDemand > 0)
        return nullptr;
    return get(geometry->Mesh.as<SMesh>());
}

} // namespace lumora::collada
