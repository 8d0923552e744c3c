/*
 * Builds ActionScript 2 bytecode for SWF as one growing byte buffer, to which the chainable
 * methods append action records. Jumps and blocks are written before their distances are known. A
 * jump leaves a two-byte hole that is resolved by label name in bytes(), while a function or with
 * block leaves a size hole that its closing call fills. Open blocks form a stack, so they close
 * innermost first, and all must be closed before bytes() or finish() can deliver the result. The
 * bytes can then be wrapped in a small one-frame movie.
 */
#include "swfwriter/As2Assembler.h"

#include <cstring>
#include <stdexcept>

namespace swfwriter {
namespace {

// Stores the low 16 bits, low byte first, so 300 (0x012C) becomes 2C 01. Anything above 65535
// loses its upper bits without an error.
void putU16(Bytes& b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The zero byte is the sole end marker, so the text itself must not contain one.
void putString(Bytes& b, std::string const& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Overwrites two bytes that must already exist at pos. Negative distances come out in two's
// complement, so -3 is stored as FD FF.
void patchU16(Bytes& b, std::size_t pos, long v)
{
    b[pos] = static_cast<std::uint8_t>(v & 0xFF);
    b[pos + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

} // namespace

PushItem PushItem::string(std::string s)
{
    PushItem p;
    p.type = kString;
    p.text = std::move(s);
    return p;
}

PushItem PushItem::floating(float f)
{
    PushItem p;
    p.type = kFloat;
    p.number = f;
    return p;
}

PushItem PushItem::null()
{
    PushItem p;
    p.type = kNull;
    return p;
}

// Relies on the member defaults of PushItem, so changing the default type would change what this
// returns.
PushItem PushItem::undefined()
{
    return PushItem{};
}

PushItem PushItem::reg(int n)
{
    PushItem p;
    p.type = kRegister;
    p.integer = n;
    return p;
}

PushItem PushItem::boolean(bool b)
{
    PushItem p;
    p.type = kBool;
    // Booleans share the integer field with registers and constants, which lets push() write all
    // of them through one single-byte case.
    p.integer = b ? 1 : 0;
    return p;
}

PushItem PushItem::number64(double d)
{
    PushItem p;
    p.type = kDouble;
    p.number = d;
    return p;
}

PushItem PushItem::int32(std::int32_t i)
{
    PushItem p;
    p.type = kInt;
    p.integer = i;
    return p;
}

// The index counts into the strings given to constantPool(). Index 255 still takes the one-byte
// form, and 256 is the first to need two bytes.
PushItem PushItem::constant(int index)
{
    PushItem p;
    p.type = index < 256 ? kConstant8 : kConstant16;
    p.integer = index;
    return p;
}

As2Assembler& As2Assembler::op(std::uint8_t code)
{
    // A reader expects a length after any code with the high bit set, so writing one bare would
    // make it misread the actions that follow.
    if (code >= 0x80)
        throw std::logic_error("op: codes from 0x80 carry a length");
    mBytes.push_back(code);
    return *this;
}

// Only codes from 0x80 get the 16-bit length and the operands. For a lower code the operands are
// ignored and the single byte is written.
As2Assembler& As2Assembler::record(std::uint8_t code, Bytes const& operands)
{
    mBytes.push_back(code);
    if (code >= 0x80) {
        putU16(mBytes, static_cast<int>(operands.size()));
        mBytes.insert(mBytes.end(), operands.begin(), operands.end());
    }
    return *this;
}

// Packs all items into one push action. They reach the stack in list order, so the last item ends
// up on top.
As2Assembler& As2Assembler::push(std::vector<PushItem> const& items)
{
    Bytes b;
    for (PushItem const& p : items) {
        b.push_back(p.type);
        switch (p.type) {
        case PushItem::kString:
            putString(b, p.text);
            break;
        case PushItem::kFloat: {
            // The number field serves floats and doubles alike, so the value is narrowed first and
            // its bit pattern is then copied with memcpy.
            float f = static_cast<float>(p.number);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            putU32(b, bits);
            break;
        }
        case PushItem::kRegister:
        case PushItem::kBool:
        case PushItem::kConstant8:
            b.push_back(static_cast<std::uint8_t>(p.integer));
            break;
        case PushItem::kDouble: {
            std::uint64_t bits;
            std::memcpy(&bits, &p.number, 8);
            // The high word goes first, each word being little-endian, so 1.0 becomes 00 00 F0 3F
            // 00 00 00 00. BitWriter::f64 uses the opposite word order, and the two are not
            // interchangeable.
            putU32(b, static_cast<std::uint32_t>(bits >> 32));
            putU32(b, static_cast<std::uint32_t>(bits));
            break;
        }
        case PushItem::kInt:
            putU32(b, static_cast<std::uint32_t>(p.integer));
            break;
        case PushItem::kConstant16:
            putU16(b, p.integer);
            break;
        // Null and undefined consist of the type byte alone.
        default:
            break;
        }
    }
    return record(0x96, b);
}

As2Assembler& As2Assembler::constantPool(std::vector<std::string> const& strings)
{
    Bytes b;
    putU16(b, static_cast<int>(strings.size()));
    for (std::string const& s : strings)
        putString(b, s);
    return record(0x88, b);
}

As2Assembler& As2Assembler::storeRegister(int n)
{
    return record(0x87, {static_cast<std::uint8_t>(n)});
}

// Marks the position of the next action to be appended. A label may be set after the branches that
// use it, and setting the same name again replaces the earlier position.
As2Assembler& As2Assembler::label(std::string const& name)
{
    mLabels[name] = mBytes.size();
    return *this;
}

// Writes a zero distance and notes where to patch it. A branch starting at offset 10 takes five
// bytes, so its operand lies at 13 and the next action at 15.
As2Assembler& As2Assembler::branch(std::uint8_t code, std::string const& label)
{
    record(code, {0, 0});
    mFixups.push_back({mBytes.size() - 2, mBytes.size(), label});
    return *this;
}

As2Assembler& As2Assembler::jump(std::string const& label)
{
    return branch(0x99, label);
}

As2Assembler& As2Assembler::branchIfTrue(std::string const& label)
{
    return branch(0x9D, label);
}

// Takes the operands by value to append the empty size field as their last two bytes. The record's
// own length covers only this header; the block body follows the record as ordinary actions.
As2Assembler& As2Assembler::openBlock(std::uint8_t code, Bytes operands)
{
    putU16(operands, 0);
    record(code, operands);
    mBlocks.push_back(mBytes.size() - 2);
    return *this;
}

As2Assembler& As2Assembler::defineFunction(std::string const& name, std::vector<std::string> const& params)
{
    Bytes b;
    putString(b, name);
    putU16(b, static_cast<int>(params.size()));
    for (std::string const& p : params)
        putString(b, p);
    return openBlock(0x9B, b);
}

// Differs from defineFunction() in the register count, the flags and a register byte ahead of each
// parameter name.
As2Assembler& As2Assembler::defineFunction2(std::string const& name, int registerCount, int flags,
                                            std::vector<std::pair<int, std::string>> const& params)
{
    Bytes b;
    putString(b, name);
    putU16(b, static_cast<int>(params.size()));
    b.push_back(static_cast<std::uint8_t>(registerCount));
    putU16(b, flags);
    for (auto const& p : params) {
        b.push_back(static_cast<std::uint8_t>(p.first));
        putString(b, p.second);
    }
    return openBlock(0x8E, b);
}

// The size counts from just behind its own field. With the field at 20 and the buffer ending at
// 30, the body is 30 - 22 = 8 bytes.
As2Assembler& As2Assembler::endFunction()
{
    if (mBlocks.empty())
        throw std::logic_error("endFunction without a block");
    std::size_t pos = mBlocks.back();
    mBlocks.pop_back();
    patchU16(mBytes, pos, static_cast<long>(mBytes.size() - (pos + 2)));
    return *this;
}

As2Assembler& As2Assembler::with()
{
    return openBlock(0x94, {});
}

// Functions and with blocks share one stack, so this closes whichever block was opened last.
As2Assembler& As2Assembler::endWith()
{
    return endFunction();
}

As2Assembler& As2Assembler::gotoFrame(int frame)
{
    Bytes b;
    putU16(b, frame);
    return record(0x81, b);
}

As2Assembler& As2Assembler::gotoLabel(std::string const& label)
{
    Bytes b;
    putString(b, label);
    return record(0x8C, b);
}

// A negative sceneBias means that there is none. The flag 2 and the extra field depend on the same
// test and must stay in step.
As2Assembler& As2Assembler::gotoFrame2(bool play, int sceneBias)
{
    Bytes b;
    b.push_back(static_cast<std::uint8_t>((play ? 1 : 0) | (sceneBias >= 0 ? 2 : 0)));
    if (sceneBias >= 0)
        putU16(b, sceneBias);
    return record(0x9F, b);
}

As2Assembler& As2Assembler::getUrl(std::string const& url, std::string const& target)
{
    Bytes b;
    putString(b, url);
    putString(b, target);
    return record(0x83, b);
}

As2Assembler& As2Assembler::getUrl2(int method)
{
    return record(0x9A, {static_cast<std::uint8_t>(method)});
}

As2Assembler& As2Assembler::setTarget(std::string const& path)
{
    Bytes b;
    putString(b, path);
    return record(0x8B, b);
}

As2Assembler& As2Assembler::callFunction(std::string const& name, std::vector<PushItem> const& args)
{
    // Arguments are pushed in reverse so that the first one lies nearest the top, below the count
    // and the name. A call f(a, b) pushes b, a, 2, "f".
    std::vector<PushItem> items(args.rbegin(), args.rend());
    items.push_back(PushItem::int32(static_cast<std::int32_t>(args.size())));
    items.push_back(PushItem::string(name));
    push(items);
    return op(kCallFunction);
}

// Patches a copy, so the assembler stays unchanged and can be extended and read again later.
Bytes As2Assembler::bytes() const
{
    if (!mBlocks.empty())
        throw std::logic_error("a function or with block is still open");
    Bytes out = mBytes;
    for (Fixup const& f : mFixups) {
        auto it = mLabels.find(f.label);
        if (it == mLabels.end())
            throw std::logic_error("unknown label " + f.label);
        // Distances count from the action after the branch. With that action at 15, a label at 20
        // gives 5 and a label at 10 gives -5; the field is a signed 16-bit number, hence the range
        // check.
        long offset = static_cast<long>(it->second) - static_cast<long>(f.next);
        if (offset < -32768 || offset > 32767)
            throw std::logic_error("jump to " + f.label + " is too far");
        patchU16(out, f.operand, offset);
    }
    return out;
}

// Adds the zero code that ends an action list, which bytes() leaves out.
Bytes As2Assembler::finish() const
{
    Bytes out = bytes();
    out.push_back(0);
    return out;
}

// The actions are stored as given, so pass the result of finish() when the list still needs its
// end code.
Bytes actionMovie(Bytes const& actions, bool compressed)
{
    MovieHeader h;
    return movie(h, concat({doAction(actions), showFrame(), endTag()}), compressed);
}

} // namespace swfwriter
