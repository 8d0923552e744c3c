/*
 * Builds the object tree that scripts reach as "flash": a root holding "geom" with the geometry
 * constructors and "Events" with the mouse event names. Each function completes its own branch and
 * returns it to its caller, which attaches it as a builtin member. The function runner looks up
 * "flash" and then "Events" by exactly these names to build its scope chain, so they must stay in
 * step with it.
 */
#include "vecta/abc/ASFlash.h"

#include "vecta/core/Allocator.h"
#include "vecta/script/builtins/ASColorTransform.h"
#include "vecta/script/builtins/ASMatrix.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/builtins/ASPoint.h"
#include "vecta/script/builtins/ASTransform.h"
#include "vecta/script/Player.h"

namespace vecta {

namespace {

struct GeomClass {
    char const* name;
    NativeFunction ctor;
};

// The geometry classes in publishing order.
GeomClass const kGeomClasses[] = {
    {"Point", ASPoint::ctor},
    {"Matrix", ASMatrix::ctor},
    {"Transform", ASTransform::ctor},
    {"ColorTransform", ASColorTransform::ctor},
};

} // namespace

ASEvent::ASEvent(Player* player) : ASObject(player) {}

ASEvent::~ASEvent() = default;

ASMouseEvent::ASMouseEvent(Player* player) : ASEvent(player) {}

ASMouseEvent::~ASMouseEvent() = default;

ASObject* flash_init(Player* player)
{
    ASObject* flash = create<ASObject>(player);
    flash->builtinMember("geom", ASValue(geomInit(player)));
    flash->builtinMember("Events", ASValue(eventInit(player)));
    return flash;
}

ASObject* geomInit(Player* player)
{
    ASObject* geom = create<ASObject>(player);
    for (GeomClass const& c : kGeomClasses) {
        ASValue v;
        v.setASCppFunction(c.ctor);
        geom->builtinMember(c.name, v);
    }
    return geom;
}

ASObject* eventInit(Player* player)
{
    ASObject* events = create<ASEvent>(player);
    events->builtinMember("MouseEvent", ASValue(mouseEventInit(player)));
    return events;
}

ASObject* mouseEventInit(Player* player)
{
    ASObject* mouse = create<ASMouseEvent>(player);
    ASValue click;
    // The player's constant string is preferred; a null player or a null result falls back on the
    // literal, so CLICK is set either way.
    if (String const* text = player ? player->getConstString("click") : nullptr)
        click.setString(*text);
    else
        click.setString("click");
    mouse->builtinMember("CLICK", click);
    return mouse;
}

} // namespace vecta
