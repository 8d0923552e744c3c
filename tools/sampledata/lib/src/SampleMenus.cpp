#include "vntools/SampleMenus.h"

#include "vntools/GameData.h"
#include "vntools/PixelFont.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleLobby.h"
#include "vntools/SampleMissionList.h"
#include "vntools/SampleOnline.h"
#include "vntools/SampleOptions.h"
#include "vntools/SampleProfilePanel.h"
#include "vntools/SampleResults.h"
#include "vntools/SampleStore.h"

#include "swfwriter/As2Assembler.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"
#include "swfwriter/TextTags.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vntools::sample {

namespace sw = swfwriter;

namespace {

constexpr std::uint16_t kFontId = 1;
constexpr int kTitleHeight = 36;
constexpr int kLabelHeight = kMenuLabelHeight;

MenuButton Button(std::string name, int x0, int y0, int x1, int y1, std::string label, std::string command,
                  std::string argument = {})
{
    MenuButton b;
    b.name = std::move(name);
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    b.label = std::move(label);
    b.command = std::move(command);
    b.argument = std::move(argument);
    return b;
}

// "Back", in the stage's bottom left corner.
MenuButton BackButton(std::string command)
{
    MenuButton b = Button("btn_back", kBackButtonX0, kBackButtonY0, kBackButtonX1, kBackButtonY1, "Back", std::move(command));
    b.textId = "back";
    return b;
}

// The buttons as one choice, each labelled by its key.
void Choice(std::vector<MenuButton>& buttons, std::vector<std::string> const& keys)
{
    std::vector<std::string> names;
    for (MenuButton const& b : buttons)
        names.push_back(b.name);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i].choice = names;
        buttons[i].textId = keys[i];
    }
}

sw::RGBA Rgba(std::array<std::uint8_t, 3> const& c)
{
    return {c[0], c[1], c[2], 255};
}

sw::Bytes Rectangle(std::uint16_t id, int x0, int y0, int x1, int y1, sw::RGBA colour)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill(colour));
    b.setStyles(fill, -1, -1);
    b.rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20);
    return b.tag(id, {x0 * 20, x1 * 20, y0 * 20, y1 * 20});
}

sw::PlaceObject2 Place(int depth, int id, std::string const& name = {})
{
    sw::PlaceObject2 p;
    p.depth = static_cast<std::uint16_t>(depth);
    p.characterId = id;
    p.name = name;
    return p;
}

// A centred, white, read-only line in the sample's font, width pixels wide; placed with
// LabelAt.
sw::Bytes Label(std::uint16_t id, int width, int height, std::string const& text)
{
    sw::EditText e;
    e.id = id;
    e.bounds = {0, width * 20, 0, (height + 8) * 20};
    e.readOnly = true;
    e.noSelect = true;
    e.fontId = kFontId;
    e.height = static_cast<std::uint16_t>(height * 20);
    e.hasColor = true;
    e.color[0] = e.color[1] = e.color[2] = e.color[3] = 255;
    e.hasLayout = true;
    e.align = 2;
    // HTML, as the menus put localised texts in as HTML.
    e.html = true;
    e.hasText = true;
    e.text = text;
    return sw::defineEditText(e);
}

sw::PlaceObject2 LabelAt(int depth, std::uint16_t id, int x, int y, std::string const& name = {})
{
    sw::PlaceObject2 p = Place(depth, id, name);
    p.hasMatrix = true;
    p.matrix.translateX = x * 20;
    p.matrix.translateY = y * 20;
    return p;
}

// The frame action "<field>.ID = <key>;", which lets the menus localise the field.
void SetTextId(sw::As2Assembler& a, std::string const& field, std::string const& key)
{
    a.pushString(field);
    a.op(0x1C); // GetVariable
    a.pushString("ID");
    a.pushString(key);
    a.op(0x4F); // SetMember
}

// "mark._visible = on;" on this button (sibling empty) or on its sibling of that name.
void SetMarkVisible(sw::As2Assembler& a, std::string const& sibling, bool on)
{
    a.pushString("this");
    a.op(0x1C); // GetVariable
    if (!sibling.empty()) {
        a.pushString("_parent");
        a.op(0x4E); // GetMember
        a.pushString(sibling);
        a.op(0x4E);
    }
    a.pushString("mark");
    a.op(0x4E);
    a.pushString("_visible");
    a.pushBool(on);
    a.op(0x4F); // SetMember
}

// this._parent.<slider>.sliderBar.ajustBarValue moved by step, kept within 0 to 1.
void StepSlider(sw::As2Assembler& a, std::string const& slider, double step)
{
    using A = sw::As2Assembler;
    auto bar = [&] {
        a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
        a.pushString(slider).op(A::kGetMember).pushString("sliderBar").op(A::kGetMember);
    };
    std::string const low = "low_" + slider + std::to_string(step), high = "high_" + slider + std::to_string(step);
    std::string const done = "done_" + slider + std::to_string(step);
    // v = value + step, in register 0 (the stack holds the bar for the store).
    bar();
    a.pushString("ajustBarValue");
    bar();
    a.pushString("ajustBarValue").op(A::kGetMember).pushNumber(step).op(A::kAdd2);
    a.storeRegister(0);
    a.pushNumber(0).op(A::kLess2).branchIfTrue(low);
    a.pushRegister(0).pushNumber(1).op(A::kGreater).branchIfTrue(high);
    a.pushRegister(0).jump(done);
    a.label(low).pushNumber(0).jump(done);
    a.label(high).pushNumber(1);
    a.label(done).op(A::kSetMember);
}

// The frames of a screen's own timeline: idle, "show", shown, "hide", hidden.
constexpr int kScreenFrames = 5;

sw::Bytes Stop()
{
    return sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
}

sw::Bytes ContentAlpha(int alpha)
{
    return sw::moveAlpha(1, alpha);
}

// The command a screen sends as it shows (no action without one).
sw::Bytes ShowAction(MenuScreen const& s)
{
    sw::Bytes script = s.showScript.empty() ? sw::Bytes{} : sw::doAction(sw::Bytes(s.showScript.begin(), s.showScript.end()));
    if (s.showCommand.empty())
        return script;
    sw::As2Assembler a;
    a.getUrl("FSCommand:" + s.showCommand, s.showArgument);
    if (!s.alsoShowCommand.empty())
        a.getUrl("FSCommand:" + s.alsoShowCommand, "");
    return sw::concat({sw::doAction(a.finish()), script});
}

// The screen's own methods (none without them).
sw::Bytes ScreenMethods(MenuScreen const& s)
{
    return s.methods.empty() ? sw::Bytes{} : sw::doAction(sw::Bytes(s.methods.begin(), s.methods.end()));
}

// The screen's method that writes its arguments into its line (no action without one).
sw::Bytes LineMethod(MenuScreen const& s)
{
    if (s.lineMethod.empty())
        return {};
    constexpr std::uint8_t kGetVariable = 0x1C, kSetMember = 0x4F, kGetMember = 0x4E, kAdd2 = 0x47,
                           kEquals2 = 0x49, kDefineLocal = 0x3C, kSetVariable = 0x1D;
    std::vector<std::string> params;
    for (int i = 0; i < s.lineArguments; ++i)
        params.push_back("a" + std::to_string(i));
    int const pairs = s.lineArguments / 2;
    sw::As2Assembler a;
    a.defineFunction(s.lineMethod, params);
    a.pushString("t").pushString("").op(kDefineLocal);
    for (int i = 0; i < pairs; ++i) {
        std::string const first = params[static_cast<std::size_t>(i)];
        std::string const second = params[static_cast<std::size_t>(i + pairs)];
        std::string const skip = "skip" + std::to_string(i);
        a.pushString(first).op(kGetVariable).pushString("").op(kEquals2).branchIfTrue(skip);
        a.pushString("t").pushString("t").op(kGetVariable).pushString(first).op(kGetVariable).op(kAdd2);
        a.pushString(" ").op(kAdd2).pushString(second).op(kGetVariable).op(kAdd2).pushString("   ").op(kAdd2);
        a.op(kSetVariable);
        a.label(skip);
    }
    a.pushString("this").op(kGetVariable).pushString("content").op(kGetMember).pushString(s.lineName).op(kGetMember);
    a.pushString("text").pushString("t").op(kGetVariable).op(kSetMember);
    a.endFunction();
    return sw::doAction(a.finish());
}

