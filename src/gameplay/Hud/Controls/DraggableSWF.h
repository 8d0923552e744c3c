#pragma once
// A slider the finger drags along allowed directions; its position is a value from 0 to 100
// shown as the clip's frame, read by the HUD to swap weapons and resolve drag gestures.
// Directions are numbered clockwise from up (0 up ... 7 up-left, 8 none); bit 1 << d allows d.
#include "Hud/Controls/HUDControlSWF.h"

namespace lumora::scene {
class ISceneNode;
}

class DraggableSWF : public HUDControlSWF {
public:
    enum SlideState { kReturnToCentre = 0, kSlideTo0 = 1, kSlideTo100 = 2, kHeld = 3 };

    using HUDControlSWF::HUDControlSWF;
    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override;
    float GetDraggableDistance() const;
    int GetDraggableDirection() const;
    void swapWeapon();
    void UpdateSelf(int ms) override;
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    void ProcessScriptInstruction(int id, int param, char const* text) override;

    void SetDrag(int threshold, int range, int directionBits);
    int GetDirectionBits() const { return m_directionBits; }
    int GetDragThreshold() const { return m_dragThreshold; }
    int GetDragRange() const { return m_dragRange; }
    int GetSliderValue() const { return m_sliderValue; }
    void SetSliderValue(int value) { m_sliderValue = value; }
    int m_slideState = kReturnToCentre;
    lumora::scene::ISceneNode* m_followNode = nullptr;

private:
    int m_dragRange = 100;
    int m_directionBits = 0;
    int m_dragThreshold = 0;
    int m_sliderValue = 50;
};
