#pragma once
// The level designers' instructions as a table: one row per opcode (or run of opcodes) with its
// name and its effect on the executing object. Rows whose effect belongs to the player's
// character, the HUD, the sound manager or the match layer do nothing until those layers answer
// them through their own classes. An opcode with no row is logged and skipped.
class GameObject;

class ScriptInstructionSet {
public:
    using Handler = void (*)(GameObject& self, int opcode, int arg);
    struct Row {
        int first;
        int last;
        char const* name;
        Handler run;  // null: answered by another layer
    };

    // Runs one instruction on self; 0, or -1 when the opcode is not in the set.
    static int Run(GameObject& self, int opcode, int arg);
    // The row of an opcode, or null.
    static Row const* Find(int opcode);
    static Row const* Rows(int& count);
};