class MovieBuilder {
public:
    std::uint16_t NextId() { return mNextId++; }
    void Add(sw::Bytes tag) { mTags.push_back(std::move(tag)); }

    // A command sent before or after a button's own: a native is called with its argument (a
    // boolean for "true" and "false", none when empty), anything else is an FSCommand.
    static void SendCommand(sw::As2Assembler& a, std::string const& command, std::string const& argument)
    {
        if (command.rfind(kNativePrefix, 0) != 0) {
            a.getUrl("FSCommand:" + command, argument);
            return;
        }
        std::vector<sw::PushItem> args;
        if (argument == "true" || argument == "false")
            args.push_back(sw::PushItem::boolean(argument == "true"));
        else if (!argument.empty())
            args.push_back(sw::PushItem::string(argument));
        a.callFunction(command, args);
        a.op(sw::As2Assembler::kPop);
    }

    // A clip of the button's rectangle and label whose click sends its command: a finger's
    // release clicks it, and so does the back key pressing it.
    std::uint16_t ButtonClip(MenuButton const& b)
    {
        std::uint16_t const shape = NextId();
        // A button without a command or method is a label on the panel.
        bool const plain = b.command.empty() && b.method.empty();
        Add(Rectangle(shape, b.x0, b.y0, b.x1, b.y1, Rgba(plain ? kMenuPanelColour : kMenuButtonColour)));
        std::uint16_t const label = NextId();
        int const middle = (b.y0 + b.y1) / 2 - (kLabelHeight + 8) / 2;
        Add(Label(label, b.x1 - b.x0, kLabelHeight, b.label));
        std::uint16_t mark = 0;
        if (!b.choice.empty()) {
            // A frame around the button, hidden until it is chosen.
            int const r = kMenuChoiceRim;
            mark = NextId();
            sw::ShapeBuilder frame(32);
            int const fill = frame.addFill(sw::solidFill(Rgba(kMenuChoiceColour)));
            frame.setStyles(fill, -1, -1);
            for (std::array<int, 4> const& e : {std::array<int, 4>{b.x0 - r, b.y0 - r, b.x1 + r, b.y0},
                                                std::array<int, 4>{b.x0 - r, b.y1, b.x1 + r, b.y1 + r},
                                                std::array<int, 4>{b.x0 - r, b.y0, b.x0, b.y1},
                                                std::array<int, 4>{b.x1, b.y0, b.x1 + r, b.y1}})
                frame.rectangle(e[0] * 20, e[1] * 20, e[2] * 20, e[3] * 20);
            Add(frame.tag(mark, {(b.x0 - r) * 20, (b.x1 + r) * 20, (b.y0 - r) * 20, (b.y1 + r) * 20}));
        }
        sw::As2Assembler a;
        if (!b.textId.empty())
            SetTextId(a, "label", b.textId);
        if (mark)
            SetMarkVisible(a, {}, false);
        a.defineFunction("on_clicked", {});
        // The choice's frame moves to this button.
        for (std::string const& other : b.choice)
            SetMarkVisible(a, other, other == b.name);
        if (!b.slider.empty())
            StepSlider(a, b.slider, b.step);
        if (!b.firstCommand.empty())
            SendCommand(a, b.firstCommand, b.firstArgument);
        for (auto const& [name, value] : b.rootValues)
            a.pushString("_root")
                .op(sw::As2Assembler::kGetVariable)
                .pushString(name)
                .pushNumber(value)
                .op(sw::As2Assembler::kSetMember);
        if (b.command.empty()) {
        } else if (b.command.rfind(kNativePrefix, 0) == 0) {
            a.callFunction(b.command, {});
            a.op(sw::As2Assembler::kPop);
        } else {
            a.getUrl("FSCommand:" + b.command, b.argument);
        }
        for (auto const& [command, argument] : b.thenCommands)
            SendCommand(a, command, argument);
        if (!b.method.empty()) {
            using A = sw::As2Assembler;
            a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
            a.pushString(b.method).op(A::kCallMethod).op(A::kPop);
        }
        a.endFunction();
        a.op(0x07); // stop
        std::uint16_t const clip = NextId();
        std::vector<sw::Bytes> frames = {sw::placeObject2(Place(1, shape)),
                                         sw::placeObject2(LabelAt(2, label, b.x0, middle, "label")),
                                         mark ? sw::placeObject2(Place(3, mark, "mark")) : sw::Bytes{},
                                         sw::doAction(a.finish()), sw::showFrame()};
        if (b.disabledFrame) {
            // Frames of their own after the first, so that playing one stops there: "idle" as
            // drawn, "disabled" with the label struck through.
            std::uint16_t const strike = NextId();
            int const y = (b.y0 + b.y1) / 2 - kMenuStrikeHeight / 2;
            Add(Rectangle(strike, b.x0 + kMenuStrikeInset, y, b.x1 - kMenuStrikeInset, y + kMenuStrikeHeight,
                          Rgba(kMenuStrikeColour)));
            frames.insert(frames.end(), {sw::frameLabel("idle"), Stop(), sw::showFrame(), sw::frameLabel("disabled"),
                                         sw::placeObject2(Place(4, strike)), Stop(), sw::showFrame()});
        }
        if (b.stateBox)
            frames.insert(frames.begin() + 3, sw::placeObject2(Place(5, StateBoxClip(b), "txtbox")));
        frames.push_back(sw::endTag());
        Add(sw::defineSprite(clip, static_cast<std::uint16_t>(b.disabledFrame ? 3 : 1), sw::concat(frames)));
        return clip;
    }

    // A button's "txtbox": the strip dark at "off", green at "on".
    std::uint16_t StateBoxClip(MenuButton const& b)
    {
        int const x0 = b.x0 + kMenuStateInset, x1 = b.x1 - kMenuStateInset;
        int const y1 = b.y1 - kMenuStateBottom, y0 = y1 - kMenuStateHeight;
        std::uint16_t const off = NextId();
        Add(Rectangle(off, x0, y0, x1, y1, Rgba(kMenuToggleOffColour)));
        std::uint16_t const on = NextId();
        Add(Rectangle(on, x0, y0, x1, y1, Rgba(kMenuToggleOnColour)));
        sw::PlaceObject2 turnOn = Place(1, on);
        turnOn.move = true;
        std::uint16_t const box = NextId();
        Add(sw::defineSprite(box, 2,
                             sw::concat({sw::frameLabel("off"), sw::placeObject2(Place(1, off)), Stop(), sw::showFrame(),
                                         sw::frameLabel("on"), sw::placeObject2(turnOn), Stop(), sw::showFrame(), sw::endTag()})));
        return box;
    }

    // A slider: its clip holds "sliderBar", whose track and fill (the fill as wide as
    // "ajustBarValue" says, redrawn every frame) lie at the slider's place.
    std::uint16_t SliderClip(MenuSlider const& s)
    {
        std::uint16_t const track = NextId();
        Add(Rectangle(track, s.x0, s.y0, s.x1, s.y1, Rgba(kMenuSliderTrackColour)));
        std::uint16_t const fillShape = NextId();
        Add(Rectangle(fillShape, 0, 0, s.x1 - s.x0 - 8, s.y1 - s.y0 - 8, Rgba(kMenuSliderFillColour)));
        std::uint16_t const fill = NextId();
        Add(sw::defineSprite(fill, 1, sw::concat({sw::placeObject2(Place(1, fillShape)), sw::showFrame(), sw::endTag()})));
        using A = sw::As2Assembler;
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("ajustBarValue").pushNumber(s.value).op(A::kSetMember);
        a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame");
        a.defineFunction("", {});
        a.pushString("this").op(A::kGetVariable).pushString("fill").op(A::kGetMember).pushString("_xscale");
        a.pushString("this").op(A::kGetVariable).pushString("ajustBarValue").op(A::kGetMember).pushNumber(100).op(A::kMultiply);
        a.op(A::kSetMember);
        a.endFunction();
        a.op(A::kSetMember);
        a.op(A::kStop);
        sw::PlaceObject2 at = Place(2, fill, "fill");
        at.hasMatrix = true;
        at.matrix.translateX = (s.x0 + 4) * 20;
        at.matrix.translateY = (s.y0 + 4) * 20;
        std::uint16_t const bar = NextId();
        Add(sw::defineSprite(bar, 1,
                             sw::concat({sw::placeObject2(Place(1, track)), sw::placeObject2(at), sw::doAction(a.finish()),
                                         sw::showFrame(), sw::endTag()})));
        std::uint16_t const clip = NextId();
        Add(sw::defineSprite(clip, 1, sw::concat({sw::placeObject2(Place(1, bar, "sliderBar")), sw::showFrame(), sw::endTag()})));
        return clip;
    }

