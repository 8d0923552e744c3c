/*
 * Builds control trees from layout resources, owns them on a stack and connects touches to their
 * controls. Each Update first carries out the queued stack requests, then gives the root its
 * context, assigns the touches and updates the root. The touch table links touch ids to plain
 * control pointers, and the pinch control is another such pointer, so both must be cleared before
 * a tree is destroyed, which Pop does. Loading is recursive and all or nothing: one bad record
 * discards the whole tree.
 */
#include "Hud/Controls/HUDEngine.h"

#include "Hud/Controls/HUDControlIds.h"
#include "App/Application.h"
#include "Data/DataStream.h"
#include "Data/FileStream.h"
#include "Data/ResourcePath.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudRandomIconsSWF.h"
#include "Hud/Aim/ReticleTargetter.h"
#include "Hud/Input/Thumbstick.h"
#include "Hud/Input/ThumbstickBase.h"
#include "Hud/Input/ThumbstickTip.h"
#include "Hud/Input/TouchPad.h"
#include "Hud/Input/TouchScreenWin32.h"

#include <cmath>
#include <cstdio>

namespace {

// One line naming the file, so a player can tell which data file is damaged.
void LogRefused(int resource, std::string const& why)
{
    // A null path is replaced because printing a null string with %s is undefined.
    char const* path = resources::GetResourcePath(resource);
    std::fprintf(stderr, "HUD layout %d (%s) refused: %s\n", resource, path ? path : "no such resource", why.c_str());
}

} // namespace

HUDEngine::HUDEngine(Hud& hud, TouchScreenBase* tracker) : m_hud(hud), m_tracker(tracker) {}

HUDEngine::~HUDEngine()
{
    // Goes through Pop so that touches are released while the controls still exist.
    PopAll();
}

// A tracker given at construction wins over the application's. The result can be null, which
// callers must test.
TouchScreenBase* HUDEngine::GetTracker() const
{
    if (m_tracker)
        return m_tracker;
    return Application::s_instance ? Application::s_instance->GetTouchScreen() : nullptr;
}

std::unique_ptr<HUDControl> HUDEngine::CreateControl(int kind, HUDControl* parent)
{
    if (kind != 0)
        return nullptr;
    // Makes a plain control of type 0, a number that layout records cannot carry.
    return std::make_unique<HUDControlSWF>(0, *this, parent);
}

// A new type also needs the range check in HUDControlBase::Read, a case in IntCount and, if it has
// a text, an entry in HasText.
std::unique_ptr<HUDControl> HUDEngine::CreateControlOfType(int type, HUDControl* parent)
{
    switch (type) {
    case HudControlType::SWF:
    case HudControlType::SWF_3:
    case HudControlType::SWF_4: return std::make_unique<HUDControlSWF>(type, *this, parent);
    case HudControlType::RANDOM_ICONS: return std::make_unique<HudRandomIconsSWF>(type, *this, parent);
    case HudControlType::THUMBSTICK: return std::make_unique<Thumbstick>(type, *this, parent);
    case HudControlType::THUMBSTICK_BASE: return std::make_unique<ThumbstickBase>(type, *this, parent);
    case HudControlType::THUMBSTICK_TIP: return std::make_unique<ThumbstickTip>(type, *this, parent);
    case HudControlType::TOUCH_PAD: return std::make_unique<TouchPad>(type, *this, parent);
    case HudControlType::CLICKABLE: return std::make_unique<ClickableObject>(type, *this, parent);
    case HudControlType::RETICLE_TARGETTER: return std::make_unique<ReticleTargetter>(type, *this, parent);
    case HudControlType::DRAGGABLE: return std::make_unique<DraggableSWF>(type, *this, parent);
    default: return nullptr;
    }
}

std::unique_ptr<HUDControl> HUDEngine::CreateAndLoadControl(int resource, int param)
{
    ResStream res(resource);
    if (!res.IsValid()) {
        LogRefused(resource, "the resource is missing");
        return nullptr;
    }
    DataStream stream(res, DataStream::kLittleEndian);
    return CreateAndLoadControl(stream, nullptr, resource, param);
}

