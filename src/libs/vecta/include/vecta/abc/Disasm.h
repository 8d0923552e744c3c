#pragma once
// Developer printers of bytecode: one ActionScript 2 action record (log_disasm) and a whole
// ActionScript 3 code buffer with its operands resolved against the block's pools
// (log_disasm_avm2). Operand text goes to the log; the ActionScript 3 instruction names go to
// standard output. Both stop at the end of what they were given.
#include <initializer_list>

#include "vecta/core/Array.h"

namespace vecta {

class MemBuf;
class abc_def;

enum arg_format_avm2 {
    kArgEnd = 0,
    kArgMultiname = 1,
    kArgNamespace = 2,
    kArgByte = 3,
    kArgU30 = 4,
    kArgInt = 5,
    kArgUInt = 6,
    kArgDouble = 7,
    kArgString = 8,
    kArgCount = 9,
    kArgClass = 10,
    kArgMethod = 11,
    kArgException = 12,
    kArgRegister = 13,
    kArgSlot = 14,
    kArgOffset = 15,
    kArgSwitch = 16,
};

class inst_info_avm2 {
public:
    inst_info_avm2(char const* name, std::initializer_list<arg_format_avm2> formats = {});

    // Prints the operands of the instruction at code (its opcode byte) and answers its whole
    // length; 0 when its operands run past end.
    int process(abc_def const* block, unsigned char const* code, unsigned char const* end) const;

    char const* getName() const { return mName; }
    array<arg_format_avm2> const& getFormats() const { return mFormats; }

private:
    char const* mName;
    array<arg_format_avm2> mFormats;
};

// A u30 (seven bits a byte, lowest first, at most five bytes); answers the bytes used.
int readVU30(int& out, unsigned char const* p);
// The same, reading nothing at or past end: answers 0 when the value runs past it.
int readVU30(int& out, unsigned char const* p, unsigned char const* end);

// Prints the record at action; its operands are taken from at most available bytes.
void log_disasm(unsigned char const* action, int available);
void log_disasm_avm2(MemBuf const& code, abc_def const* block);
// Frees the ActionScript 3 instruction table; the next print builds it again.
void clearDisasm();

} // namespace vecta
