/*
 * Builds ActionScript 3 bytecode blocks in memory and turns them into the bytes of an ABC file.
 * Callers fill an AbcBlock through its add methods, which hand back the 1-based pool indexes that
 * traits, methods and bytecode operands then refer to. writeAbc walks the finished block once, in
 * the order the format fixes, and copies indexes as they are without checking that they point
 * anywhere. As3Code collects instruction bytes for method bodies, and clipClassBlock uses all of
 * these to assemble a small MovieClip subclass.
 */
#include "swfwriter/AbcWriter.h"

#include <cstring>

namespace swfwriter {

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC
// 02. The loop tests at the end so that 0 still yields one byte. All 32 bits are kept, so a large
// value takes five bytes.
void writeU30(Bytes& out, std::uint32_t v)
{
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(v ? static_cast<std::uint8_t>(b | 0x80) : b);
    } while (v);
}

namespace {

void u8(Bytes& out, std::uint8_t v)
{
    out.push_back(v);
}

// Index 0 is reserved in ABC pools, so the stored count is one more than the entries: three
// entries write 4. An empty pool may be written as 0 or 1, and countOne picks which.
void poolCount(Bytes& out, std::size_t n, bool countOne)
{
    writeU30(out, n ? static_cast<std::uint32_t>(n + 1) : (countOne ? 1 : 0));
}

void writeTraits(Bytes& out, std::vector<AbcTrait> const& traits)
{
    writeU30(out, static_cast<std::uint32_t>(traits.size()));
    for (AbcTrait const& t : traits) {
        writeU30(out, t.name);
        // Kind and attributes share a byte, kind in the low four bits: kind 1 with attributes 2
        // gives 0x21.
        u8(out, static_cast<std::uint8_t>((t.kind & 0x0F) | t.attributes << 4));
        writeU30(out, t.id);
        writeU30(out, t.index);
        // Slots and constants alone carry a default value. Its kind byte follows only a nonzero
        // index, since zero means no value and a reader then expects no further byte.
        if (t.kind == 0 || t.kind == 6) {
            writeU30(out, t.vindex);
            if (t.vindex)
                u8(out, t.vkind);
        }
        if (t.attributes & 0x4) {
            writeU30(out, static_cast<std::uint32_t>(t.metadata.size()));
            for (std::uint32_t m : t.metadata)
                writeU30(out, m);
        }
    }
}

} // namespace

// Reuses the entry of an equal string, so repeated names share one index. The search is linear.
std::uint32_t AbcBlock::addString(std::string const& s)
{
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (strings[i] == s)
            return static_cast<std::uint32_t>(i + 1);
    }
    strings.push_back(s);
    return static_cast<std::uint32_t>(strings.size());
}

// Adds an entry on every call, even for a pair already present; only the name string is shared.
std::uint32_t AbcBlock::addNamespace(std::uint8_t kind, std::string const& name)
{
    namespaces.push_back({kind, addString(name)});
    return static_cast<std::uint32_t>(namespaces.size());
}

std::uint32_t AbcBlock::addQName(std::string const& ns, std::string const& name)
{
    AbcMultiname m;
    m.kind = 0x07;
    m.ns = addNamespace(0x16, ns);
    m.name = addString(name);
    multinames.push_back(m);
    return static_cast<std::uint32_t>(multinames.size());
}

std::uint32_t AbcBlock::addInt(std::int32_t v)
{
    // Not searched for duplicates, unlike strings.
    ints.push_back(v);
    return static_cast<std::uint32_t>(ints.size());
}

std::uint32_t AbcBlock::addDouble(double v)
{
    doubles.push_back(v);
    return static_cast<std::uint32_t>(doubles.size());
}

