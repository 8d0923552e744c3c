/*
 * Parses the XML document of technique maps and hands its contents to a derived class through
 * virtual calls. load finds the root element, resets the old state, then turns map, group and
 * renderer elements into an open scope that lasts until their end tags. A rule counts only while
 * all three scopes are open, by name or by wildcard. An error makes the parser skip the affected
 * element and go on, so one load can report several problems and still build tables from the rest;
 * its result is then false.
 */
#include "lumora/video/material/IMaterialTechniqueMapsReader.h"

#include "lumora/io/IReadFile.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/os/Printer.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <cstring>

namespace lumora::video {

namespace {

constexpr const char RootName[] = "LUMORATECHNIQUEMAPS";

bool named(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

} // namespace

IMaterialTechniqueMapsReader::IMaterialTechniqueMapsReader(CMaterialRendererManager& manager) : Manager(manager) {}

IMaterialTechniqueMapsReader::~IMaterialTechniqueMapsReader() = default;

// Any message logged here makes load return false in the end. A detail is joined on with a colon,
// as in "missing rule attribute:from".
void IMaterialTechniqueMapsReader::printError(const char* message, const char* detail)
{
    ErrorLogged = true;
    std::string hint = message != nullptr ? message : "";
    if (detail != nullptr && detail[0] != '\0')
        hint += std::string(":") + detail;
    os::Printer::log(ElementName.c_str(), hint.c_str(), ELL_ERROR);
}

// Starts skipping the element kind in ElementName, which therefore has to be set before a handler
// runs. depth is how many end tags of that kind must pass before parsing resumes; a negative value
// never ends the skip. A null message skips without logging.
void IMaterialTechniqueMapsReader::setError(const char* message, const char* detail, int depth)
{
    Skip = true;
    SkipDepth = depth;
    if (message != nullptr)
        printError(message, detail);
}

// Null has two meanings: an error that is already reported, or a "*" that sets wildcard, so
// callers that care must check the flag. The returned text may lie in Scratch and is overwritten
// by the next call.
const char* IMaterialTechniqueMapsReader::getIdOrRef(Reader& reader, E_ID_REF which, bool& wildcard)
{
    const char* value = reader.getAttributeValue(which == EIR_ID ? "id" : "ref");
    if (value == nullptr) {
        setError(which == EIR_ID ? "missing id attribute" : "missing ref attribute");
        return nullptr;
    }
    if (value[0] == '\0') {
        setError(which == EIR_ID ? "empty id attribute" : "empty ref attribute");
        return nullptr;
    }
    if (std::strcmp(value, "*") == 0) {
        wildcard = true;
        return nullptr;
    }
    // The escaped form \* names an item that is really called "*".
    if (std::strcmp(value, "\\*") == 0)
        return "*";
    Scratch = value;
    return Scratch.c_str();
}

void IMaterialTechniqueMapsReader::processMapGroup(E_MAP_GROUP kind, Reader& reader)
{
    // Both kinds share this code: current and wildcard refer to the fields of the kind being
    // opened, other to the opposite kind.
    std::int32_t& current = kind == EMG_MAP ? CurrentMap : CurrentGroup;
    const std::int32_t other = kind == EMG_MAP ? CurrentGroup : CurrentMap;
    bool& wildcard = kind == EMG_MAP ? MapWildcard : GroupWildcard;
    if (current != -1 || wildcard) {
        // A map inside a map (or a group inside a group): the enclosing one goes too.
        setError("presence in wrong scope", nullptr, 2);
        return;
    }
    // With no other scope open, the element is outermost and is named by id; inside another scope
    // it is named by ref.
    if (other == -1 && CurrentRenderer == 0xFFFF && !RendererWildcard &&
        !(kind == EMG_MAP ? GroupWildcard : MapWildcard)) {
        const char* name = getIdOrRef(reader, EIR_ID, wildcard);
        if (name == nullptr)
            return;
        current = static_cast<std::int32_t>(getID(kind, name));
        // A named outermost map gets an entry for group 0, the default group, even if it contains
        // no group.
        if (kind == EMG_MAP)
            insert({static_cast<std::uint32_t>(current), 0});
        return;
    }
    const char* name = getIdOrRef(reader, EIR_REF, wildcard);
    if (name == nullptr)
        return;
    // getID also numbers a name it has not met, so a ref to an undeclared map or group adds it
    // instead of failing.
    current = static_cast<std::int32_t>(getID(kind, name));
    // A pair is entered only when both sides are named. Under a wildcard, or with just a renderer
    // around it, other is still -1.
    if (other != -1)
        insert({static_cast<std::uint32_t>(CurrentMap), static_cast<std::uint32_t>(CurrentGroup)});
}

// Closes the scope first, then calls the one-argument overload so that the derived class can drop
// its selected entry.
void IMaterialTechniqueMapsReader::endMapGroup(E_MAP_GROUP kind, const char*)
{
    if (kind == EMG_MAP) {
        CurrentMap = -1;
        MapWildcard = false;
    } else {
        CurrentGroup = -1;
        GroupWildcard = false;
    }
    endMapGroup(kind);
}

// Opens a renderer scope from url or, without one, from ref. After a failure CurrentRenderer stays
// 0xFFFF and the element's contents are skipped.
void IMaterialTechniqueMapsReader::processRenderer(Reader& reader, collada::CColladaFactory*)
{
    if (CurrentRenderer != 0xFFFF || RendererWildcard) {
        setError("presence in wrong scope", nullptr, 2);
        return;
    }
    std::string name;
    if (const char* url = reader.getAttributeValue("url")) {
        // "file#renderer"; without '#', the whole text names the renderer.
        const char* hash = std::strchr(url, '#');
        // "a.fx#glass" splits into file "a.fx" and name "glass"; plain "glass" leaves file empty,
        // and a failed lookup then ends in the "renderer not found" check below.
        const std::string file = hash != nullptr ? std::string(url, hash) : std::string();
        name = hash != nullptr ? std::string(hash + 1) : std::string(url);
        CurrentRenderer = Manager.getId(name.c_str());
        if (CurrentRenderer == 0xFFFF && !file.empty()) {
            // Effects are built from scene databases, which this engine build does not read:
            // a renderer that is not registered yet cannot be made from its file.
            setError("effect file not found", file.c_str());
            return;
        }
    } else {
        const char* ref = getIdOrRef(reader, EIR_REF, RendererWildcard);
        // A "*" also returns null here, but with RendererWildcard set, and is a valid scope.
        if (ref == nullptr) {
            if (!RendererWildcard)
                setError("missing url or ref attribute");
            return;
        }
        name = ref;
        CurrentRenderer = Manager.getId(ref);
    }
    if (CurrentRenderer == 0xFFFF)
        setError("renderer not found", name.c_str());
}

// A null from means every technique and leaves fromIndex at 0xFF, the same value that marks a name
// as not found; only a name that was given and not found makes the call fail.
bool IMaterialTechniqueMapsReader::getTechniqueIDs(std::uint16_t renderer, const char* from, std::uint8_t& fromIndex,
                                                   const char* to, std::uint8_t& toIndex)
{
    const boost::intrusive_ptr<CMaterialRenderer>& r = Manager.get(renderer);
    if (!r)
        return false;
    fromIndex = from != nullptr ? r->getTechniqueID(from) : 0xFF;
    toIndex = to != nullptr ? r->getTechniqueID(to) : 0xFF;
    const char* missing = from != nullptr && fromIndex == 0xFF ? from : (toIndex == 0xFF ? to : nullptr);
    if (missing == nullptr)
        return true;
    // Under a renderer wildcard a missing name is normal, as not every renderer has each
    // technique, so the caller just passes over this one.
    if (!RendererWildcard) {
        const std::string detail = std::string(missing) + " in renderer " + r->getName();
        setError("unknown technique name", detail.c_str());
    }
    return false;
}

void IMaterialTechniqueMapsReader::processRule(Reader& reader)
{
    // The three scopes may be nested in any order; what counts is that each is open.
    const bool rendererScope = CurrentRenderer != 0xFFFF || RendererWildcard;
    const bool mapScope = CurrentMap != -1 || MapWildcard;
    const bool groupScope = CurrentGroup != -1 || GroupWildcard;
    if (!rendererScope || !mapScope || !groupScope) {
        setError("presence in wrong scope");
        return;
    }
    const char* fromText = reader.getAttributeValue("from");
    const char* toText = reader.getAttributeValue("to");
    if (fromText == nullptr || toText == nullptr) {
        setError("missing rule attribute", fromText == nullptr ? "from" : "to");
        return;
    }
    std::string from = fromText;
    std::string to = toText;
    // This has to be decided before the escape is removed, since afterwards \* and * would look
    // the same.
    const bool everyTechnique = from == "*";
    if (from == "\\*")
        from = "*";
    // The target has no wildcard: both "*" and \* name a technique called "*".
    if (to == "\\*")
        to = "*";
    std::uint8_t fromIndex = 0xFF;
    std::uint8_t toIndex = 0xFF;
    // A named renderer is resolved once here. With a wildcard both indexes stay 0xFF, and the
    // derived class resolves the names for each renderer.
    if (CurrentRenderer != 0xFFFF &&
        !getTechniqueIDs(CurrentRenderer, everyTechnique ? nullptr : from.c_str(), fromIndex, to.c_str(), toIndex))
        return;
    processRule(everyTechnique ? nullptr : from.c_str(), fromIndex, to.c_str(), toIndex);
}

bool IMaterialTechniqueMapsReader::load(const boost::intrusive_ptr<io::IReadFile>& file, collada::CColladaFactory* factory)
{
    if (!file)
        return false;
    boost::intrusive_ptr<io::IXMLReaderUTF8> reader = io::createIXMLReaderUTF8(file);
    if (!reader)
        return false;
    if (!reader->read()) {
        os::Printer::log("empty document", ELL_ERROR);
        return false;
    }
    // Passes over whatever comes before the root, such as a declaration or comments.
    while (!(reader->getNodeType() == io::EXNK_ELEMENT && named(reader->getNodeName(), RootName))) {
        if (!reader->read()) {
            os::Printer::log("not a Lumora Technique Maps file", ELL_ERROR);
            return false;
        }
    }
    // Old ids and tables go only once the root is found, so a file rejected before this point
    // leaves the previous ones in place.
    clearIDs(EMG_MAP);
    clearIDs(EMG_GROUP);
    clear();
    // Registered first so that the default group has id 0, which processMapGroup uses for
    // outermost maps.
    getID(EMG_GROUP, "default");

    bool defaultGroupSeen = false;
    // A self-closing root has nothing inside.
    bool inRoot = !reader->isEmptyElement();
    while (inRoot && reader->read()) {
        const char* name = reader->getNodeName();
        if (name == nullptr)
            continue;
        if (reader->getNodeType() == io::EXNK_ELEMENT) {
            // Nested elements of the skipped kind are counted, so that their end tags do not end
            // the skip too early.
            if (Skip) {
                if (SkipDepth > 0 && ElementName == name)
                    ++SkipDepth;
                continue;
            }
            if (named(name, "map") || named(name, "group")) {
                ElementName = name;
                processMapGroup(named(name, "map") ? EMG_MAP : EMG_GROUP, *reader);
            } else if (named(name, "renderer")) {
                ElementName = name;
                processRenderer(*reader, factory);
            } else if (named(name, "rule")) {
                ElementName = name;
                processRule(*reader);
            } else if (named(name, "default_group")) {
                ElementName = name;
                // The default group may be renamed only before other names are numbered; the count
                // of 1 is the "default" entry itself.
                if (defaultGroupSeen || getIDCount(EMG_GROUP) > 1 || getIDCount(EMG_MAP) > 0) {
                    // Never ended by an end tag: the rest of the document is ignored.
                    setError("misplaced default_group", nullptr, -1);
                } else {
                    defaultGroupSeen = true;
                    bool wildcard = false;
                    const char* id = getIdOrRef(*reader, EIR_ID, wildcard);
                    if (wildcard) {
                        setError("wildcard not allowed", nullptr, -1);
                    } else if (id != nullptr) {
                        // Clearing first lets the new name take id 0 in place of "default".
                        clearIDs(EMG_GROUP);
                        getID(EMG_GROUP, id);
                    }
                }
            }
        } else if (reader->getNodeType() == io::EXNK_ELEMENT_END) {
            // Checked ahead of Skip, so the end of the root stops the loop even during a skip.
            if (named(name, RootName))
                break;
            const bool scoped = named(name, "map") || named(name, "group") || named(name, "renderer") || named(name, "rule");
            if (!scoped)
                continue;
            if (Skip) {
                // Only the end of the element kind that failed (at its own depth) ends the skip.
                if (ElementName != name || SkipDepth < 0 || --SkipDepth > 0)
                    continue;
                // Falls through to the normal end handling, which also closes the scope. For a map
                // inside a map, the inner end tag takes SkipDepth from 2 to 1, the outer one to 0,
                // and CurrentMap is then reset.
                Skip = false;
                ElementName.clear();
            }
            if (named(name, "map"))
                endMapGroup(EMG_MAP, name);
            else if (named(name, "group"))
                endMapGroup(EMG_GROUP, name);
            else if (named(name, "renderer")) {
                CurrentRenderer = 0xFFFF;
                RendererWildcard = false;
            }
        }
    }

    // Without a map there is nothing to build: the group names go as well, and the tables stay as
    // clear() left them.
    if (getIDCount(EMG_MAP) > 0) {
        postLoad();
    } else {
        clearIDs(EMG_MAP);
        clearIDs(EMG_GROUP);
    }
    // Errors do not undo what postLoad has built.
    return !ErrorLogged;
}

} // namespace lumora::video