std::unique_ptr<HUDControl> HUDEngine::CreateAndLoadControl(DataStream& stream, HUDControl* parent, int resource, int)
{
    std::string error;
    // LoadRecord only fills in the reason; it is logged once here, however deep the failure was.
    std::unique_ptr<HUDControl> tree = LoadRecord(stream, parent, 0, error);
    if (!tree)
        LogRefused(resource, error);
    return tree;
}

std::unique_ptr<HUDControl> HUDEngine::LoadRecord(DataStream& stream, HUDControl* parent, int depth,
                                                  std::string& error)
{
    // Bounds the recursion, so a deeply nested layout cannot exhaust the call stack. The root has
    // depth 0, so the deepest accepted level is kMaxDepth - 1.
    if (depth >= kMaxDepth) {
        error = "the tree is too deep";
        return nullptr;
    }
    Structs::HUDControlBase record;
    Structs::HUDControlTypeFields fields;
    if (!record.Read(stream, error) || !fields.Read(stream, record.type, error))
        return nullptr;
    std::unique_ptr<HUDControl> control = CreateControlOfType(record.type, parent);
    if (!control) {
        error = "unknown control type";
        return nullptr;
    }
    // The control takes its own data before its children are read, so each child is built under a
    // loaded parent.
    control->Load(record);
    control->LoadTypeFields(fields);
    std::int32_t const children = stream.ReadInt();
    if (stream.Failed() || children < 0 || children > HUDControl::kMaxChildren) {
        error = "impossible child count";
        return nullptr;
    }
    for (int i = 0; i < children; ++i) {
        std::unique_ptr<HUDControl> child = LoadRecord(stream, control.get(), depth + 1, error);
        // Returning here destroys this control, and each caller up the tree does the same with its
        // own.
        if (!child)
            return nullptr;
        control->AddChild(*child.release());
    }
    // Runs after the children have had theirs, so the order is bottom up; RefreshControl goes top
    // down.
    OnControlLoaded(control.get());
    return control;
}

bool HUDEngine::Push(std::unique_ptr<HUDControl> tree)
{
    if (!tree)
        return false;
    // The refused tree is destroyed on return, as this function already owns it.
    if (m_stackSize >= kMaxStack) {
        std::fprintf(stderr, "HUD layout stack is full: push refused\n");
        return false;
    }
    HUDControl* root = tree.get();
    // The tree is on the stack before Init runs. Resizing has to follow Init, because the clips it
    // scales are only found there.
    m_stack[m_stackSize++] = std::move(tree);
    root->Init();
    Application const* app = Application::s_instance;
    if (app && (app->GetFlashScaleX() != 1.0f || app->GetFlashScaleY() != 1.0f))
        root->ResizeHUD({app->GetFlashScaleX(), app->GetFlashScaleY()}, true);
    return true;
}

bool HUDEngine::Push(int resource, int param)
{
    return Push(CreateAndLoadControl(resource, param));
}

void HUDEngine::Pop()
{
    EnsureNotRendering();
    if (m_stackSize == 0)
        return;
    // Touches are unmapped while the tree is alive, since that calls ResetTouchInfo on its
    // controls. The pinch control may point into the same tree, so it is dropped as well.
    UnmapAllTouch();
    m_pinchControl = nullptr;
    m_stack[--m_stackSize].reset();
    if (m_stackSize == 0)
        m_frameCount = 0;
}

void HUDEngine::PopAll()
{
    EnsureNotRendering();
    while (m_stackSize > 0)
        Pop();
}

bool HUDEngine::Switch(int resource, int param)
{
    // The old trees go first, so a layout that fails to load leaves the stack empty and returns
    // false.
    PopAll();
    return Push(resource, param);
}

// Queues a stack change for the start of the next Update, so a control can ask for its own layout
// to go without being destroyed in the middle of its update. False means the queue is full.
bool HUDEngine::Request(int kind, int a, int b)
{
    if (m_requestCount >= kMaxRequests) {
        std::fprintf(stderr, "HUD layout requests are full: request %d refused\n", kind);
        return false;
    }
    m_requests[m_requestCount++] = {kind, a, b};
    return true;
}