    // An on/off mark: "onOff" shows the dark square at "Off", the green one at "On"; the clip
    // starts off.
    std::uint16_t ToggleClip(MenuToggle const& t)
    {
        std::uint16_t const off = NextId();
        Add(Rectangle(off, t.x0, t.y0, t.x1, t.y1, Rgba(kMenuToggleOffColour)));
        std::uint16_t const on = NextId();
        Add(Rectangle(on, t.x0, t.y0, t.x1, t.y1, Rgba(kMenuToggleOnColour)));
        sw::PlaceObject2 turnOn = Place(1, on);
        turnOn.move = true;
        std::uint16_t const onOff = NextId();
        Add(sw::defineSprite(onOff, 2,
                             sw::concat({sw::frameLabel("Off"), sw::placeObject2(Place(1, off)), Stop(), sw::showFrame(),
                                         sw::frameLabel("On"), sw::placeObject2(turnOn), Stop(), sw::showFrame(), sw::endTag()})));
        using A = sw::As2Assembler;
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("isOn").pushBool(false).op(A::kSetMember);
        std::uint16_t const clip = NextId();
        Add(sw::defineSprite(clip, 1,
                             sw::concat({sw::placeObject2(Place(1, onOff, "onOff")), sw::doAction(a.finish()), sw::showFrame(),
                                         sw::endTag()})));
        return clip;
    }

    // The screen's clip: its content in a clip of its own at depth 1, whose alpha the "show"
    // and "hide" animations change.
    std::uint16_t ScreenClip(MenuScreen const& s)
    {
        std::uint16_t const inner = ContentClip(s);
        // 0 idle; "show" full, then stop; "hide" half, then gone and stop.
        std::vector<sw::Bytes> frames = {sw::placeObject2(Place(1, inner, "content")), LineMethod(s), ScreenMethods(s), Stop(), sw::showFrame(),
                                         sw::frameLabel("show"), ContentAlpha(256), ShowAction(s), sw::showFrame(), Stop(),
                                         sw::showFrame(), sw::frameLabel("hide"), ContentAlpha(128), sw::showFrame(),
                                         ContentAlpha(0), Stop(), sw::showFrame()};
        int count = kScreenFrames;
        if (s.showNoFadeIn) {
            frames.insert(frames.end(), {sw::frameLabel("showNoFadeIn"), ContentAlpha(256), Stop(), sw::showFrame()});
            ++count;
        }
        for (auto const& [label, script] : s.labelFrames) {
            frames.push_back(sw::frameLabel(label));
            frames.push_back(ContentAlpha(256));
            if (!script.empty())
                frames.push_back(sw::doAction(sw::Bytes(script.begin(), script.end())));
            frames.push_back(Stop());
            frames.push_back(sw::showFrame());
            ++count;
        }
        frames.push_back(sw::endTag());
        std::uint16_t const clip = NextId();
        Add(sw::defineSprite(clip, static_cast<std::uint16_t>(count), sw::concat(frames)));
        return clip;
    }

    // A screen's content (or a box's): panel, title, line, buttons, sliders, marks, fields,
    // boxes and script in one clip.
    std::uint16_t ContentClip(MenuScreen const& s)
    {
        int const x1 = s.x1 > 0 ? s.x1 : kMenuStageWidth;
        int const y1 = s.x1 > 0 ? s.y1 : kMenuStageHeight;
        std::vector<sw::Bytes> content;
        int depth = 1;
        std::uint16_t const panel = NextId();
        Add(Rectangle(panel, s.x0, s.y0, x1, y1, Rgba(s.colour)));
        content.push_back(sw::placeObject2(Place(depth++, panel)));
        if (!s.title.empty()) {
            std::uint16_t const title = NextId();
            Add(Label(title, x1 - s.x0, kTitleHeight, s.title));
            content.push_back(sw::placeObject2(LabelAt(depth++, title, s.x0, s.y0 + 24, s.titleClip)));
        }
        if (!s.lineName.empty()) {
            std::uint16_t const line = NextId();
            Add(Label(line, x1 - s.x0, kLabelHeight, ""));
            content.push_back(sw::placeObject2(LabelAt(depth++, line, s.x0, s.y0 + 90, s.lineName)));
        }
        for (MenuButton const& b : s.buttons)
            content.push_back(sw::placeObject2(Place(depth++, ButtonClip(b), b.name)));
        for (MenuSlider const& slider : s.sliders)
            content.push_back(sw::placeObject2(Place(depth++, SliderClip(slider), slider.name)));
        for (MenuToggle const& toggle : s.toggles)
            content.push_back(sw::placeObject2(Place(depth++, ToggleClip(toggle), toggle.name)));
        for (MenuField const& f : s.fields) {
            std::uint16_t const field = NextId();
            Add(Label(field, f.width, kLabelHeight, f.text));
            sw::PlaceObject2 at = LabelAt(depth++, field, f.x0, f.y0, f.name);
            // Wrapped in its clips from the innermost out; the line keeps its place on the stage.
            for (auto clip = f.clips.rbegin(); clip != f.clips.rend(); ++clip) {
                std::uint16_t const wrapper = NextId();
                at.depth = 1;
                Add(sw::defineSprite(wrapper, 1, sw::concat({sw::placeObject2(at), sw::showFrame(), sw::endTag()})));
                at = Place(at.depth, wrapper, *clip);
            }
            at.depth = static_cast<std::uint16_t>(depth - 1);
            content.push_back(sw::placeObject2(at));
            if (!f.visible) {
                sw::As2Assembler a;
                a.pushString(f.name).op(sw::As2Assembler::kGetVariable).pushString("_visible").pushBool(false);
                a.op(sw::As2Assembler::kSetMember);
                content.push_back(sw::doAction(a.finish()));
            }
        }
        for (MenuScreen const& box : s.popups) {
            content.push_back(sw::placeObject2(Place(depth++, ContentClip(box), box.name)));
            // Hidden from the start; its script shows it.
            sw::As2Assembler a;
            a.pushString(box.name).op(sw::As2Assembler::kGetVariable).pushString("_visible").pushBool(false);
            a.op(sw::As2Assembler::kSetMember);
            content.push_back(sw::doAction(a.finish()));
        }
        if (!s.script.empty())
            content.push_back(sw::doAction(sw::Bytes(s.script.begin(), s.script.end())));
        if (!s.titleId.empty()) {
            sw::As2Assembler a;
            SetTextId(a, s.titleClip, s.titleId);
            content.push_back(sw::doAction(a.finish()));
        }
        content.push_back(sw::showFrame());
        content.push_back(sw::endTag());
        std::uint16_t const inner = NextId();
        Add(sw::defineSprite(inner, 1, sw::concat(content)));
        return inner;
    }

    sw::Bytes Finish(std::vector<sw::Bytes> const& places)
    {
        std::vector<sw::Bytes> all = mTags;
        all.insert(all.end(), places.begin(), places.end());
        all.push_back(sw::showFrame());
        all.push_back(sw::endTag());
        sw::MovieHeader h;
        h.frame = {0, kMenuStageWidth * 20, 0, kMenuStageHeight * 20};
        h.frameRate = 30 << 8;
        return sw::movie(h, sw::concat(all), true);
    }

private:
    std::uint16_t mNextId = kFontId + 1;
    std::vector<sw::Bytes> mTags;
};

} // namespace

int MenuTextId(char const* key)
{
    std::vector<gamedata::Table> const tables = gamedata::DefaultStringTables("en");
    std::vector<gamedata::Text> const& menu = tables.at(0).texts;
    for (std::size_t i = 0; i < menu.size(); ++i)
        if (menu[i].name == key)
            return static_cast<int>(i);
    return -1;
}

int VersionTextId()
{
    return MenuTextId("version");
}

