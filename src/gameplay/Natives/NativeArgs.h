#pragma once
// How a native reads the arguments a script passed and answers it. A native first states the
// arguments it accepts; a call that does not match gets an undefined result and one logged
// line, so a movie calling with the wrong count or kinds can never reach the game.
//
// Signature letters, one per position: 'n' a number, 'b' a boolean (or a number), 's' a
// string, 'o' an array or object (null and undefined allowed, nothing is written to them),
// '*' anything. Positions after a '|' may be left out.
#include <string>

#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASValue.h"

namespace vecta {
class ASObject;
}

class NativeArgs {
public:
    NativeArgs(vecta::FunctionCall const& call, char const* signature);

    // False when the call was refused (and logged).
    explicit operator bool() const { return m_ok; }

    bool Has(int k) const { return k < m_call.nargs; }
    double Number(int k) const;
    // Truncated toward zero; out of the integer range it is clamped, NaN gives 0.
    int Int(int k) const;
    bool Bool(int k) const;
    // The text of a string argument, the empty text for anything else.
    std::string Text(int k) const;
    // The script object of an object argument, null for anything else.
    vecta::ASObject* Object(int k) const;

    // Refuses an index outside [low, high] with a logged line.
    bool InRange(int k, int low, int high) const;
    void Refuse(char const* why) const;

    // A new object belonging to the player that runs the calling script.
    vecta::ASObject* NewObject() const;

    void SetNumber(double d) const { m_call.result->setDouble(d); }
    void SetBool(bool b) const { m_call.result->setBool(b); }
    void SetText(char const* text) const { m_call.result->setString(text); }
    void SetObject(vecta::ASObject* object) const { m_call.result->setObject(object); }

    // Element i of an array the movie passed; nothing when the array is null.
    static void Put(vecta::ASObject* array, int i, vecta::ASValue const& value);

    static bool Matches(char letter, vecta::ASValue const& value);

private:
    vecta::FunctionCall const& m_call;
    char const* m_name;
    bool m_ok = true;
};
