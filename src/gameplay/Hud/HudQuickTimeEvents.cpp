// Quick-time events: an object's script asks the player to tap a target ("ClickableQTE"), drag a
// slider one way ("DraggableQTE"), or shake or tilt the device. The target stands at the object's
// dummy (following it) or at a point of the screen; the player's answer (event 34, or the
// gyroscope's movement) succeeds the world's event, and its end shows success or failure.
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Data/GameSettings.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Input/GyroscopeBase.h"
#include "Level/WorldQueries.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"
#include "World/WorldScene.h"

namespace {

// An event starts at an object's dummy or at a fixed screen point, and both routes go through
// ResetQTEInput, which readies either the slider or the tap target. State is split between m_qte,
// the followed object and dummy, and the world's active flag and result. UpdateQuickTimeEvent
// keeps the control on its object while the event runs. QTEClicked stores the answer and calls
// EndQTE, which plays the outcome, whereas ClearQTE drops the event without showing one.
constexpr int kQteAnswerEvent = 34;
constexpr int kDragThreshold = 100;

} // namespace

ClickableObject* Hud::QteTapTarget() const
{
    return m_engine ? dynamic_cast<ClickableObject*>(m_engine->FindControlByName("ClickableQTE")) : nullptr;
}

DraggableSWF* Hud::QteSlider() const
{
    return m_engine ? dynamic_cast<DraggableSWF*>(m_engine->FindControlByName("DraggableQTE")) : nullptr;
}

GyroscopeBase const* Hud::QteGyroscope() const
{
    // Null covers an absent gyroscope, a disabled one and a player who turned gyro aiming off, so
    // callers need a single test.
    Application const* app = Application::s_instance;
    GameSettings const* settings = GameSettings::GetInstance();
    if (!app || !app->IsGyroscopeEnabled() || !settings || !settings->m_gyroAiming)
        return nullptr;
    return app->GetGyroscope();
}

void Hud::ResetQTEInput(int type)
{
    if (ClickableObject* tap = QteTapTarget()) {
        if (tap->GetTargetObject()) {
            tap->DeActivate();
            tap->SetObjectToTarget(nullptr);
        }
    }
    m_qteObject = nullptr;
    m_qteDummy = -1;
    if (DraggableSWF* slider = QteSlider())
        slider->DeActivate();
    GyroscopeBase const* gyro = QteGyroscope();
    // Reset must come before IsDrag, which depends on the new type. The current smoothed pitch and
    // roll go in with it, or zeros when there is no gyroscope.
    m_qte.Reset(type, gyro != nullptr, gyro ? gyro->getDPitchSmoothed() : 0.0f, gyro ? gyro->getDRollSmoothed() : 0.0f);
    if (m_qte.IsDrag()) {
        if (DraggableSWF* slider = QteSlider()) {
            slider->Activate();
            slider->SetVisible(true);
            // The event sets the threshold and the direction; the slide stays the layout's.
            slider->SetDrag(kDragThreshold, slider->GetDragRange(), m_qte.DragMask());
        }
    } else if (ClickableObject* tap = QteTapTarget()) {
        tap->Activate();
        tap->SetVisible(true);
    }
    // The result is -1 until there is an answer; QTEClicked then writes 1 for success or 0 for
    // failure.
    if (m_world)
        m_world->SetQteResult(-1);
}

void Hud::StartQTE(GameObject& object, char const* dummy, float x, float y, int type)
{
    // A dummy name wins over the coordinates: x and y are used just when it is null or empty.
    if (dummy && *dummy) {
        StartQTE(&object, object.FindDummy(dummy), type);
        return;
    }
    StartQTE(Vec{x, y}, type);
}

void Hud::StartQTE(GameObject* object, int dummy, int type)
{
    // Must come first, since the reset clears the object and dummy assigned below. It also
    // activates one of the two controls, and the IsActive tests rely on that to find the right
    // one.
    ResetQTEInput(type);
    m_qteObject = object;
    m_qteDummy = dummy;
    if (ClickableObject* tap = QteTapTarget(); tap && tap->IsActive()) {
        tap->SetAnim(m_qte.GetState(), 0);
    } else if (DraggableSWF* slider = QteSlider(); slider && slider->IsActive()) {
        // The clip counts its icons from zero, so state 1 asks for icon 0.
        if (HudClip* clip = slider->GetClip())
            clip->Invoke("setIcon", static_cast<double>(m_qte.GetState() - 1));
    }
    // Places the control at once instead of leaving it at its old position until the next update.
    FollowQteTarget();
    if (m_world) {
        m_world->SetQteResult(-1);
        m_world->SetQteActive(true);
    }
}

