#pragma once
// A HUD on a 960 x 640 viewport (so HUD units are screen pixels), a tracker the test feeds,
// and a movie stand-in that records what the controls ask of their clips.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Hud/Controls/HUDEngine.h"
#include "Characters/Character.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Hud.h"
#include "Hud/Input/TouchScreenBase.h"
#include "Data/StringMgr.h"
#include "Sound/SoundManager.h"
#include "vntools/GameData.h"
#include "vntools/HudLayoutFile.h"
#include "vntools/StateMachineFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hudtest {

class Tracker : public TouchScreenBase {
public:
    void updateVnf() override {}

protected:
    void GetRenderTargetSize(int& w, int& h) const override
    {
        w = 960;
        h = 640;
    }
    void GetLogicalScreenSize(int& w, int& h) const override
    {
        w = 960;
        h = 640;
    }
};

struct ClipLog {
    std::vector<std::string> calls;
};

class FakeClip : public HudClip {
public:
    FakeClip(ClipLog& log, std::string name, float w, float h) : m_log(log), m_name(std::move(name)), m_w(w), m_h(h) {}
    bool IsValid() const override { return true; }
    void SetVisible(bool v) override { Log(std::string("visible ") + (v ? "1" : "0")); }
    void SetMember(char const* name, double v) override { Log(std::string(name) + "=" + Num(v)); }
    void SetMember(char const* name, bool v) override { Log(std::string(name) + "=" + (v ? "true" : "false")); }
    void Invoke(char const* m, double a) override { Log(std::string(m) + "(" + Num(a) + ")"); }
    void Invoke(char const* m, char const* a) override { Log(std::string(m) + "(\"" + a + "\")"); }
    void InvokeValues(char const* m, Value const* a, int n) override
    {
        std::string args;
        for (int i = 0; i < n; ++i) {
            std::string const v = a[i].kind == Value::kNumber ? Num(a[i].number)
                                  : a[i].kind == Value::kText ? "\"" + a[i].text + "\""
                                                              : (a[i].flag ? "true" : "false");
            args += (i ? "," : "") + v;
        }
        Log(std::string(m) + "(" + args + ")");
    }
    bool IsPlaying() const override { return playing; }
    void GotoFrame(int frame) override { Log("goto " + Num(frame)); }
    void SetText(char const* text, bool html) override { Log(std::string(html ? "html " : "text ") + text); }
    Bounds GetBounds() const override { return {-m_w * 10, -m_h * 10, m_w * 10, m_h * 10}; }
    void GetParentWorldPosition(float& x, float& y) const override { x = y = 0; }
    void SetPosition(float x, float y) override { Log("pos " + Num(x) + "," + Num(y)); }
    bool IsTopLevel() const override { return true; }
    bool playing = false;

private:
    static std::string Num(double v)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    void Log(std::string const& s) { m_log.calls.push_back(m_name + ": " + s); }
    ClipLog& m_log;
    std::string m_name;
    float m_w, m_h;
};

// Clips by path, each with a size in pixels.
class FakeMovie : public HudClipSource {
public:
    std::map<std::string, std::pair<float, float>> clips;
    ClipLog log;
    std::unique_ptr<HudClip> FindClip(char const* path) override
    {
        auto it = clips.find(path);
        if (it == clips.end())
            return nullptr;
        return std::make_unique<FakeClip>(log, path, it->second.first, it->second.second);
    }
};

// A camera looking along +z: the player at the origin sees a point (x, y, z) at (480 + x, 460 - y)
// of the 960 x 640 viewport; a soldier's skeleton stands on its position.
struct CameraView : HudTargetView {
    using vec3 = lumora::core::vector3df;
    std::map<std::string, vec3> bones = {
        {"Bip01_Head", {0, 170, 0}},  {"Bip01_R_UpperArm", {20, 150, 0}}, {"Bip01_L_UpperArm", {-20, 150, 0}},
        {"Bip01_Spine", {0, 110, 0}}, {"Bip01_R_Calf", {12, 50, 0}},      {"Bip01_L_Calf", {-12, 50, 0}},
        {"Bip01_R_Foot", {14, 5, 0}}, {"Bip01_L_Foot", {-14, 5, 0}},
    };
    std::vector<GameObject*> seen;
    std::vector<Character*> characters;

    bool ScreenPoint(vec3 const& p, Vec& out) const override
    {
        out = {480 + p.X, 460 - p.Y};
        return true;
    }
    bool ScreenBox(GameObject const& o, HudBox& box) const override
    {
        vec3 const p = o.GetPosition();
        box = {480 + p.X - 40, 460 - p.Y - 190, 480 + p.X + 40, 460 - p.Y};
        return true;
    }
    bool Bone(Character const& c, char const* name, vec3& out) const override
    {
        auto const found = bones.find(name);
        if (found == bones.end())
            return false;
        out = c.GetPosition() + found->second;
        return true;
    }
    std::vector<GameObject*> VisibleEnemies(Character const&) const override { return seen; }
    std::vector<Character*> Characters() const override { return characters; }
};

