#pragma once
// Holds the HUD's touch-control trees and drives them: loads a tree from a layout resource,
// keeps a stack of trees whose top is the live one, gives each tracked touch to the control
// under it (four touches at most are mapped), runs pinch-to-scale in customisation mode, and
// updates and draws the top tree every frame. Layout changes asked by control scripts wait in a
// small queue for the next Update. Layouts and scripts are data: a request beyond four, a tree
// beyond sixteen, a malformed record or an over-deep tree is refused with a logged line.
// Main thread only.
#include "Hud/Controls/HUDControl.h"

#include <memory>
#include <string>

class DataStream;
class Hud;
class TouchScreenBase;

class HUDEngine {
public:
    using Vec = HUDControl::Vec;
    static constexpr int kMaxStack = 16;
    static constexpr int kMaxRequests = 4;
    static constexpr int kMaxMappedTouches = 4;
    // Deepest tree accepted from a layout.
    static constexpr int kMaxDepth = 32;
    enum RequestKind { kRequestPush = 0, kRequestPop = 1, kRequestPopAll = 2, kRequestPopAllPush = 3 };

    // The tracker defaults to the application's.
    explicit HUDEngine(Hud& hud, TouchScreenBase* tracker = nullptr);
    virtual ~HUDEngine();
    HUDEngine(HUDEngine const&) = delete;
    HUDEngine& operator=(HUDEngine const&) = delete;

    virtual void EnsureNotRendering() {}
    virtual void Update(int ms);
    virtual void Render(float);
    virtual std::unique_ptr<HUDControl> CreateControl(int kind, HUDControl* parent);
    virtual void OnControlLoaded(HUDControl*) {}
    virtual void RefreshControl(HUDControl* control);
    virtual void RefreshAllControls();

    // A control of a layout type (1 to 11); null for another type.
    std::unique_ptr<HUDControl> CreateControlOfType(int type, HUDControl* parent);
    // One tree from a layout resource, or from an open little-endian stream; null (logged) when
    // the layout is missing or damaged.
    std::unique_ptr<HUDControl> CreateAndLoadControl(int resource, int param);
    std::unique_ptr<HUDControl> CreateAndLoadControl(DataStream& stream, HUDControl* parent, int resource, int param);

    bool Push(std::unique_ptr<HUDControl> tree);
    bool Push(int resource, int param);
    void Pop();
    void PopAll();
    bool Switch(int resource, int param);
    bool Request(int kind, int a, int b);
    bool RequestPush(int resource, int param) { return Request(kRequestPush, resource, param); }
    bool RequestPop() { return Request(kRequestPop, -1, 0); }
    bool RequestPop(int index) { return Request(kRequestPop, index, 0); }
    bool RequestPopAll() { return Request(kRequestPopAll, 0, 0); }
    bool RequestPopAllPush(int resource, int param) { return Request(kRequestPopAllPush, resource, param); }
    int GetRequestCount() const { return m_requestCount; }

    void InitAll();
    HUDControl* GetRoot() const { return m_stackSize > 0 ? m_stack[m_stackSize - 1].get() : nullptr; }
    int Size() const { return m_stackSize; }
    bool IsEmpty() const { return m_stackSize == 0; }
    int GetNumFrames() const { return m_frameCount; }
    HUDControl* FindControlByName(char const* name) const;
    HUDControl* FindControlByType(int type) const;
    HUDControl* CollideCursor(float x, float y, bool mapped) const;

    bool IsTouchMapped(int id) const;
    HUDControl* GetMappedControl(int id) const;
    bool IsControlMapped(HUDControl const* control) const;
    bool MapTouch(int id, HUDControl* control);
    bool RemapTouch(int id, HUDControl* to);
    bool RemapTouch(HUDControl* from, HUDControl* to);
    void UnmapTouch(int id);
    void UnmapTouch(HUDControl* control);
    void UnmapAllTouch();
    TouchScreenBase::_TouchPointInfo const* GetTouchPointInfo(HUDControl* control);
    static Vec GetVectorBetween(Vec const& a, Vec const& b) { return b - a; }
    static void Move(Vec& a, Vec const& d) { a = a + d; }

    Hud& GetHud() const { return m_hud; }
    TouchScreenBase* GetTracker() const;
    Vec m_context{0, 0};

private:
    struct TouchEntry {
        int id = -1;
        HUDControl* control = nullptr;
    };
    struct PendingRequest {
        int kind = 0, a = 0, b = 0;
    };
    std::unique_ptr<HUDControl> LoadRecord(DataStream& stream, HUDControl* parent, int depth, std::string& error);
    void ProcessRequests();
    void AssignTouches();

    Hud& m_hud;
    TouchScreenBase* m_tracker;
    int m_stackSize = 0;
    std::unique_ptr<HUDControl> m_stack[kMaxStack];
    int m_requestCount = 0;
    PendingRequest m_requests[kMaxRequests];
    int m_frameCount = 0;
    TouchEntry m_touches[kMaxMappedTouches];
    HUDControl* m_pinchControl = nullptr;
};
