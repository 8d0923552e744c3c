/*
 * Keeps the values of native overlay controls; the edit box holds its real text beside a display
 * copy, which RefreshDisplay rebuilds after each change of text or password mode.
 */
#include "Hud/Controls/CCustomControl.h"

#include <cstring>

bool CCustomControl::s_bIsEditMode = false;

CCustomControl::CCustomControl(Type type, int x, int y, int width, int height, int a, int b, bool flagA, bool flagB)
    : m_type(type), m_values{x, y, width, height, a, b}, m_flags{flagA, flagB}
{
}

CCustomEditBox::CCustomEditBox(int x, int y, int width, int height, int a, int b, bool flagA, bool flagB)
    : CCustomControl(kEditBox, x, y, width, height, a, b, flagA, flagB)
{
}

// A null value empties the box, and longer text is cut without an error.
void CCustomEditBox::SetValue(char const* value)
{
    // The value holds 256 characters and its terminator.
    m_value.assign(value ? value : "", value ? strnlen(value, kValueSize - 1) : 0);
    RefreshDisplay();
}

void CCustomEditBox::SetPassword(bool on)
{
    m_password = on;
    RefreshDisplay();
}

void CCustomEditBox::RefreshDisplay()
{
    m_display = m_password ? std::string(m_value.size(), '*') : m_value;
}
