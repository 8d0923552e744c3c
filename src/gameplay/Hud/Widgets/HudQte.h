#pragma once
// The state of a running quick-time event: -1 none, 0 tap, 1 to 8 drag in one direction,
// 9 shake, 10 tilt down, 11 tilt up. The gyroscopic kinds need the gyroscope and the player's
// gyroscopic aiming; without them they become a tap. Their success is measured from the
// gyroscope's smoothed pitch and roll changes (radians in, degrees kept).
class HudQte {
public:
    static constexpr int kNone = -1;
    static constexpr int kTap = 0;
    static constexpr int kShake = 9;
    static constexpr int kTiltDown = 10;
    static constexpr int kTiltUp = 11;
    static constexpr float kRadToDeg = 57.295776f;

    // Starts a QTE of the type; pitch and roll are the gyroscope's current smoothed changes.
    void Reset(int type, bool gyroAim, float pitch, float roll);
    void End() { m_state = kNone; }
    int GetState() const { return m_state; }
    bool IsDrag() const { return m_state >= 1 && m_state <= 8; }
    bool IsGyro() const { return m_state >= kShake; }
    // The slider's direction mask of a drag QTE (1 << (type - 1)); 0 for another kind.
    int DragMask() const { return IsDrag() ? 1 << (m_state - 1) : 0; }
    // One frame of a gyroscopic QTE; true when it succeeded.
    bool UpdateGyro(float pitch, float roll);

private:
    int m_state = kNone;
    float m_lastPitch = 0.0f;
    float m_lastRoll = 0.0f;
    float m_shake = 0.0f;
    float m_tilt = 0.0f;
};
