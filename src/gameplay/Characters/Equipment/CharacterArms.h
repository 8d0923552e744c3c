#pragma once
// What a character asks of its first-person arms rig: the camera effects its hits, shots, jumps
// and sprints start and stop. The rig (a game object above the characters) implements this beside
// its game object, so the character's rules reach it through m_fpArms without knowing its class.
class Character;

namespace lumora::scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace lumora::scene

class CharacterArms {
public:
    virtual ~CharacterArms() = default;
    // False while another shake runs; direction in degrees relative to the view.
    virtual bool Shake(int type, float intensity) = 0;
    virtual bool Shake(int type, float intensity, float directionDeg) = 0;
    virtual void StopAllCameraShake() = 0;
    virtual void StartShootingDamping(float yawMin, float yawMax, float tiltMin, float tiltMax, int time) = 0;
    virtual void StopShootingDamping() = 0;
    virtual bool IsShootingDampingActive() const = 0;
    virtual void StartCameraRecoil() = 0;
    virtual void StartJumpDownBounce() = 0;
    virtual void StopJumpDownBounce() = 0;
    virtual void StartSprintFOV() = 0;
    virtual void StopSprintFOV() = 0;
    // After the owner jumped or turned at once: level view, the rig at the owner again.
    virtual void ResetPitchAndSnap() = 0;
    // The rig put at its owner again and its model placed there (the owner rides something).
    virtual void SnapToOwner() {}
    // How far the owner's crouch lowers the view now (0 standing, negative crouched).
    virtual float CrouchDrop() const { return 0.0f; }
    // The rig's model drawn in the first-person overlay (off in cutscenes, where it is seen in
    // the world).
    virtual void SetOverlay(bool on) = 0;
    // A kill by the owner's shot may be filmed; eligible for head shots.
    virtual void TryStartKillCam(Character* victim, bool eligible) = 0;
    // Kill cameras may start again (a level script's switch).
    virtual void AllowKillCam() {}
    // The view's turn is counted afresh from now (on), or no longer; the totals about x and y
    // since then, in whole degrees.
    virtual void RotationCheck(bool on) { (void)on; }
    virtual int GetTotalXRotation() const { return 0; }
    virtual int GetTotalYRotation() const { return 0; }

    // The rig's scene side (null before it is bound): its model, where weapons are attached;
    // its first-person camera; the iron-sight camera of weapons without their own and its up
    // node; whether the first-person view is the one drawn.
    virtual lumora::scene::ISceneNode* GetModelNode() const = 0;
    virtual lumora::scene::ICameraSceneNode* GetCamera() const = 0;
    virtual lumora::scene::ICameraSceneNode* GetWeaponCamera() const = 0;
    virtual lumora::scene::ISceneNode* GetCameraUpNode() const = 0;
    virtual bool HasCameraFocus() const = 0;
    // The height of the floor the arms' owner stands on as the view follows it.
    virtual float GetFollowFloorY() const = 0;
    // The view turned back to the rig's base rotation.
    virtual void ResetCamera() {}
    // The spine's smoothed lag behind turning starts again from rest (a change of sight).
    virtual void ResetAimOffset() {}
    // Above 0 while the rig's camera moves on its own (the kill camera).
    virtual int CameraTransitionCounter() const { return 0; }

    // The rig of a character's m_fpArms, or null.
    template <class Object>
    static CharacterArms* Of(Object* fpArms)
    {
        return dynamic_cast<CharacterArms*>(fpArms);
    }
};