// The sections carry no tags or offsets, so a reader finds each one only by parsing those before
// it. Moving or skipping a field shifts everything after it.
Bytes writeAbc(AbcBlock const& b)
{
    Bytes out;
    u8(out, b.minorVersion & 0xFF);
    u8(out, b.minorVersion >> 8);
    u8(out, b.majorVersion & 0xFF);
    u8(out, b.majorVersion >> 8);

    bool one = b.emptyPoolsCountOne;
    poolCount(out, b.ints.size(), one);
    for (std::int32_t v : b.ints)
        writeU30(out, static_cast<std::uint32_t>(v));
    poolCount(out, b.uints.size(), one);
    for (std::uint32_t v : b.uints)
        writeU30(out, v);
    poolCount(out, b.doubles.size(), one);
    for (double d : b.doubles) {
        // Copies the bit pattern and shifts it out lowest byte first, which gives the same file on
        // any host byte order.
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            u8(out, static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    poolCount(out, b.strings.size(), one);
    for (std::string const& s : b.strings) {
        writeU30(out, static_cast<std::uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    poolCount(out, b.namespaces.size(), one);
    for (AbcNamespace const& ns : b.namespaces) {
        u8(out, ns.kind);
        writeU30(out, ns.name);
    }
    poolCount(out, b.nsSets.size(), one);
    for (auto const& set : b.nsSets) {
        writeU30(out, static_cast<std::uint32_t>(set.size()));
        for (std::uint32_t ns : set)
            writeU30(out, ns);
    }
    poolCount(out, b.multinames.size(), one);
    for (AbcMultiname const& m : b.multinames) {
        u8(out, m.kind);
        // The kind decides which fields follow, and their order differs: names with a namespace
        // put it first, while those with a namespace set put the set last. Other kinds write the
        // kind byte alone.
        switch (m.kind) {
        case 0x07:
        case 0x0D:
            writeU30(out, m.ns);
            writeU30(out, m.name);
            break;
        case 0x09:
        case 0x0E:
            writeU30(out, m.name);
            writeU30(out, m.nsSet);
            break;
        case 0x0F:
        case 0x10:
            writeU30(out, m.name);
            break;
        case 0x1B:
        case 0x1C:
            writeU30(out, m.nsSet);
            break;
        default:
            break;
        }
    }

    writeU30(out, static_cast<std::uint32_t>(b.methods.size()));
    for (AbcMethod const& m : b.methods) {
        writeU30(out, static_cast<std::uint32_t>(m.paramTypes.size()));
        writeU30(out, m.returnType);
        for (std::uint32_t t : m.paramTypes)
            writeU30(out, t);
        writeU30(out, m.name);
        u8(out, m.flags);
        if (m.flags & 0x08) {
            writeU30(out, static_cast<std::uint32_t>(m.options.size()));
            for (auto const& o : m.options) {
                writeU30(out, o.first);
                u8(out, o.second);
            }
        }
        // No count is written here. A reader takes one name per parameter, so paramNames must be
        // as long as paramTypes.
        if (m.flags & 0x80) {
            for (std::uint32_t n : m.paramNames)
                writeU30(out, n);
        }
    }

    writeU30(out, static_cast<std::uint32_t>(b.metadata.size()));
    for (AbcMetadata const& m : b.metadata) {
        writeU30(out, m.name);
        writeU30(out, static_cast<std::uint32_t>(m.items.size()));
        for (auto const& item : m.items) {
            writeU30(out, item.first);
            writeU30(out, item.second);
        }
    }

    writeU30(out, static_cast<std::uint32_t>(b.instances.size()));
    for (AbcInstance const& i : b.instances) {
        writeU30(out, i.name);
        writeU30(out, i.superName);
        u8(out, i.flags);
        if (i.flags & 0x08)
            writeU30(out, i.protectedNs);
        writeU30(out, static_cast<std::uint32_t>(i.interfaces.size()));
        for (std::uint32_t n : i.interfaces)
            writeU30(out, n);
        writeU30(out, i.iinit);
        writeTraits(out, i.traits);
    }
    // Classes have no count of their own and pair with instances by position. Two instances with
    // one class write a default second class; surplus classes are dropped.
    for (std::size_t k = 0; k < b.instances.size(); ++k) {
        AbcClass c = k < b.classes.size() ? b.classes[k] : AbcClass{};
        writeU30(out, c.cinit);
        writeTraits(out, c.traits);
    }

    writeU30(out, static_cast<std::uint32_t>(b.scripts.size()));
    for (AbcScript const& s : b.scripts) {
        writeU30(out, s.init);
        writeTraits(out, s.traits);
    }

    writeU30(out, static_cast<std::uint32_t>(b.bodies.size()));
    for (AbcBody const& body : b.bodies) {
        writeU30(out, body.method);
        writeU30(out, body.maxStack);
        writeU30(out, body.localCount);
        writeU30(out, body.initScopeDepth);
        writeU30(out, body.maxScopeDepth);
        writeU30(out, static_cast<std::uint32_t>(body.code.size()));
        out.insert(out.end(), body.code.begin(), body.code.end());
        writeU30(out, static_cast<std::uint32_t>(body.exceptions.size()));
        for (AbcException const& e : body.exceptions) {
            writeU30(out, e.from);
            writeU30(out, e.to);
            writeU30(out, e.target);
            writeU30(out, e.excType);
            writeU30(out, e.varName);
        }
        writeTraits(out, body.traits);
    }
    return out;
}

As3Code& As3Code::op(std::uint8_t code)
{
    mBytes.push_back(code);
    return *this;
}

As3Code& As3Code::u8(std::uint8_t v)
{
    mBytes.push_back(v);
    return *this;
}

As3Code& As3Code::u30(std::uint32_t v)
{
    writeU30(mBytes, v);
    return *this;
}

// Keeps the low 24 bits, lowest byte first, as branch offsets need: -2 becomes FE FF FF. Values
// beyond 24 signed bits are cut off.
As3Code& As3Code::s24(std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    mBytes.push_back(static_cast<std::uint8_t>(u));
    mBytes.push_back(static_cast<std::uint8_t>(u >> 8));
    mBytes.push_back(static_cast<std::uint8_t>(u >> 16));
    return *this;
}

// frame1Code is stored unchanged, so it must hold its own return instruction and fit the stack,
// local and scope limits that AbcBody defaults to.
AbcBlock clipClassBlock(std::string const& className, Bytes const& frame1Code)
{
    AbcBlock b;
    std::uint32_t classMn = b.addQName("", className);
    std::uint32_t superMn = b.addQName("flash.display", "MovieClip");
    std::uint32_t addFrameScript = b.addQName("", "addFrameScript");
    std::uint32_t frame1 = b.addQName("", "frame1");
    // Finds the string that addQName already stored, so this adds no entry.
    std::uint32_t ctorName = b.addString(className);
    // Method 0: the instance constructor; 1: frame1; 2: the class and script initialisers.
    b.methods.push_back(AbcMethod{{}, 0, ctorName, 0, {}, {}});
    b.methods.push_back(AbcMethod{{}, 0, b.addString("frame1"), 0, {}, {}});
    b.methods.push_back(AbcMethod{});
    AbcInstance inst;
    inst.name = classMn;
    inst.superName = superMn;
    inst.flags = 0x01;
    inst.iinit = 0;
    AbcTrait trait;
    trait.name = frame1;
    trait.kind = 1;
    trait.id = 1;
    // Method index 1, which relies on the push order above.
    trait.index = 1;
    inst.traits.push_back(trait);
    b.instances.push_back(inst);
    b.classes.push_back(AbcClass{2, {}});
    AbcTrait classTrait;
    classTrait.name = classMn;
    classTrait.kind = 4;
    classTrait.id = 1;
    classTrait.index = 0;
    b.scripts.push_back(AbcScript{2, {classTrait}});
    As3Code ctor;
    // Pushes this as the scope and calls the super constructor with no arguments, then runs
    // addFrameScript(0, frame1) and returns. Frame numbers count from 0 here, so 0 is the first
    // frame.
    ctor.op(0xD0).op(0x30).op(0xD0).op(0x49).u30(0);
    ctor.op(0x5D).u30(addFrameScript).op(0x24).u8(0).op(0x60).u30(frame1);
    ctor.op(0x4F).u30(addFrameScript).u30(2).op(0x47);
    AbcBody body;
    body.method = 0;
    body.code = ctor.bytes();
    b.bodies.push_back(body);
    AbcBody frameBody;
    frameBody.method = 1;
    frameBody.code = frame1Code;
    b.bodies.push_back(frameBody);
    AbcBody init;
    init.method = 2;
    // A lone return, shared by the class and the script through method 2.
    init.code = As3Code().op(0x47).bytes();
    b.bodies.push_back(init);
    return b;
}

} // namespace swfwriter
