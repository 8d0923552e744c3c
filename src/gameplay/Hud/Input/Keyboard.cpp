/*
 * Edits a short text one key at a time and mirrors it into a fixed, zero-terminated display
 * buffer. Keys enter through TabletKeyBoard, which prefers the keyboard set by SetTabletKeyboard
 * and falls back to the application's own. Enter hides the keyboard but keeps the text.
 */
#include "Hud/Input/Keyboard.h"

#include "App/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool g_virtualKeyboardShown = false;
Keyboard* g_keyboard = nullptr;

bool Accepted(int key)
{
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == '_' ||
           key == '.';
}

} // namespace

bool IsVirtualKeyboardShown()
{
    return g_virtualKeyboardShown;
}

int Keyboard::GetScreenWidth()
{
    return Application::s_instance ? Application::s_instance->GetScreenWidth() : Application::kScreenWidth;
}

int Keyboard::GetScreenHeight()
{
    return Application::s_instance ? Application::s_instance->GetScreenHeight() : Application::kScreenHeight;
}

void Keyboard::ShowKeyboard()
{
    m_shown = m_capturing = true;
    g_virtualKeyboardShown = true;
    // Only that capture began: the text may be a password.
    std::printf("String Captured\n");
}

void Keyboard::SetKeyboardText(char const* text)
{
    m_text.clear();
    // The limit depends on m_mode, so the mode must be set first: a 20-character seed is cut to 15
    // unless the mode is long.
    if (text)
        m_text.assign(text, strnlen(text, static_cast<std::size_t>(GetMaxTextLength())));
}

void Keyboard::HandleChar(int key)
{
    if (key == kEnterKey) {
        g_virtualKeyboardShown = false;
        if (g_keyboard)
            g_keyboard->m_shown = false;
        else
            m_shown = false;
    } else if (Accepted(key)) {
        if (GetLength() < GetMaxTextLength())
            m_text.push_back(static_cast<char>(key));
    } else if (key == kBackspaceKey) {
        if (!m_text.empty())
            m_text.pop_back();
    }
    // Zeroing the whole buffer first removes the tail of a longer earlier text, and copying at
    // most 511 of its 512 bytes keeps the terminator.
    std::memset(m_displayText, 0, sizeof m_displayText);
    if (!m_text.empty())
        std::memcpy(m_displayText, m_text.data(), std::min(m_text.size(), sizeof m_displayText - 1));
}

void SetTabletKeyboard(Keyboard* keyboard)
{
    g_keyboard = keyboard;
}

void TabletKeyBoard(int key)
{
    Keyboard* keyboard = g_keyboard;
    if (!keyboard && Application::s_instance)
        keyboard = Application::s_instance->GetKeyboard();
    if (keyboard)
        keyboard->HandleChar(key);
}
