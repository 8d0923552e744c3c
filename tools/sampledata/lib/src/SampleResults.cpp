/*
 * Adds the list of earned unlocks to a results screen: text fields for the lines, a script that
 * refills them on each frame, and the texts that word the unlocks in English, French or German.
 * The script finds the fields by the names AddResultsUnlocks gives them, a shared prefix and the
 * line number.
 */
#include "vntools/SampleResults.h"

#include "swfwriter/As2Assembler.h"

#include <string>

namespace vntools::sample {

namespace {

using A = swfwriter::As2Assembler;

// Each frame: the rows the game gives, one a line; a line past the last row is empty.
std::string UnlocksScript()
{
    A a;
    a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame");
    a.defineFunction("", {});
    char const* const arrays[] = {"types", "texts", "indexes"};
    for (char const* n : arrays)
        a.pushString(n).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
    // Arguments go on the stack last first, so the call receives types, texts, indexes in that
    // order. The result is popped because the rows come back through the arrays.
    for (int i = 2; i >= 0; --i)
        a.pushString(arrays[i]).op(A::kGetVariable);
    a.pushInt(3).pushString("NativeGetUnlockEarned").op(A::kCallFunction).op(A::kPop);
    for (int i = 0; i < kResultsUnlockLines; ++i) {
        std::string const n = std::to_string(i);
        a.pushString("t").pushString("").op(A::kDefineLocal);
        a.pushString("texts").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2);
        a.branchIfTrue("none" + n);
        a.pushString("t").pushString("texts").op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kSetVariable);
        a.label("none" + n);
        a.pushString("this").op(A::kGetVariable).pushString(kResultsUnlockLine + n).op(A::kGetMember).pushString("text");
        a.pushString("t").op(A::kGetVariable).op(A::kSetMember);
    }
    a.endFunction();
    // Uses up the `this` and "onEnterFrame" pushed at the start and the function left on the stack
    // by its definition.
    a.op(A::kSetMember);
    swfwriter::Bytes const b = a.finish();
    return {b.begin(), b.end()};
}

} // namespace

void AddResultsUnlocks(MenuScreen& results)
{
    for (int i = 0; i < kResultsUnlockLines; ++i)
        results.fields.push_back(MenuField{kResultsUnlockLine + std::to_string(i), kResultsUnlockX0,
                                           kResultsUnlockY0 + i * kResultsUnlockStep, kResultsUnlockWidth});
    // Run after a script already there: its end action goes.
    if (!results.script.empty() && results.script.back() == '\0')
        results.script.pop_back();
    results.script += UnlocksScript();
}

void AddUnlockTexts(gamedata::Table& table, std::string const& language)
{
    struct Row {
        int index;
        char const *en, *fr, *de;
    };
    Row const rows[] = {
        {475, kUnlockedVeteranText, "V\xc3\xa9t\xc3\xa9ran : %s", "Veteran: %s"},
        {477, kUnlockedWeaponText, "Nouvelle arme : %s", "Neue Waffe: %s"},
        {478, kUnlockedAttachmentText, "Nouvel accessoire : %s", "Neues Zubeh\xc3\xb6r: %s"},
        {479, kUnlockedGrenadeText, "Nouvelles grenades : %s %s", "Neue Granaten: %s %s"},
        {480, kUnlockedPerkText, "Nouvel atout : %s", "Neues Extra: %s"},
        {482, kUnlockedTitleText, "Nouveau titre : %s", "Neuer Titel: %s"},
        {483, kUnlockedBackgroundText, "Nouveau fond", "Neuer Hintergrund"},
        {484, kUnlockedPictureText, "Nouvelle image", "Neues Bild"},
        {485, kUnlockedSoundText, "Nouveau son", "Neuer Ton"},
    };
    // Grows the table as needed and fills only empty texts, so wording already there is kept. A
    // table of 470 texts first gains t470 to t475, then entry 475 gets its wording. Any language
    // but "fr" and "de" gets English.
    for (Row const& r : rows) {
        auto const at = static_cast<std::size_t>(r.index);
        while (table.texts.size() <= at)
            table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
        if (table.texts[at].text.empty())
            table.texts[at].text = language == "fr" ? r.fr : language == "de" ? r.de : r.en;
    }
}

} // namespace vntools::sample
