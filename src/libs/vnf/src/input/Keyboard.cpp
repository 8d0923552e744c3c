/*
 * Keeps the key states and a fixed table from key codes to characters. A raised key event takes
 * its character from that table; PreSendEvent then updates the key and adds the modifier bits.
 */
#include "vnf/input/Keyboard.h"

namespace vnf {

Rtti const Keyboard::sRtti{Rtti::kTag, &InputDevice::sRtti, "Keyboard"};

Keyboard::Keyboard()
{
    mButtons.Set(kKeyCount, mKeys);
    for (int32_t& c : mCharacters)
        c = 0;
    // Digits fill two ranges: keys 2 and 58 both give '2'. Letters start at 10, so key 12 gives
    // 'c'; keys left at 0 have no character.
    for (int i = 0; i <= 9; ++i) {
        mCharacters[i] = '0' + i;
        mCharacters[56 + i] = '0' + i;
    }
    for (int i = 0; i < 26; ++i)
        mCharacters[10 + i] = 'a' + i;
    char const keypad[] = {'+', '-', '/', '*'};
    for (int i = 0; i < 4; ++i)
        mCharacters[66 + i] = keypad[i];
    mCharacters[71] = '.';
    mCharacters[73] = ' ';
    char const more[] = {'+', '-', '.', '/', '#', '='};
    for (int i = 0; i < 6; ++i)
        mCharacters[74 + i] = more[i];
}

int Keyboard::GetCharacter(int key) const
{
    return key >= 0 && key < kKeyCount ? mCharacters[key] : 0;
}

int Keyboard::GetModifiers()
{
    int bits = 0;
    // Either key of a pair sets its bit: keys 86 and 92 held together give 1 | 4 = 5.
    if (mKeys[86].IsDown() || mKeys[87].IsDown())
        bits |= 1;
    if (mKeys[88].IsDown() || mKeys[89].IsDown())
        bits |= 2;
    if (mKeys[92].IsDown() || mKeys[93].IsDown())
        bits |= 4;
    return bits;
}

bool Keyboard::PreSendEvent(CoreEvent& event)
{
    if (event.type != IET_KEY_PRESSED && event.type != IET_KEY_RELEASED)
        return true;
    auto& e = static_cast<KeyboardEvent&>(event);
    if (e.keyCode >= 0)
        UpdateButton(static_cast<unsigned>(e.keyCode), e.type == IET_KEY_PRESSED);
    // Read after the key update, so pressing a modifier key already counts itself.
    e.modifiers = GetModifiers();
    return true;
}

void Keyboard::RaiseButtonEvent(int key, bool down)
{
    if (key < 0 || key >= kKeyCount)
        return;
    KeyboardEvent e;
    e.type = down ? IET_KEY_PRESSED : IET_KEY_RELEASED;
    e.character = mCharacters[key];
    e.keyCode = key;
    Post(e);
}

} // namespace vnf
