#pragma once
// The player's pellets on the screen: each lands at a random point of the weapon's cone around
// the aim point and hits, nearest first, every target in range whose head, chest or legs hold
// it. Targets it passes close by (within their chest box scaled 3 times or legs box scaled 4
// times) hear the bullet and are alarmed.
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/TargetScreenBoxes.h"

#include <vector>

class CharacterContext;

class PelletRoll {
public:
    using vec2 = TargetScreenBoxes::vec2;

    // The aim point plus (rand() % 100) / 100 of the cone radius at a whole-degree angle.
    static vec2 PelletPoint(vec2 const& aim, float coneRadius, CharacterContext& context);
    // Fills up to capacity hits for the point from targets sorted nearest first; maxRange <= 0
    // means no range limit.
    static int Resolve(TargetScreenBoxes const& boxes, Character& shooter, std::vector<Character*> const& targets,
                       float maxRange, vec2 const& point, CharacterShot::Hit* out, int capacity);
};
