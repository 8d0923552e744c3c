/*
 * Shows a progress bar through two movie clips, one for the bar and one for its caption. The
 * percentage from the base class is written to a member of the bar clip, while showing and hiding
 * go through its timeline labels.
 */
#include "Hud/Controls/ProgressBarSWF.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"

#include <cmath>

ProgressBarSWF::ProgressBarSWF(vecta::CharacterHandle bar, vecta::CharacterHandle text, Clock clock)
    : ProgressBar(std::move(clock)), m_bar(std::move(bar)), m_text(std::move(text))
{
    if (m_text.isValid())
        m_text.setVisible(false);
}

void ProgressBarSWF::_SetValue(float percent)
{
    double current = 0;
    // A clip without a number there is left alone.
    if (!m_bar.isValid() || !ClipMember::GetNumber(m_bar, "TimeBarValue", current) || std::isnan(current))
        return;
    // At 30 percent a plain bar writes 30 and a reversed one 70.
    ClipMember::Set(m_bar, "TimeBarValue", vecta::ASValue(static_cast<double>(IsReversed() ? 100.0f - percent : percent)));
}

void ProgressBarSWF::Show(ProgressBarPart part)
{
    if ((part & kBar) && m_bar.isValid()) {
        m_bar.setVisible(true);
        m_bar.gotoAndPlay(MenuBase::ShowLabel());
    }
    if ((part & kText) && m_text.isValid())
        m_text.setVisible(true);
}

void ProgressBarSWF::Hide(ProgressBarPart part)
{
    // The bar stays visible until its hiding animation takes it away.
    if ((part & kBar) && m_bar.isValid())
        m_bar.gotoAndPlay(MenuBase::HideLabel());
    if ((part & kText) && m_text.isValid())
        m_text.setVisible(false);
}

bool ProgressBarSWF::IsVisible(ProgressBarPart part) const
{
    if ((part & kBar) && !m_bar.isVisible())
        return false;
    // Asked for both parts, a hidden bar has already answered false; a missing text clip does not
    // count against the result.
    if ((part & kText) && m_text.isValid())
        return m_text.isVisible();
    return true;
}

void ProgressBarSWF::SetText(char const* text)
{
    (void)text;
}

char const* ProgressBarSWF::GetText() const
{
    if (!m_text.isValid())
        return nullptr;
    // Copied into a member so that the pointer outlives this call; the next call overwrites it.
    m_shownText = m_text.getText().c_str();
    return m_shownText.c_str();
}