void HUDEngine::ProcessRequests()
{
    int const count = m_requestCount;
    m_requestCount = 0;
    for (int i = 0; i < count; ++i) {
        PendingRequest const r = m_requests[i];
        switch (r.kind) {
        case kRequestPush: Push(r.a, r.b); break;
        case kRequestPopAll: PopAll(); break;
        case kRequestPopAllPush:
            PopAll();
            Push(r.a, r.b);
            break;
        // A pop request removes the top tree (index -1, or the top's own index); a tree below
        // the top cannot be taken out from under it, so other indices are dropped.
        case kRequestPop:
            if (r.a == -1 || r.a == m_stackSize - 1)
                Pop();
            break;
        default: break;
        }
    }
}

void HUDEngine::InitAll()
{
    for (int i = 0; i < m_stackSize; ++i)
        m_stack[i]->Init();
}

HUDControl* HUDEngine::FindControlByName(char const* name) const
{
    HUDControl* root = GetRoot();
    return root ? root->FindControlByName(name) : nullptr;
}

HUDControl* HUDEngine::FindControlByType(int type) const
{
    HUDControl* root = GetRoot();
    return root ? root->FindControlByType(type) : nullptr;
}

HUDControl* HUDEngine::CollideCursor(float x, float y, bool mapped) const
{
    HUDControl* root = GetRoot();
    return root ? root->CollideTouchPoint({x, y}, mapped, -1) : nullptr;
}

// An id of -1 marks a free slot, so the table searches exclude it and asking for -1 finds nothing.
bool HUDEngine::IsTouchMapped(int id) const
{
    for (TouchEntry const& e : m_touches)
        if (e.id == id && e.id != -1)
            return true;
    return false;
}

HUDControl* HUDEngine::GetMappedControl(int id) const
{
    for (TouchEntry const& e : m_touches)
        if (e.id == id && e.id != -1)
            return e.control;
    return nullptr;
}

bool HUDEngine::IsControlMapped(HUDControl const* control) const
{
    for (TouchEntry const& e : m_touches)
        if (e.id != -1 && e.control == control)
            return true;
    return false;
}

// Takes the first free slot without looking for the same id elsewhere, so callers should test
// IsTouchMapped first, as AssignTouches does. False means the table is full.
bool HUDEngine::MapTouch(int id, HUDControl* control)
{
    for (TouchEntry& e : m_touches) {
        if (e.id == -1) {
            e.id = id;
            e.control = control;
            return true;
        }
    }
    return false;
}

bool HUDEngine::RemapTouch(int id, HUDControl* to)
{
    for (TouchEntry& e : m_touches) {
        if (e.id != -1 && e.id == id) {
            HUDControl* previous = e.control;
            e.control = to;
            // The previous control is told after the entry has changed, so it no longer finds
            // itself as the holder.
            if (previous && previous != to)
                previous->UpdateTouchInfo();
            return true;
        }
    }
    return false;
}

// Moves only the first touch that the control holds; any further ones stay with it.
bool HUDEngine::RemapTouch(HUDControl* from, HUDControl* to)
{
    for (TouchEntry& e : m_touches) {
        if (e.id != -1 && e.control == from) {
            e.control = to;
            if (from && from != to)
                from->UpdateTouchInfo();
            return true;
        }
    }
    return false;
}

void HUDEngine::UnmapTouch(int id)
{
    for (TouchEntry& e : m_touches) {
        if (e.id != -1 && e.id == id) {
            // The pointer is copied because clearing the entry wipes it, and the slot is already
            // free when the control is told.
            HUDControl* control = e.control;
            e = TouchEntry{};
            if (control)
                control->ResetTouchInfo();
        }
    }
}

// Frees every touch held by the control, not just the first.
void HUDEngine::UnmapTouch(HUDControl* control)
{
    for (TouchEntry& e : m_touches) {
        if (e.id != -1 && e.control == control) {
            e = TouchEntry{};
            if (control)
                control->ResetTouchInfo();
        }
    }
}

void HUDEngine::UnmapAllTouch()
{
    for (TouchEntry& e : m_touches) {
        HUDControl* control = e.id != -1 ? e.control : nullptr;
        e = TouchEntry{};
        if (control)
            control->ResetTouchInfo();
    }
}

