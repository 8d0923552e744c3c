/*
 * Links the live HUD controls to the custom HUD file. PresentControls settles which controls take
 * part and in what order; Save turns them into records, and Load pairs records with them by index.
 * Both must therefore run while the layout named by the resource id is the live one, or positions
 * end up on the wrong controls.
 */
#include "Hud/Layout/HudCustomLayout.h"

#include "Hud/Layout/CustomHudFile.h"
#include "Hud/Controls/HUDEngine.h"

#include "vnwebtools/SafeFile.h"

#include <cstdio>

std::vector<HUDControl*> HudCustomLayout::PresentControls(HUDEngine const& engine)
{
    std::vector<HUDControl*> controls;
    for (char const* name : CustomHudFile::kControlOrder)
        if (HUDControl* c = engine.FindControlByName(name))
            controls.push_back(c);
    return controls;
}

bool HudCustomLayout::Save(HUDEngine const& engine, std::string const& path, int resource)
{
    std::vector<CustomHudFile::Record> records;
    for (HUDControl* c : PresentControls(engine)) {
        HUDControl::Vec const p = c->GetRelativePosition();
        // Only widths are compared: a control 90 wide with a default width of 60 is stored as 1.5.
        float const d = c->GetDefaultSize().X;
        // A control without a default width keeps scale 1 rather than writing a division by zero.
        float const scale = d > 0.0f ? c->GetSize().X / d : 1.0f;
        records.push_back({p.X, p.Y, scale});
    }
    if (vnwt::WriteFileAtomically(path, CustomHudFile::Write(resource, records)))
        return true;
    std::fprintf(stderr, "custom HUD file %s not written\n", path.c_str());
    return false;
}

bool HudCustomLayout::Load(HUDEngine const& engine, std::string const& path, int resource)
{
    std::string bytes;
    if (!vnwt::ReadWholeFile(path, bytes))
        return false;
    std::vector<HUDControl*> const controls = PresentControls(engine);
    std::vector<CustomHudFile::Record> records;
    // Success yields exactly controls.size() records, so the loop below can index both lists
    // together.
    if (!CustomHudFile::Read(bytes, resource, controls.size(), records))
        return false;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        HUDControl* c = controls[i];
        c->SetRelativePosition({records[i].x, records[i].y});
        // The stored scale is measured against the default width, so the current scale is reset
        // before it is applied.
        c->ResetScale(true);
        float scale = records[i].scale;
        c->AdjustScale(scale, true, true);
    }
    return true;
}

void HudCustomLayout::Reset(HUDEngine const& engine)
{
    for (HUDControl* c : PresentControls(engine))
        c->ResetRelativePositionAndSize();
}
