#pragma once
// A character firing a rocket (a rocket launcher's shot, a rocket turret, a scripted bomber): a
// pooled rocket of the metatype is owned, placed at the launch point, aimed and sent off with
// the homing values of the held weapon; the player's rocket homes on the HUD's locked-on target.
// The character's turret use is told by whoever drives the turret.
class Character;
class Rocket;

class RocketShot {
public:
    static constexpr float kTurretDrop = 75.0f;
    static constexpr int kTurretSound = 70;
    static constexpr int kMatchRequestMetatype = 1545;

    explicit RocketShot(Character& shooter, bool onTurret = false) : m_c(shooter), m_onTurret(onTurret) {}

    // The default rocket of a shooter.
    static int DefaultMetatype(bool player, bool onTurret, bool inMatch);
    // rocketType: a rocket metatype, negative for the default one. Null when the pool has no
    // free rocket or the match refused the launch.
    Rocket* ShootRocket(int rocketType);

private:
    Character& m_c;
    bool m_onTurret;
};
