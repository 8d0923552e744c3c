#pragma once
// Reader of technique-map files: XML under the root "LUMORATECHNIQUEMAPS" that names maps,
// material groups, renderers and rules "technique from becomes technique to". The reader walks
// the document and keeps the scopes (current map, group and renderer, their wildcards, the skip
// state after an error); what the rules mean for stored tables is left to the virtual
// operations, which the renderer manager's load state implements.
//
// Elements: "map" and "group" ("id" declares at top level, "ref" refers inside the other kind
// or a renderer), "default_group" ("id": renames group 0 before anything else is declared),
// "renderer" ("url" effect-file#name or "ref" name), "rule" ("from", "to"). "*" is a wildcard,
// "\*" a literal star. An error inside an element is logged with the element's name and the
// rest of that element is skipped.
#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace lumora::io {
class IReadFile;
template <class TChar, class TBase>
class ILumoraXMLReader;
} // namespace lumora::io

namespace lumora {
class IReferenceCounted;
}

namespace lumora::collada {
class CColladaFactory;
}

namespace lumora::video {

class CMaterialRendererManager;

class IMaterialTechniqueMapsReader {
public:
    enum E_MAP_GROUP { EMG_MAP = 0, EMG_GROUP = 1 };
    enum E_ID_REF { EIR_ID = 0, EIR_REF = 1 };

    struct SMapGroupKey {
        std::uint32_t Map;
        std::uint32_t Group;
        bool operator<(const SMapGroupKey& o) const { return Map != o.Map ? Map < o.Map : Group < o.Group; }
        bool operator==(const SMapGroupKey& o) const = default;
    };

    using Reader = io::ILumoraXMLReader<char, IReferenceCounted>;

    explicit IMaterialTechniqueMapsReader(CMaterialRendererManager& manager);
    virtual ~IMaterialTechniqueMapsReader();
    IMaterialTechniqueMapsReader(const IMaterialTechniqueMapsReader&) = delete;
    IMaterialTechniqueMapsReader& operator=(const IMaterialTechniqueMapsReader&) = delete;

    // False when there is no file, it is no technique-map document, or an error was logged
    // (what was read before and after an error is kept all the same).
    bool load(const boost::intrusive_ptr<io::IReadFile>& file, collada::CColladaFactory* factory);

    virtual std::uint32_t getIDCount(E_MAP_GROUP kind) const = 0;
    // The id of name, declaring it with the next id when new.
    virtual std::uint32_t getID(E_MAP_GROUP kind, const char* name) = 0;
    virtual void clearIDs(E_MAP_GROUP kind) = 0;
    virtual void clear() = 0;
    virtual void insert(const SMapGroupKey& key) = 0;
    virtual void endMapGroup(E_MAP_GROUP kind) = 0;
    // fromIndex 255: every technique. With no current renderer the names are resolved per renderer.
    virtual void processRule(const char* from, std::uint8_t fromIndex, const char* to, std::uint8_t toIndex) = 0;
    virtual void postLoad() = 0;
    virtual void printError(const char* message, const char* detail);

protected:
    const char* getIdOrRef(Reader& reader, E_ID_REF which, bool& wildcard);
    void processMapGroup(E_MAP_GROUP kind, Reader& reader);
    void processRenderer(Reader& reader, collada::CColladaFactory* factory);
    void processRule(Reader& reader);
    void endMapGroup(E_MAP_GROUP kind, const char* elementName);
    bool getTechniqueIDs(std::uint16_t renderer, const char* from, std::uint8_t& fromIndex, const char* to,
                         std::uint8_t& toIndex);
    // Logs (when message is given) and skips the rest of the current element; depth 2 also
    // skips the rest of the enclosing element of the same kind.
    void setError(const char* message, const char* detail = nullptr, int depth = 1);

    CMaterialRendererManager& Manager;
    std::int32_t CurrentMap = -1;
    std::int32_t CurrentGroup = -1;
    std::uint16_t CurrentRenderer = 0xFFFF;
    bool MapWildcard = false;
    bool GroupWildcard = false;
    bool RendererWildcard = false;
    bool Skip = false;
    // The element being handled; while skipping, the element kind that set the skip.
    std::string ElementName;
    int SkipDepth = 0;
    bool ErrorLogged = false;
    // Attribute texts handed out by getIdOrRef stay valid until the next call.
    std::string Scratch;
};

} // namespace lumora::video