// The mission list's show script: the game's list of missions, its first row on the mission's
// button and the line under it (left as written when the game lists none); "Continue" shown
// when the game's answer to the screen's "SetStartDisplay" says the campaign can go on, and the
// campaign buttons' labels from the game's texts.
static std::string MissionListScript()
{
    using A = sw::As2Assembler;
    A a;
    char const* const lists[] = {"missionNames", "missionSubNames", "missionUnlocked", "missionRanking", "missionLabels"};
    for (char const* n : lists)
        a.pushString(n).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
    a.pushString("missionCount");
    for (int i = 4; i >= 0; --i)
        a.pushString(lists[i]).op(A::kGetVariable);
    a.pushInt(5).pushString("NativeGetListMissions").op(A::kCallFunction).op(A::kDefineLocal);
    a.pushString("missionCount").op(A::kGetVariable).pushInt(0).op(A::kGreater).op(A::kNot).branchIfTrue("noMissions");
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString("btn_mission1").op(A::kGetMember);
    a.pushString("label").op(A::kGetMember).pushString("text");
    a.pushString("missionNames").op(A::kGetVariable).pushInt(0).op(A::kGetMember).op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString(kMissionSubLine).op(A::kGetMember);
    a.pushString("text").pushString("missionSubNames").op(A::kGetVariable).pushInt(0).op(A::kGetMember).op(A::kSetMember);
    a.label("noMissions");
    // this.content.btn_continue._visible = !!this.previousContext
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString("btn_continue").op(A::kGetMember);
    a.pushString("_visible").pushString("this").op(A::kGetVariable).pushString("previousContext").op(A::kGetMember);
    a.op(A::kNot).op(A::kNot).op(A::kSetMember);
    // The two campaign buttons' labels in the current language, asked of the game by text id.
    for (auto const& [button, key] : {std::pair{"btn_newgame", "new_game"}, std::pair{"btn_continue", "continue"}}) {
        a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString(button).op(A::kGetMember);
        a.pushString("label").op(A::kGetMember).pushString("text");
        a.pushInt(MenuTextId(key)).pushInt(1).pushString("NativeGetString").op(A::kCallFunction).op(A::kSetMember);
    }
    sw::Bytes const b = a.finish();
    return {b.begin(), b.end()};
}

// The main menu asks for its graded look of the 3-D scene behind it each time it shows: the
// flag goes with the scene's next load, and the effect comes on at once over a scene loaded.
void MenuLookOn(sw::As2Assembler& a)
{
    a.callFunction("NativeSetPostEffectActive", {sw::PushItem::boolean(true)}).op(sw::As2Assembler::kPop);
}

namespace {

void PlayOptionsSampleOnSoundsSteps(MenuScreen& options)
{
    // A step of the sounds' volume plays the game's sample at the new level, looping, so that the
    // player hears what he sets; it starts over from the step. Any other button silences it.
    for (MenuButton& b : options.buttons) {
        if (b.slider == kOptionsSoundsSlider) {
            b.thenCommands.push_back({"NativePlayOptionsSFX", "false"});
            b.thenCommands.push_back({"NativePlayOptionsSFX", "true"});
        } else if (!b.command.empty() || !b.method.empty()) {
            if (!b.firstCommand.empty())
                std::abort();
            b.firstCommand = "NativePlayOptionsSFX";
            b.firstArgument = "false";
        }
    }
}

} // namespace

std::vector<MenuScreen> MainMenuScreens()
{
    // Shown under the start menu back from a level: a bar at the stage's foot, the 3-D scene
    // above it as at the first start.
    MenuScreen background{"menu_Background", kMenuBackgroundColour, 0, kMenuFootBarTop, kMenuStageWidth, kMenuStageHeight, {}, {}, {}};
    MenuScreen logo{"menu_Logo", kMenuBackgroundColour, 0, 0, 0, 0, "VEXMOOR", {}, {}};
    logo.buttons = {Button("btn_start", 330, 420, 630, 500, "Tap to start", "SwitchMenu", "menu_StartMenu")};
    logo.titleId = "title";
    logo.buttons[0].firstCommand = "Enable3D";
    logo.buttons[0].firstArgument = "1";
    MenuScreen start{"menu_StartMenu", kMenuPanelColour, 280, 110, 680, 560, "Main menu", {}, {}};
    start.buttons = {Button("btn_campaign", 330, 220, 630, 290, "Play", "PushMenu", "menu_MissionSelect"),
                     Button("btn_options", 330, 320, 630, 390, "Options", "PushMenu", "menu_Options"),
                     Button("btn_multiplayer", 330, 420, 630, 490, "Multiplayer", "")};
    // Multiplayer, when the game offers it, needs Wi-Fi: the game checks it (and says so when
    // it is off) before the multiplayer menus.
    start.buttons[2].method = "goMultiplayer";
    {
        using A = sw::As2Assembler;
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("goMultiplayer");
        a.defineFunction("", {});
        a.callFunction("NativeTestWiFi", {}).op(A::kNot).branchIfTrue("noWifi");
        a.callFunction("NativeGoToMultiplayer", {}).op(A::kPop);
        a.label("noWifi");
        a.endFunction();
        a.op(A::kSetMember);
        sw::Bytes const b = a.finish();
        start.script.assign(b.begin(), b.end());
    }
    start.buttons[0].textId = "play";
    start.buttons[1].textId = "options";
    start.buttons[2].textId = "multiplayer";
    start.titleId = "main_menu";
    start.fields = {MenuField{kVersionLine, kVersionX0, kVersionY0, kVersionWidth}};
    {
        using A = sw::As2Assembler;
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
        a.pushString(kVersionLine).op(A::kGetMember).pushString("text");
        a.pushInt(VersionTextId()).pushInt(1).pushString("NativeGetVersionText").op(A::kCallFunction);
        a.op(A::kSetMember);
        a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString("btn_multiplayer").op(A::kGetMember);
        a.pushString("_visible").callFunction("NativeIsMPEnable", {}).op(A::kSetMember);
        MenuLookOn(a);
        sw::Bytes const b = a.finish();
        start.showScript.assign(b.begin(), b.end());
    }
    logo.buttons[0].textId = "tap_to_start";
    // Back from a level the main menu comes without the title screen: its 3-D scene with it.
    start.showCommand = "Enable3D";
    start.showArgument = "1";
    MenuScreen missions{"menu_MissionSelect", kMenuPanelColour, 280, 110, 680, 560, "Missions", {}, {}};
    missions.buttons = {Button("btn_mission1", 330, 220, 630, 290, "Three Rooms", "LoadLevel", "1"),
                        ButtonAt("btn_newgame", kNewGameButton, "New game", "StartGame", "NewGame"),
                        ButtonAt("btn_continue", kContinueButton, "Continue", "StartGame", "Continue"),
                        BackButton("PopMenu")};
    missions.showCommand = "SetStartDisplay";
    missions.titleId = "missions";
    missions.fields = {MenuField{kMissionSubLine, kMissionSubX0, kMissionSubY0, kMissionSubWidth}};
    missions.showScript = MissionListScript();
    AddMissionRowStarts(missions);
    MenuScreen options{"menu_Options", kMenuPanelColour, 200, 90, 760, 580, "Options", {}, {}};
    // Extreme is offered once the campaign is over at Hard: the screen asks the game to enable it.
    std::vector<MenuButton> difficulty = {Button("btn_easy", 220, 190, 340, 250, "Easy", "SetDifficulty", "Easy"),
                                          Button("btn_normal", 353, 190, 473, 250, "Normal", "SetDifficulty", "Normal"),
                                          Button("btn_hard", 487, 190, 607, 250, "Hard", "SetDifficulty", "Hard"),
                                          Button("btn_extreme", 620, 190, 740, 250, "Extreme", "SetDifficulty", "Extreme")};
    Choice(difficulty, {"easy", "normal", "hard", "extreme"});
    difficulty.back().disabledFrame = true;
    // The current language's own label carries its mark (the string tables put it there).
    std::vector<MenuButton> language = {Button("btn_english", 220, 300, 380, 360, "English", "ChangeLanguage", "English"),
                                        Button("btn_french", 400, 300, 560, 360, "Francais", "ChangeLanguage", "French"),
                                        Button("btn_german", 580, 300, 740, 360, "Deutsch", "ChangeLanguage", "German")};
    char const* const languageKeys[] = {"lang_en", "lang_fr", "lang_de"};
    for (std::size_t i = 0; i < language.size(); ++i)
        language[i].textId = languageKeys[i];
    options.buttons = difficulty;
    options.buttons.insert(options.buttons.end(), language.begin(), language.end());
    // Music and sounds: a slider each, between "-" and "+", set from the settings whenever
    // the screen shows and read back into them after each step.
    struct Row {
        char const* slider;
        char const* label;
        char const* key;
        char const* command;
        int y;
    };
    for (Row const& r : {Row{"sliderMusic", "Music", "music", "AdjustMusicVolume", 390},
                         Row{kOptionsSoundsSlider, "Sounds", "sounds", "AdjustSoundsVolume", 450}}) {
        MenuButton label = Button(std::string("lbl_") + r.slider, 220, r.y, 380, r.y + 44, r.label, {});
        label.textId = r.key;
        MenuButton less = Button(std::string("btn_less_") + r.slider, 400, r.y, 444, r.y + 44, "-", r.command);
        MenuButton more = Button(std::string("btn_more_") + r.slider, 696, r.y, 740, r.y + 44, "+", r.command);
        less.slider = more.slider = r.slider;
        less.step = -kMenuSliderStep;
        more.step = kMenuSliderStep;
        options.buttons.insert(options.buttons.end(), {label, less, more});
        options.sliders.push_back({r.slider, 452, r.y + 6, 688, r.y + 38, 0.8});
    }
    options.showCommand = "SetSoundsDisplay";
    options.alsoShowCommand = "SetDifficultyDisplay";
    MenuButton controlsButton = Button("btn_controls", 580, 510, 740, 560, "Controls", "PushMenu", "menu_Controls");
    controlsButton.textId = "controls";
    options.buttons.push_back(controlsButton);
    options.buttons.push_back(BackButton("PopMenu"));
    options.titleId = "options";
    // The credits, shown once the campaign's last mission is over (over the title screen).
    MenuScreen credits{"menu_credit", kMenuPanelColour, 280, 110, 680, 560, "Credits", {}, {}};
    credits.buttons = {BackButton("PopMenu")};
    AddMusicEntry(options);
    AddAdvancedEntry(options);
    PlayOptionsSampleOnSoundsSteps(options);
    return {background, logo, start, missions, options, ControlsScreen(), credits, MusicScreen(), AdvancedScreen()};
}

