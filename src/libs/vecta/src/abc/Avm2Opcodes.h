#pragma once
// The ActionScript 3 instructions the function runner executes, named as the disassembler
// prints them; any other code stops the function.

namespace vecta {
namespace avm2 {

enum Opcode : int {
    kPushByte = 0x24,
    kPushString = 0x2C,
    kPushInt = 0x2D,
    kPushDouble = 0x2F,
    kPushScope = 0x30,
    kReturnVoid = 0x47,
    kConstructSuper = 0x49,
    kCallPropVoid = 0x4F,
    kFindPropStrict = 0x5D,
    kFindProperty = 0x5E,
    kGetLex = 0x60,
    kGetProperty = 0x66,
    kInitProperty = 0x68,
    kGetLocal0 = 0xD0,
    kGetLocal1 = 0xD1,
    kGetLocal2 = 0xD2,
    kGetLocal3 = 0xD3,
};

} // namespace avm2
} // namespace vecta