// Also tidies the table: when the tracker no longer knows the touch, or there is no tracker, the
// entry is freed, the control is reset and null is returned.
TouchScreenBase::_TouchPointInfo const* HUDEngine::GetTouchPointInfo(HUDControl* control)
{
    TouchScreenBase const* tracker = GetTracker();
    for (TouchEntry& e : m_touches) {
        if (e.id == -1 || e.control != control)
            continue;
        TouchScreenBase::_TouchPointInfo const* info = tracker ? tracker->getTouchPointInfo(e.id) : nullptr;
        if (!info) {
            e = TouchEntry{};
            if (control)
                control->ResetTouchInfo();
        }
        return info;
    }
    return nullptr;
}

void HUDEngine::RefreshControl(HUDControl* control)
{
    if (!control)
        return;
    OnControlLoaded(control);
    for (int i = 0; i < control->GetChildCount(); ++i)
        RefreshControl(control->GetChild(i));
}

void HUDEngine::RefreshAllControls()
{
    RefreshControl(GetRoot());
}

void HUDEngine::AssignTouches()
{
    TouchScreenBase* tracker = GetTracker();
    if (!tracker)
        return;
    bool const custom = m_hud.IsCustomMode();
    // In custom mode mappings change only with a single touch in the list. A second finger
    // therefore cannot take over a control while the two are pinching.
    bool const remapAllowed = !(custom && tracker->GetTouchListSize() != 1);
    Vec const f(m_hud.m_displayScaledFactorX, m_hud.m_displayScaledFactorY);
    int activeCount = 0;
    for (auto it = tracker->GetTouchListBegin(); it != tracker->GetTouchListEnd(); ++it) {
        TouchScreenBase::_TouchPointInfo const& info = it->second;
        if (!info.active) {
            // The entry is freed but the control keeps its touch info, so that its own update
            // in this frame sees the touch end.
            for (TouchEntry& e : m_touches)
                if (e.id != -1 && e.id == it->first)
                    e = TouchEntry{};
            continue;
        }
        // Scales the tracker's position by the display factors before the hit test.
        Vec const p = info.position * f;
        HUDControl* hit = CollideCursor(p.X, p.Y, IsTouchMapped(it->first));
        if (hit && remapAllowed) {
            if (IsTouchMapped(it->first))
                RemapTouch(it->first, hit);
            else
                MapTouch(it->first, hit);
        }
        ++activeCount;
        // The first active touch that yields a control decides what a pinch resizes, by hit or by
        // its existing mapping. The choice holds as long as the two-finger pinch goes on.
        if (!m_pinchControl)
            m_pinchControl = hit ? hit : GetMappedControl(it->first);
    }
    if (custom && activeCount == 2 && m_pinchControl && tracker->GetTouchListSize() >= 2) {
        auto first = tracker->GetTouchListBegin();
        auto second = std::next(first);
        auto distance = [](Vec const& a, Vec const& b) {
            Vec const d = b - a;
            return std::sqrt(d.X * d.X + d.Y * d.Y);
        };
        float const now = distance(first->second.position, second->second.position);
        float const before = distance(first->second.previousPosition, second->second.previousPosition);
        // Compares the finger distance with that of the previous positions: from 200 to 210 gives
        // 10 / 100 + 1 = 1.1, and an unchanged distance gives 1.
        float scale = (now - before) / 100.0f + 1.0f;
        m_pinchControl->AdjustScale(scale, true, true);
    } else {
        m_pinchControl = nullptr;
    }
}

void HUDEngine::Update(int ms)
{
    // Requests run first, so a layout pushed here gets its context, touches and first update in
    // the same call. Touches are assigned before the root updates, so the controls work with this
    // frame's mapping.
    ProcessRequests();
    if (m_stackSize > 0) {
        GetRoot()->SetContext(m_context);
        AssignTouches();
        GetRoot()->Update(ms);
    }
    ++m_frameCount;
}

void HUDEngine::Render(float)
{
    // With no root there is nothing to draw.
    if (HUDControl* root = GetRoot())
        root->Render();
}