MenuScreen ControlsScreen()
{
    MenuScreen controls{"menu_Controls", kMenuPanelColour, 200, 90, 760, 580, "Controls", {}, {}};
    controls.titleId = "controls";
    // The look speed: a slider between "-" and "+", as the volumes.
    MenuButton label = Button("lbl_sensitivity", 220, kControlsSpeedRow, 380, kControlsSpeedRow + 44, "Look speed", {});
    label.textId = "look_speed";
    MenuButton less = Button("btn_less_sensitivity", 400, kControlsSpeedRow, 444, kControlsSpeedRow + 44, "-",
                             "AdjustControlsSensitivity");
    MenuButton more = Button("btn_more_sensitivity", 696, kControlsSpeedRow, 740, kControlsSpeedRow + 44, "+",
                             "AdjustControlsSensitivity");
    less.slider = more.slider = kControlsSpeedSlider;
    less.step = -kMenuSliderStep;
    more.step = kMenuSliderStep;
    controls.buttons = {label, less, more};
    controls.sliders.push_back({kControlsSpeedSlider, 452, kControlsSpeedRow + 6, 688, kControlsSpeedRow + 38, 0.5});
    // Inverted look and the left-handed layout: a button that turns each over, and its mark,
    // which the settings set whenever the screen shows and after each turn.
    struct Row {
        char const* button;
        char const* label;
        char const* key;
        char const* toggle;
        char const* command;
        char const* display;
        int y;
    };
    for (Row const& r : {Row{"btn_invert", "Inverted look", "inverted_look", kControlsInvertToggle, "ToggleInvertYAxis",
                             "SetControlsDisplay", kControlsInvertRow},
                         Row{"btn_lefty", "Left-handed", "left_handed", kControlsLeftyToggle, "ToggleLeftHandedMode",
                             "SetAdvancedDisplay", kControlsLeftyRow}}) {
        MenuButton b = Button(r.button, 220, r.y, 600, r.y + 50, r.label, r.display);
        b.firstCommand = r.command;
        b.textId = r.key;
        controls.buttons.push_back(b);
        controls.toggles.push_back({r.toggle, 650, r.y + 5, 690, r.y + 45});
    }
    controls.showCommand = "SetControlsDisplay";
    controls.alsoShowCommand = "SetAdvancedDisplay";
    controls.buttons.push_back(BackButton("PopMenu"));
    return controls;
}

void AddOnlineScreens(std::vector<MenuScreen>& screens);

namespace {

// The settings screen's limits for a long match, which Host then saves.
MenuButton LongMatchButton()
{
    MenuButton b = ButtonAt("btn_long", kLongMatchButton, "Long match");
    b.rootValues = {{"_scoreLimit", kLongMatchScoreLimit}, {"_timeLimit", kLongMatchTimeLimit}};
    return b;
}

// The settings screen's mode for a sabotage match, which Host then saves, with its own limits:
// a destroyed device scores a point, so the sample's limit of one would end the match at its
// first device; and a device's health grows with the players the match takes, so a match of
// twelve would outlast its two minutes.
MenuButton SabotageButton()
{
    MenuButton b = ButtonAt("btn_sabotage", kSabotageButton, "Sabotage");
    b.rootValues = {{"_multiplayerMatchType", kSabotageMode},
                    {"_scoreLimit", kSabotageScoreLimit},
                    {"_maxPlayer", kSabotageMaxPlayers}};
    return b;
}

// The settings screen's mode for a team deathmatch, so a saved sabotage match is not the only
// mode left to Host; on the sample's limits again.
MenuButton TeamMatchButton()
{
    MenuButton b = ButtonAt("btn_teammatch", kTeamMatchButton, "Team match");
    b.rootValues = {{"_multiplayerMatchType", kTeamMatchMode},
                    {"_scoreLimit", kMatchScoreLimit},
                    {"_maxPlayer", kMatchMaxPlayers}};
    return b;
}

// The game mode the settings screen holds, which Host then saves: capture the flag.
MenuButton FlagsButton()
{
    MenuButton b = ButtonAt("btn_flags", kFlagsButton, "Flags");
    b.rootValues = {{"_multiplayerMatchType", kFlagsGameMode}};
    return b;
}

// The game mode the settings screen holds, which Host then saves: the bomb.
MenuButton BombButton()
{
    MenuButton b = ButtonAt("btn_bomb", kBombButton, "Bomb");
    b.rootValues = {{"_multiplayerMatchType", kBombGameMode}};
    return b;
}

// The game mode the settings screen holds, which Host then saves: conquest.
MenuButton ConquestButton()
{
    MenuButton b = ButtonAt("btn_conquest", kConquestButton, "Conquest");
    b.rootValues = {{"_multiplayerMatchType", kConquestGameMode}};
    return b;
}

// The game mode the settings screen holds, which Host then saves: king of the hill.
MenuButton HillButton()
{
    MenuButton b = ButtonAt("btn_hill", kHillButton, "Hill");
    b.rootValues = {{"_multiplayerMatchType", kHillGameMode}};
    return b;
}

} // namespace

