/*
 * Carries HUD clip requests to the Flash player through handles. FindClip looks a path up from the
 * screen clip and wraps only a valid result. The Invoke variants convert their arguments to script
 * values and meet in Call, which fetches the character and a script environment anew each time. No
 * character pointer is kept between calls, so once the handle yields none, member writes and
 * method calls do nothing.
 */
#include "Hud/Layout/HudClipVecta.h"

#include "vecta/front/ZirazuZI.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASValue.h"

HudClipVecta::HudClipVecta(vecta::CharacterHandle const& clip, vecta::CharacterHandle const& screen)
    : m_clip(clip), m_screen(screen)
{
}

void HudClipVecta::SetMember(char const* name, double value)
{
    if (vecta::Character* c = m_clip.getCharacter())
        c->setMember(vecta::String(name), vecta::ASValue(value));
}

void HudClipVecta::SetMember(char const* name, bool value)
{
    if (vecta::Character* c = m_clip.getCharacter())
        c->setMember(vecta::String(name), vecta::ASValue(value));
}

// With no character, or no environment on the clip or up its parent chain, the method is silently
// not called; the caller gets no sign of it.
void HudClipVecta::Call(char const* method, vecta::ASValue const* arguments, int count)
{
    vecta::Character* c = m_clip.getCharacter();
    if (!c)
        return;
    vecta::ASEnvironment* env = c->getEnvironment();
    // A clip without a timeline of its own runs its methods in its parent's environment.
    for (vecta::CharacterHandle p = m_clip.getParent(); !env && p.isValid(); p = p.getParent())
        env = p.getCharacter()->getEnvironment();
    if (!env)
        return;
    vecta::call_method(env, c, method, arguments, count);
}

void HudClipVecta::Invoke(char const* method, double argument)
{
    vecta::ASValue const value(argument);
    Call(method, &value, 1);
}

void HudClipVecta::Invoke(char const* method, char const* argument)
{
    vecta::ASValue const value(argument ? argument : "");
    Call(method, &value, 1);
}

void HudClipVecta::InvokeValues(char const* method, Value const* arguments, int count)
{
    constexpr int kMaxArguments = 8;
    vecta::ASValue values[kMaxArguments];
    // A negative count becomes 0 and a larger one is cut: of 10 arguments the first 8 are passed
    // and the last 2 dropped, which keeps the writes inside the fixed array.
    int const n = count < 0 ? 0 : count > kMaxArguments ? kMaxArguments : count;
    for (int i = 0; i < n; ++i) {
        Value const& v = arguments[i];
        switch (v.kind) {
        case Value::kNumber: values[i] = vecta::ASValue(v.number); break;
        case Value::kText: values[i] = vecta::ASValue(v.text.c_str()); break;
        case Value::kBool: values[i] = vecta::ASValue(v.flag); break;
        }
    }
    Call(method, values, n);
}

void HudClipVecta::SetText(char const* text, bool html)
{
    if (html)
        m_clip.setHtml(text ? text : "");
    else
        m_clip.setText(text ? text : "");
}

HudClip::Bounds HudClipVecta::GetBounds() const
{
    vecta::Rect r;
    m_clip.getBound(&r);
    // The position is subtracted to make the bound relative: x_min 120 with the clip at x 100
    // gives left 20.
    vecta::Point const p = m_clip.getPosition();
    return {r.x_min - p.x, r.y_min - p.y, r.x_max - p.x, r.y_max - p.y};
}

void HudClipVecta::GetParentWorldPosition(float& x, float& y) const
{
    vecta::Point const p = m_clip.getParent().getWorldPosition();
    x = p.x;
    y = p.y;
}

bool HudClipVecta::IsTopLevel() const
{
    // While the screen handle is invalid no clip counts as top-level, whatever its parent is.
    return m_screen.isValid() && m_clip.getParent() == m_screen;
}

std::unique_ptr<HudClip> HudClipSourceVecta::FindClip(char const* path)
{
    vecta::CharacterHandle const clip = m_player.find(path, m_screen);
    if (!clip.isValid())
        return nullptr;
    return std::make_unique<HudClipVecta>(clip, m_screen);
}