inline Hud::Screen ReferenceScreen()
{
    Hud::Screen s;
    s.viewportWidth = 960;
    s.viewportHeight = 640;
    return s;
}

struct Rig {
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    FakeMovie movie;
    HUDEngine engine{hud, &tracker};
    int now = 0;

    Rig()
    {
        hud.SetClipSource(&movie);
        hud.m_flashLogicalBox[2] = 1024;
        hud.m_flashLogicalBox[3] = 640;
    }
    // Loads and pushes a layout written by the game-data writer.
    HUDControl* Push(vntools::gamedata::HudLayoutControl const& layout)
    {
        std::string bytes = vntools::gamedata::HudLayoutFile(layout);
        BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        std::unique_ptr<HUDControl> tree = engine.CreateAndLoadControl(stream, nullptr, 1, 0);
        HUDControl* root = tree.get();
        if (!engine.Push(std::move(tree)))
            return nullptr;
        return root;
    }
    // How often the HUD's controls made the movie's call.
    int Count(char const* call) const
    {
        return static_cast<int>(std::count(movie.log.calls.begin(), movie.log.calls.end(), call));
    }
    // One frame of 33 ms: the tracker, then the engine.
    void Frame(int ms = 33)
    {
        now += ms;
        tracker.update(now);
        engine.Update(ms);
    }
};

// The layout written by the game-data writer becomes the HUD's live control tree, its touches
// from the tracker; false when it does not load.
inline bool SetLayout(Hud& hud, TouchScreenBase* tracker, vntools::gamedata::HudLayoutControl const& root)
{
    std::string bytes = vntools::gamedata::HudLayoutFile(root);
    BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
    DataStream stream(buffer, DataStream::kLittleEndian);
    auto engine = std::make_unique<HUDEngine>(hud, tracker);
    if (!engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)))
        return false;
    hud.SetEngine(std::move(engine));
    return true;
}

inline vntools::gamedata::HudLayoutControl Control(int type, char const* name, int x, int y, int w, int h)
{
    vntools::gamedata::HudLayoutControl c;
    c.type = type;
    c.name = name;
    c.x = x;
    c.y = y;
    c.boxWidth = w;
    c.boxHeight = h;
    return c;
}

// A stick of radius 100 with a dead zone of 10 whose base sits at (200, 400), its tip following
// the finger and returning home on release.
inline vntools::gamedata::HudLayoutControl StickLayout(char const* name)
{
    vntools::gamedata::HudLayoutControl stick = Control(5, name, 0, 0, -1, -1);
    vntools::gamedata::HudLayoutControl base = Control(6, "Base", 200, 400, 200, 200);
    base.typeText = "Tip";
    //            radius dead sensX  -  -  respX sensY -  -  respY
    base.typeInts = {100, 10, 100, 0, 0, 0, 100, 0, 0, 0};
    vntools::gamedata::HudLayoutControl tip = Control(7, "Tip", 0, 0, 40, 40);
    tip.followTouch = true;
    tip.returnHomeOnRelease = true;
    base.children.push_back(tip);
    stick.children.push_back(base);
    return stick;
}

// The fire button's machine: pressed raises HUD event 0; leaving posts the button event when
// one is given.
inline std::string FireButtonMachine(int exitButtonEvent = -1)
{
    return vntools::gamedata::HudButtonMachine(0, exitButtonEvent);
}

// Texts by string id (table x 65536 + index); the other entries of the tables are empty.
inline bool LoadStringIds(StringMgr& strings, std::map<int, std::string> const& byId)
{
    std::vector<vntools::gamedata::Table> tables;
    for (auto const& [id, text] : byId) {
        std::size_t const table = static_cast<std::size_t>(id) >> 16, index = static_cast<std::size_t>(id) & 0xFFFF;
        while (tables.size() <= table)
            tables.push_back({"t" + std::to_string(tables.size()), {{"s0", ""}}});
        auto& texts = tables[table].texts;
        while (texts.size() <= index)
            texts.push_back({"s" + std::to_string(texts.size()), ""});
        texts[index].text = text;
    }
    std::string bytes = vntools::gamedata::StringTables(tables);
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    return strings.LoadTables(LANGUAGE_EN, in);
}

// The first string table holds the texts: string id n is texts[n].
inline bool LoadStrings(StringMgr& strings, std::vector<std::string> const& texts)
{
    std::map<int, std::string> byId;
    for (std::size_t i = 0; i < texts.size(); ++i)
        byId[static_cast<int>(i)] = texts[i];
    return LoadStringIds(strings, byId);
}

// The sounds the HUD plays by id, and its sound events, in order.
struct RecordedSounds : SoundManager {
    std::vector<int> played;
    std::vector<int> events;
    int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void*, int, float, float) override
    {
        played.push_back(id);
        return 1;
    }
    bool PlayCustomEvent(int id, vector3d const*, bool) override
    {
        events.push_back(id);
        return true;
    }
};

} // namespace hudtest