std::vector<MenuScreen> MultiplayerMenuScreens()
{
    MenuScreen background{"menu_multiBg", kMenuBackgroundColour, 0, 0, 0, 0, {}, {}, {}};
    // Tall enough for "Store" below the other buttons.
    MenuScreen start{"menu_multiplayerstart", kMenuPanelColour, 280, 110, 680, 600, "Multiplayer", {}, {}};
    start.buttons = {Button("btn_local", 330, 220, 630, 290, "Local Wi-Fi", "MPLocalWiFi"),
                     BackButton("NativeGoToMainMenu")};
    // The settings screen's values, as its last save left them, for "Host" to save.
    start.buttons[0].firstCommand = "MPLoadSettings";
    // A short match: the settings screen starts from the sample's limits, which Host saves.
    start.buttons[0].rootValues = {{"_scoreLimit", kMatchScoreLimit}, {"_timeLimit", kMatchTimeLimit},
                                   {kOnlineWaitingVariable, 0}};
    MenuScreen local{"menu_multiplayerlocal", kMenuPanelColour, 280, 110, 680, 560, "Local Wi-Fi", {}, {}};
    local.buttons = {Button("btn_host", 330, 220, 630, 290, "Host", "MPWFHost"),
                     Button("btn_join", 330, 320, 630, 390, "Join", "PushMenu", "menu_multiplayerJoin"),
                     BackButton("PopMenu")};
    local.buttons[0].firstCommand = "MPSaveSettings";
    local.buttons.insert(local.buttons.end() - 1, LongMatchButton());
    local.buttons.insert(local.buttons.end() - 1, SabotageButton());
    local.buttons.insert(local.buttons.end() - 1, TeamMatchButton());
    local.buttons.insert(local.buttons.end() - 1, FlagsButton());
    local.buttons.insert(local.buttons.end() - 1, BombButton());
    local.buttons.insert(local.buttons.end() - 1, ConquestButton());
    local.buttons.insert(local.buttons.end() - 1, HillButton());
    MenuScreen join{"menu_multiplayerJoin", kMenuPanelColour, 280, 110, 680, 560, "Join", {}, {}};
    join.buttons = {Button("btn_server01", 330, 220, 630, 290, "First host", "MPWFJoin", "btn_server01"),
                    Button("btn_search", 330, 320, 630, 390, "Search again", "MPWFUpdateRooms"),
                    BackButton("PopMenu")};
    // The list searches whenever it shows (also when a left match leads back to it, with no
    // link) and asks the hosts again while it is open, so "First host" finds one that answered.
    join.showCommand = "MPWFSearch";
    {
        using A = sw::As2Assembler;
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame");
        a.defineFunction("", {});
        a.getUrl("FSCommand:MPWFFindServer", "");
        a.endFunction();
        a.op(A::kSetMember);
        sw::Bytes const b = a.finish();
        join.script.assign(b.begin(), b.end());
    }
    MenuScreen waiting{"menu_multiplayerwaiting", kMenuPanelColour, 280, 110, 680, 560, "Joining", {}, {}};
    // Back leaves the online room first (nothing when the wait is for a local host).
    waiting.buttons = {BackButton("PopMenu")};
    waiting.buttons.back().firstCommand = "MPVNLStopJoining";
    // A quick match still looking for a room looks no more.
    waiting.buttons.back().thenCommands.push_back({"MPCancelQuickMatch", ""});
    waiting.fields = {MenuField{kJoinFailedLine, kJoinFailedX0, kJoinFailedY0, kJoinFailedWidth, "Could not join", false}};
    {
        using A = sw::As2Assembler;
        // While the screen shows (its "show", shown or "ClientConnecting" frame), the game is
        // asked each frame whether the join still stands.
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame");
        a.defineFunction("", {});
        a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
        a.pushString("_currentframe").op(A::kGetMember).storeRegister(0).op(A::kPop);
        for (int frame : {2, 3, kScreenFrames + 1})
            a.pushRegister(0).pushInt(frame).op(A::kEquals2).branchIfTrue("ask");
        a.jump("done");
        // An online join or host waits for the lobby (whose room creation may time out), not
        // for the local link.
        a.label("ask");
        a.pushString("_root").op(A::kGetVariable).pushString(kOnlineWaitingVariable).op(A::kGetMember);
        a.pushInt(1).op(A::kEquals2).branchIfTrue("online");
        a.getUrl("FSCommand:MPWFClientWaiting", "");
        a.jump("done");
        a.label("online");
        a.getUrl("FSCommand:MPVNLCheckForError", "");
        a.label("done");
        a.endFunction();
        a.op(A::kSetMember);
        sw::Bytes const b = a.finish();
        waiting.script.assign(b.begin(), b.end());
        auto failedLine = [](bool visible) {
            A f;
            f.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
            f.pushString(kJoinFailedLine).op(A::kGetMember).pushString("_visible").pushBool(visible).op(A::kSetMember);
            sw::Bytes const fb = f.finish();
            return std::string(fb.begin(), fb.end());
        };
        // Every pick plays "ClientConnecting"; the failure stays shown under a box and back.
        waiting.labelFrames = {{"ClientConnecting", failedLine(false)}, {"ClientFailed", failedLine(true)}};
    }
    std::vector<MenuScreen> screens = {background, start, local, join, waiting};
    AddOnlineScreens(screens);
    AddStoreEntry(screens[1]);
    screens.push_back(StoreScreen());
    AddArmoryPanel(screens.back());
    AddStatisticsEntry(screens[2]);
    AddProfilePanel(screens[2]);
    screens.push_back(StatisticsScreen());
    screens.push_back(HistoryScreen());
    screens.push_back(ScoreboardScreen());
    AddSignatureEntry(screens[1]);
    screens.push_back(SignatureScreen());
    screens.push_back(ChallengesScreen());
    return screens;
}

// The online screens, and "Online" on the start screen to lead there.
void AddOnlineScreens(std::vector<MenuScreen>& screens)
{
    AddOnlineEntry(screens[1]);
    for (MenuScreen& s : OnlineMenuScreens())
        screens.push_back(std::move(s));
}

// The lobby's methods: each lists the match's players, as the game's native gives them, in
// the players' line.
std::string LobbyPlayerMethods()
{
    using A = sw::As2Assembler;
    constexpr int kMostPlayers = 12;
    A a;
    for (char const* method : {"MatchLobbyPlayersChanged", "RefreshMatchLobby"}) {
        a.defineFunction(method, {});
        char const* const arrays[] = {"names", "ranks", "icons", "offers"};
        for (char const* n : arrays)
            a.pushString(n).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
        for (int i = 3; i >= 0; --i)
            a.pushString(arrays[i]).op(A::kGetVariable);
        a.pushInt(4).pushString("NativeGetMatchLobbyPlayers").op(A::kCallFunction).op(A::kPop);
        a.pushString("t").pushString("").op(A::kDefineLocal);
        for (int i = 0; i < kMostPlayers; ++i) {
            std::string const skip = std::string(method) + "skip" + std::to_string(i);
            a.pushString("names").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2);
            a.branchIfTrue(skip);
            a.pushString("t").pushString("t").op(A::kGetVariable);
            a.pushString("names").op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kAdd2);
            // A veteran's rank icon (above 90) marks his name with "V" and his veteran level.
            std::string const plain = std::string(method) + "plain" + std::to_string(i);
            a.pushString("icons").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushInt(90).op(A::kGreater);
            a.op(A::kNot).branchIfTrue(plain);
            a.pushString(" V").op(A::kAdd2);
            a.pushString("icons").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushInt(90).op(A::kSubtract).op(A::kAdd2);
            a.label(plain);
            a.pushString("   ").op(A::kAdd2).op(A::kSetVariable);
            a.label(skip);
        }
        a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
        a.pushString(kLobbyPlayersLine).op(A::kGetMember);
        a.pushString("text").pushString("t").op(A::kGetVariable).op(A::kSetMember);
        a.endFunction();
    }
    sw::Bytes const b = a.finish();
    return std::string(b.begin(), b.end());
}

// The match's loading screen: the level's title, the mode's name and description, and the
// match's limits and switches, each value beside its caption; the game writes the values.
MenuScreen MatchLoadingScreen()
{
    MenuScreen loading{"menu_LOADING", kMenuBackgroundColour, kLoadingPanel[0], kLoadingPanel[1],
                       kLoadingPanel[2], kLoadingPanel[3], {}, {}, {}};
    int const left = kLoadingPanel[0] + 40;
    int const valueX = left + 300;
    std::vector<std::string> const details = {"mc_content", "mc_loadingContent"};
    auto detail = [&](std::vector<std::string> clips) {
        std::vector<std::string> all = details;
        all.insert(all.end(), clips.begin(), clips.end());
        return all;
    };
    loading.fields = {
        MenuField{"lbl", left, 110, 520, "", true, {"briefing_title"}},
        MenuField{"lbltxt_gametype", left, 160, 520, "", true, {"briefing_modetitle"}},
        MenuField{"lbl_descMode", left, 200, 520, "", true, detail({})},
        MenuField{"caption_maxplayers", left, 260, 280, "Players"},
        MenuField{"lbltxt", valueX, 260, 200, "", true, detail({"lblnb_maxplayers"})},
        MenuField{"caption_timelimit", left, 300, 280, "Time limit"},
        MenuField{"lbltxt", valueX, 300, 200, "", true, detail({"lblnb_timelimit"})},
        MenuField{"caption_scorelimit", left, 340, 280, "Score limit"},
        MenuField{"lbltxt", valueX, 340, 200, "", true, detail({"lblnb_scorelimit"})},
        MenuField{"caption_autolock", left, 380, 280, "Auto-lock"},
        MenuField{"lblnb_autolock", valueX, 380, 200, "", true, details},
        MenuField{"caption_killchains", left, 420, 280, "Kill chains"},
        MenuField{"lblnb_killchains", valueX, 420, 200, "", true, details},
        MenuField{"lbl", left, 500, 520, "", true, {"btn_loading"}},
    };
    return loading;
}