void Hud::StartQTE(Vec screenPos, int type)
{
    // The reset leaves m_qteObject null, so later calls to FollowQteTarget return early and the
    // control keeps this fixed point.
    ResetQTEInput(type);
    if (ClickableObject* tap = QteTapTarget(); tap && tap->IsActive()) {
        tap->SetAnimFrame(m_qte.GetState());
        tap->SetPosToTarget(screenPos);
    } else if (DraggableSWF* slider = QteSlider(); slider && slider->IsActive()) {
        // Detached from any node it followed, so that the position set next is the one that holds.
        slider->m_followNode = nullptr;
        slider->SetPosition(screenPos.X, screenPos.Y);
    }
    if (m_world) {
        m_world->SetQteResult(-1);
        m_world->SetQteActive(true);
    }
}

bool Hud::QteTargetPoint(Vec& hud) const
{
    if (!m_qteObject)
        return false;
    LevelSceneObject const* model = m_qteObject->Get3DObject();
    // Without a model or with a negative dummy index, the object's own position is used.
    GameObject::vec3 const at =
        model && m_qteDummy >= 0 ? model->GetNodeAbsolute(m_qteDummy).getTranslation() : m_qteObject->GetPosition();
    Vec pixels;
    // When the point has no place on screen, hud is left untouched and the control stays where it
    // last was.
    if (!GetTargetView().ScreenPoint(at, pixels))
        return false;
    // Converts screen pixels to HUD units axis by axis: x of 400 with a factor of 0.5 becomes 200.
    hud = {pixels.X * m_displayScaledFactorX, pixels.Y * m_displayScaledFactorY};
    return true;
}

void Hud::FollowQteTarget()
{
    Vec point;
    if (!QteTargetPoint(point))
        return;
    if (ClickableObject* tap = QteTapTarget(); tap && tap->IsActive())
        tap->SetPosToTarget(point);
    else if (DraggableSWF* slider = QteSlider(); slider && slider->IsActive())
        slider->SetPosition(point.X, point.Y);
}

void Hud::QTEClicked(bool success)
{
    // Stored before EndQTE, which reads it back to choose between the success and failure
    // animations.
    if (m_world)
        m_world->SetQteResult(success ? 1 : 0);
    EndQTE();
}

void Hud::EndQTE()
{
    bool succeeded = false;
    if (m_world) {
        if (m_world->IsQteActive())
            WorldQueries(*m_world).EndQTE();
        succeeded = m_world->GetQteResult() != 0;
    }
    // The casts give both pointers the common type that the braced list needs; a null one is
    // dropped by the test inside.
    for (HUDControl* control : {static_cast<HUDControl*>(QteTapTarget()), static_cast<HUDControl*>(QteSlider())})
        if (auto* swf = dynamic_cast<HUDControlSWF*>(control); swf && swf->IsActive())
            swf->SetAnim(7, succeeded ? "Success" : "Fail", 0);
    m_qte.End();
    m_qteObject = nullptr;
    m_qteDummy = -1;
}

void Hud::ClearQTE()
{
    if (m_world && m_world->IsQteActive())
        WorldQueries(*m_world).EndQTE();
    // Deactivates the controls directly, with no closing animation.
    for (HUDControl* control : {static_cast<HUDControl*>(QteTapTarget()), static_cast<HUDControl*>(QteSlider())})
        if (control && control->IsActive())
            control->DeActivate();
    m_qte.End();
    m_qteObject = nullptr;
    m_qteDummy = -1;
}

void Hud::UpdateGyroscopicQTEInputs()
{
    GyroscopeBase const* gyro = QteGyroscope();
    // A sufficient movement raises the same event as the player's answer on screen, so both are
    // handled along one path.
    if (gyro && m_qte.UpdateGyro(gyro->getDPitchSmoothed(), gyro->getDRollSmoothed()))
        SetEvent(kQteAnswerEvent);
}

void Hud::UpdateQuickTimeEvent()
{
    // No event is running, so there is no target to move.
    if (m_qte.GetState() == HudQte::kNone)
        return;
    FollowQteTarget();
}
