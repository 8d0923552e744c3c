#pragma once
// Writes ActionScript 3 bytecode blocks (the body of a DoABC tag): the constant pools, method
// infos, metadata, instance and class infos, scripts and method bodies, with u30 counts and
// indexes. Pools list their entries from index 1; entry 0 is the implicit default. As3Code
// assembles method bodies.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "swfwriter/SwfWriter.h"

namespace swfwriter {

void writeU30(Bytes& out, std::uint32_t v);

struct AbcNamespace {
    std::uint8_t kind = 0x08;
    std::uint32_t name = 0;
};

struct AbcMultiname {
    std::uint8_t kind = 0x07;
    std::uint32_t ns = 0;
    std::uint32_t nsSet = 0;
    std::uint32_t name = 0;
};

struct AbcTrait {
    std::uint32_t name = 0;
    std::uint8_t kind = 0;  // low four bits
    std::uint8_t attributes = 0; // high four bits; 0x4 writes the metadata list
    std::uint32_t id = 0;
    std::uint32_t index = 0;
    std::uint32_t vindex = 0; // slots and constants only
    std::uint8_t vkind = 0;   // written when vindex is not 0
    std::vector<std::uint32_t> metadata;
};

struct AbcMethod {
    std::vector<std::uint32_t> paramTypes;
    std::uint32_t returnType = 0;
    std::uint32_t name = 0;
    std::uint8_t flags = 0; // 0x08 writes the options, 0x80 the parameter names
    std::vector<std::pair<std::uint32_t, std::uint8_t>> options;
    std::vector<std::uint32_t> paramNames;
};

struct AbcMetadata {
    std::uint32_t name = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
};

struct AbcInstance {
    std::uint32_t name = 0;
    std::uint32_t superName = 0;
    std::uint8_t flags = 0; // 0x08 writes protectedNs
    std::uint32_t protectedNs = 0;
    std::vector<std::uint32_t> interfaces;
    std::uint32_t iinit = 0;
    std::vector<AbcTrait> traits;
};

struct AbcClass {
    std::uint32_t cinit = 0;
    std::vector<AbcTrait> traits;
};

struct AbcScript {
    std::uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcException {
    std::uint32_t from = 0, to = 0, target = 0, excType = 0, varName = 0;
};

struct AbcBody {
    std::uint32_t method = 0;
    std::uint32_t maxStack = 4;
    std::uint32_t localCount = 1;
    std::uint32_t initScopeDepth = 0;
    std::uint32_t maxScopeDepth = 4;
    Bytes code;
    std::vector<AbcException> exceptions;
    std::vector<AbcTrait> traits;
};

struct AbcBlock {
    std::uint16_t minorVersion = 16;
    std::uint16_t majorVersion = 46;
    // Entries 1 and up of each pool.
    std::vector<std::int32_t> ints;
    std::vector<std::uint32_t> uints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<AbcNamespace> namespaces;
    std::vector<std::vector<std::uint32_t>> nsSets;
    std::vector<AbcMultiname> multinames;
    // An empty pool is written with the count 1 instead of 0 (both mean no entries).
    bool emptyPoolsCountOne = false;
    std::vector<AbcMethod> methods;
    std::vector<AbcMetadata> metadata;
    std::vector<AbcInstance> instances; // one class info each, in classes
    std::vector<AbcClass> classes;
    std::vector<AbcScript> scripts;
    std::vector<AbcBody> bodies;

    // Pool helpers answering the new entry's index.
    std::uint32_t addString(std::string const& s);
    std::uint32_t addNamespace(std::uint8_t kind, std::string const& name);
    // A QName in the namespace of that name (a package namespace).
    std::uint32_t addQName(std::string const& ns, std::string const& name);
    std::uint32_t addInt(std::int32_t v);
    std::uint32_t addDouble(double v);
};

// The block as bytes; instances and classes are written with the instance count.
Bytes writeAbc(AbcBlock const& block);

// Method body bytes.
class As3Code {
public:
    As3Code& op(std::uint8_t code);
    As3Code& u8(std::uint8_t v);
    As3Code& u30(std::uint32_t v);
    As3Code& s24(std::int32_t v);
    Bytes const& bytes() const { return mBytes; }

private:
    Bytes mBytes;
};

// A class Name bound to a clip: an ABC block whose instance constructor runs
// getlocal_0, pushscope, getlocal_0, constructsuper 0, findpropstrict addFrameScript,
// pushbyte 0, getlex frame1, callpropvoid addFrameScript 2, returnvoid, and whose method
// trait frame1 has the given body.
AbcBlock clipClassBlock(std::string const& className, Bytes const& frame1Code);

} // namespace swfwriter