std::vector<MenuScreen> InGameMatchScreens()
{
    // The lobby covers the stage: the level behind it is seen from where the players wait,
    // not yet spawned.
    MenuScreen lobby{"menu_matchLobby", kMenuPanelColour, 0, 0, 0, 0, "Match lobby", {}, {}};
    // Leaving a match ends its level and returns to the menus it was started from.
    lobby.buttons = {Button("btn_start", 330, 300, 630, 370, "Start", "NativeStartNow"),
                     Button("btn_leave", 330, 420, 630, 490, "Leave", "QuitToMenu")};
    lobby.fields = {MenuField{kLobbyPlayersLine, kLobbyPlayersX0, kLobbyPlayersY0, kLobbyPlayersWidth}};
    lobby.methods = LobbyPlayerMethods();
    {
        sw::As2Assembler a;
        a.callFunction("MatchLobbyPlayersChanged", {}).op(sw::As2Assembler::kPop);
        sw::Bytes const b = a.finish();
        lobby.showScript.assign(b.begin(), b.end());
    }
    AddLobbyDetails(lobby);
    AddLobbyTeamChange(lobby);
    MenuScreen armory{"menu_weaponsSelector", kMenuPanelColour, 280, 110, 680, 560, "Armory", {}, {}};
    armory.buttons = {Button("btn_play", 330, 300, 630, 370, "Play", "NativeHideArmory")};
    // A dead player's Play respawns him and leaves the armory as it goes, back to the game
    // (the HUD stays hidden while the in-game menu is up). Commands go to the top screen, so
    // the return to the game is sent while the armory is still there.
    armory.buttons[0].method = "closeArmory";
    {
        using A = sw::As2Assembler;
        A a;
        a.pushString("this").op(A::kGetVariable).pushString("closeArmory");
        a.defineFunction("", {});
        a.callFunction("NativeArmoryIsHiding", {}).op(A::kPop);
        a.getUrl("FSCommand:GoBackToGame", "");
        a.getUrl("FSCommand:PopMenu", "");
        a.endFunction();
        a.op(A::kSetMember);
        sw::Bytes const b = a.finish();
        armory.script.assign(b.begin(), b.end());
    }
    AddMilitarySupportEntry(armory);
    MenuScreen stats{"menu_stats", kMenuPanelColour, 200, 90, 760, 580, "Results", {}, {}};
    stats.lineName = "lbl_top";
    stats.lineMethod = "setTopPlayers";
    stats.lineArguments = 6;
    stats.buttons = {Button("btn_leave", 330, 440, 630, 510, "Leave", "QuitToMenu")};
    AddResultsUnlocks(stats);
    return {MatchLoadingScreen(), lobby, armory, stats, MatchErrorBox(), MilitarySupportScreen(), MatchMenuScreen(),
            HudLayoutScreen()};
}

std::vector<MenuScreen> InGameScreens()
{
    // A panel: the mission's briefing picture shows around it while the level loads.
    MenuScreen loading{"menu_LOADING", kMenuBackgroundColour, kLoadingPanel[0], kLoadingPanel[1],
                       kLoadingPanel[2], kLoadingPanel[3],    "Three Rooms",    {}, {}};
    loading.buttons = {Button("btn_start", 330, 440, 630, 520, "Start", "StartLevel")};
    loading.titleId = "loading";
    // The mission's texts and the state of its load ("Loading", then "Next"): the game writes them.
    int const left = kLoadingPanel[0] + 40;
    int const width = kLoadingPanel[2] - kLoadingPanel[0] - 80;
    loading.fields = {
        MenuField{"lbl_sub", left, 170, width, "", true, {"briefing_title"}},
        MenuField{"lbltxt_objectives", left, 220, width},
        MenuField{"lbltxt_situation", left, 270, width},
        MenuField{"lbltxt_engagement", left, 320, width},
        MenuField{"lbl", left, 390, width, "", true, {"btn_loading"}},
    };
    {
        // Start shows once the level is loaded: the game plays "ShowNextButton" then. Hidden
        // again each time the screen shows.
        using A = sw::As2Assembler;
        auto startShown = [](bool shown, bool fromScreen) {
            A a;
            a.pushString("this").op(A::kGetVariable);
            if (fromScreen)
                a.pushString("content").op(A::kGetMember);
            a.pushString("btn_start").op(A::kGetMember).pushString("_visible").pushBool(shown).op(A::kSetMember);
            sw::Bytes const b = a.finish();
            return std::string(b.begin(), b.end());
        };
        loading.script = startShown(false, false);
        loading.showScript = startShown(false, true);
        loading.labelFrames = {{"ShowNextButton", startShown(true, true)}};
    }
    MenuScreen briefing{"menu_Briefing", kMenuPanelColour, 160, 120, 800, 520, "Eliminate soldier B", {}, {}};
    briefing.buttons = {Button("btn_start", 330, 400, 630, 470, "Start", "StartLevel")};
    MenuScreen pause{"menu_IGM", kMenuPanelColour, 280, 110, 680, 560, "Paused", {}, {}};
    pause.buttons = {Button("btn_resume", 330, 200, 630, 270, "Resume", "GoBackToGame"),
                     Button("btn_restart", 330, 300, 630, 370, "Restart", "RestartLevel"),
                     Button("btn_quit", 330, 400, 630, 470, "Quit", "QuitToMenu")};
    pause.titleId = "paused";
    pause.fields = {MenuField{"lblObjective", kPauseObjectiveLine[0], kPauseObjectiveLine[1], kPauseObjectiveLine[2], "", true,
                              {"labels1"}}};
    pause.buttons[0].textId = "resume";
    pause.buttons[1].textId = "restart";
    pause.buttons[2].textId = "quit";
    loading.buttons[0].textId = "start";
    briefing.buttons[0].textId = "start";
    // The mission's failure: the game writes its reason into "lblReason".
    MenuScreen fail{"menu_fail", kMenuPanelColour, 200, 140, 760, 500, "Mission failed", {}, {}};
    fail.titleClip = "lblReason";
    fail.buttons = {Button("btn_retry", 330, 280, 630, 350, "Retry", "RestartCheckPoint"),
                    Button("btn_quit", 330, 380, 630, 450, "Quit", "QuitToMenu")};
    fail.buttons[0].textId = "retry";
    fail.buttons[1].textId = "quit";
    MenuScreen debriefing{"menu_DEBRIEFING", kMenuBackgroundColour, 0, 0, 0, 0, "Mission complete", {}, {}};
    debriefing.buttons = {Button("btn_continue", 330, 440, 630, 520, "Continue", "GoToNextLevel")};
    debriefing.fields = {MenuField{"lbl", kDebriefingTimeX0, kDebriefingTimeY0, kDebriefingTimeWidth, "", true, {"stat_time"}}};
    MenuScreen ending{"menu_Ending", kMenuBackgroundColour, 0, 0, 0, 0, "The end", {}, {}};
    ending.buttons = {Button("btn_continue", 330, 440, 630, 520, "Continue", "QuitToMenu")};
    AddPauseStoreEntry(pause);
    AddPauseHudLayoutEntry(pause);
    PauseOptionsMusicOnShow(pause);
    // While a checkpoint loads; the game may show it at once, without its fade.
    MenuScreen checkpoint{"menu_checkpoint", kMenuPanelColour, kCheckpointPanel[0], kCheckpointPanel[1], kCheckpointPanel[2],
                          kCheckpointPanel[3], "Checkpoint", {}, {}};
    checkpoint.titleId = "checkpoint";
    checkpoint.showNoFadeIn = true;
    // The mission-start intro over the level: where, who and when; the game writes the lines.
    MenuScreen intro{"menu_MissionStart", kMenuPanelColour, kIntroPanel[0], kIntroPanel[1], kIntroPanel[2], kIntroPanel[3],
                     "", {}, {}};
    int const introLeft = kIntroPanel[0] + 30;
    int const introWidth = kIntroPanel[2] - kIntroPanel[0] - 60;
    intro.fields = {MenuField{"lbl", introLeft, kIntroPanel[1] + 20, introWidth, "", true, {"txtTitle"}},
                    MenuField{"lbl", introLeft, kIntroPanel[1] + 60, introWidth, "", true, {"txtPosition"}},
                    MenuField{"lbl", introLeft, kIntroPanel[1] + 100, introWidth, "", true, {"txtPerso"}},
                    MenuField{"lbl", introLeft, kIntroPanel[1] + 140, introWidth, "", true, {"txtTime"}}};
    return {loading, briefing, pause, fail, debriefing, ending, PauseStoreScreen(), checkpoint, intro, HudLayoutScreen(),
            CutsceneBarsScreen()};
}

MenuScreen CutsceneBarsScreen()
{
    MenuScreen bars{kCutsceneBarsScreen, kCutsceneBarsColour, kCutsceneBar[0], kCutsceneBar[1], kCutsceneBar[2], kCutsceneBar[3],
                    "", {}, {}};
    bars.buttons = {ButtonAt("btn_skip", kCutsceneSkipButton, "Skip", "SkipCutscene")};
    return bars;
}

MenuScreen MatchMenuScreen()
{
    // Laid out as the mission's pause menu, so a player finds Resume, Quit and "HUD layout" in
    // the same places; the match goes on behind it.
    MenuScreen menu{"menu_IGM", kMenuPanelColour, 280, 110, 680, 560, "Match menu", {}, {}};
    menu.buttons = {Button("btn_resume", 330, 200, 630, 270, "Resume", "GoBackToGame"),
                    Button("btn_quit", 330, 400, 630, 470, "Leave", "QuitToMenu")};
    menu.buttons[0].textId = "resume";
    AddPauseHudLayoutEntry(menu);
    AddMatchStatsPanel(menu);
    return menu;
}

void AddPauseHudLayoutEntry(MenuScreen& pause)
{
    pause.buttons.push_back(ButtonAt("btn_hudlayout", kPauseHudLayoutButton, "HUD layout", "PushMenu", kHudLayoutScreen));
    // Room for it right of the others.
    pause.x1 = std::max(pause.x1, kPauseHudLayoutButton[2] + 20);
}

void PauseOptionsMusicOnShow(MenuScreen& pause)
{
    // Back from the options the music the options played stands paused again, as the rest.
    sw::As2Assembler a;
    a.callFunction("NativePlayOptionsMusic", {sw::PushItem::boolean(false)}).op(sw::As2Assembler::kPop);
    sw::Bytes const b = a.finish();
    pause.showScript.assign(b.begin(), b.end());
}

MenuScreen HudLayoutScreen()
{
    MenuScreen s{kHudLayoutScreen, kMenuPanelColour, kHudLayoutBar[0], kHudLayoutBar[1], kHudLayoutBar[2], kHudLayoutBar[3],
                 "", {}, {}};
    // "btn_accepted" is the button the back key presses while the editor runs.
    s.buttons = {ButtonAt("btn_customize", kHudLayoutEditButton, "Edit", "CustomizeInterface"),
                 ButtonAt("btn_reset", kHudLayoutResetButton, "Reset", "ResetInterface"),
                 ButtonAt("btn_accepted", kHudLayoutSaveButton, "Save", "InterfaceSaved"), BackAtCorner()};
    // "Back" would leave the bar with the editor still running, and "Save" outside the editor
    // would start it: Back shows only outside the editor, Save only in it (Edit starts and stops
    // the editor, Save stops it), as each time the bar shows.
    s.buttons[0].method = "editToggled";
    s.buttons[2].method = "editStopped";
    using A = sw::As2Assembler;
    auto button = [](A& a, std::string const& from, char const* name) {
        a.pushString("this").op(A::kGetVariable);
        if (!from.empty())
            a.pushString(from).op(A::kGetMember);
        a.pushString(name).op(A::kGetMember);
    };
    auto show = [&button](A& a, std::string const& from, char const* name, bool shown) {
        button(a, from, name);
        a.pushString("_visible").pushBool(shown).op(A::kSetMember);
    };
    A a;
    a.pushString("this").op(A::kGetVariable).pushString("editToggled");
    a.defineFunction("", {});
    for (char const* name : {"btn_back", "btn_accepted"}) {
        button(a, {}, name);
        a.pushString("_visible");
        button(a, {}, name);
        a.pushString("_visible").op(A::kGetMember).op(A::kNot).op(A::kSetMember);
    }
    a.endFunction();
    a.op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString("editStopped");
    a.defineFunction("", {});
    show(a, {}, "btn_back", true);
    show(a, {}, "btn_accepted", false);
    a.endFunction();
    a.op(A::kSetMember);
    show(a, {}, "btn_accepted", false);
    sw::Bytes const script = a.finish();
    s.script.assign(script.begin(), script.end());
    A shown;
    show(shown, "content", "btn_back", true);
    show(shown, "content", "btn_accepted", false);
    // The game's sounds stand paused behind the menus: the level's music plays on while the
    // player sets his controls out.
    shown.callFunction("NativePlayOptionsMusic", {sw::PushItem::boolean(true)}).op(A::kPop);
    sw::Bytes const onShow = shown.finish();
    s.showScript.assign(onShow.begin(), onShow.end());
    return s;
}

MenuScreen const* FindScreen(std::vector<MenuScreen> const& screens, std::string const& name)
{
    for (MenuScreen const& s : screens)
        if (s.name == name)
            return &s;
    return nullptr;
}

MenuButton ButtonAt(std::string name, int const (&r)[4], std::string label, std::string command, std::string argument)
{
    MenuButton b;
    b.name = std::move(name);
    b.x0 = r[0];
    b.y0 = r[1];
    b.x1 = r[2];
    b.y1 = r[3];
    b.label = std::move(label);
    b.command = std::move(command);
    b.argument = std::move(argument);
    return b;
}

MenuButton BackAtCorner(std::string firstCommand)
{
    int const r[4] = {kBackButtonX0, kBackButtonY0, kBackButtonX1, kBackButtonY1};
    MenuButton b = ButtonAt("btn_back", r, "Back", "PopMenu");
    b.textId = "back";
    b.firstCommand = std::move(firstCommand);
    return b;
}

MenuButton const* FindButton(MenuScreen const& screen, std::string const& name)
{
    for (MenuButton const& b : screen.buttons)
        if (b.name == name)
            return &b;
    return nullptr;
}

std::string MenuMovie(std::vector<MenuScreen> const& screens)
{
    MovieBuilder movie;
    // Device text: the glyphs come from the font the game names "Sans".
    sw::FontDefinition font;
    font.id = kFontId;
    font.name = "Sans";
    movie.Add(sw::defineFont(font));
    std::vector<sw::Bytes> places;
    int depth = 1;
    for (MenuScreen const& s : screens)
        places.push_back(sw::placeObject2(Place(depth++, movie.ScreenClip(s), s.name)));
    sw::Bytes const bytes = movie.Finish(places);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<FixedIdFile> SampleMenuFiles()
{
    return {{kInGameMatchMovieId, "ingame_mp.swf", MenuMovie(InGameMatchScreens())},
            {kInGameMovieId, "ingame_sp.swf", MenuMovie(InGameScreens())},
            {kMainMenuMovieId, "mainmenu.swf", MenuMovie(MainMenuScreens())}};
}

std::string FixedIdFileName(char const* prefix, int firstId, FixedIdFile const& file)
{
    // "<prefix><index>_<name>" sorts right after the entry "<prefix><index - 1>.pad" and before
    // "<prefix><index + 1>.pad": it takes the place of the entry it replaces.
    char index[16];
    std::snprintf(index, sizeof index, "%05d", file.id - firstId);
    return std::string(prefix) + index + "_" + file.name;
}

std::string SampleFontBytes()
{
    return vntools::fonts::WriteTrueType(vntools::fonts::SamplePixelFont());
}

} // namespace vntools::sample
