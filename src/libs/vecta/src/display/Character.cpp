/*
 * Base behaviour of everything on the display tree: script access to clip properties, placement,
 * colour, bounds, scene nodes and dragging. Setters only mark a character's own world values as
 * stale; the world getters look up the parent chain for the highest stale character and refresh
 * from there. Questions about the root, the movie, the mouse or the drag state are handed to the
 * parent. The constructor and destructor keep the player's count of live characters, which
 * mayMakeChild checks before a child is created.
 */
#include "vecta/display/Character.h"

#include "lumora/scene/node/ISceneNode.h"
#include "vecta/display/SceneNode.h"

#include <cmath>
#include <limits>

#include "vecta/core/Log.h"
#include "vecta/core/Point.h"
#include "vecta/core/Rect.h"
#include "vecta/core/Transform.h"
#include "vecta/display/Root.h"
#include "vecta/render/Effect.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/clip/ClipProperties.h"
#include "vecta/script/Player.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

// mEffect starts at the shared identity effect, and setEffect maps null to it as well, so these
// two never leave the pointer null. The count raised here is lowered in the destructor.
Character::Character(Player* player, Character* parent, int id)
    : ASObject(player, false), mParent(parent), mId(id), mEffect(&Effect::identity)
{
    if (player)
        player->characterMade();
}

namespace {

// The clip properties scripts reach by name, with their numbers.
struct NamedProperty {
    char const* name;
    int number;
};
constexpr NamedProperty kNamedProperties[] = {
    {"_x", kPropX}, {"_y", kPropY}, {"_currentframe", kPropCurrentFrame}, {"_totalframes", kPropTotalFrames},
    {"_alpha", kPropAlpha}, {"_visible", kPropVisible}, {"_width", kPropWidth}, {"_height", kPropHeight},
    {"_target", kPropTarget}, {"_framesloaded", kPropFramesLoaded}, {"_name", kPropName},
    {"_xscale", kPropXScale}, {"_yscale", kPropYScale}, {"_rotation", kPropRotation}, {"_zrotation", kPropRotation},
    {"_droptarget", kPropDropTarget}, {"_url", kPropUrl}, {"_highquality", kPropHighQuality},
    {"_focusrect", kPropFocusRect}, {"_soundbuftime", kPropSoundBufTime}, {"_xmouse", kPropXMouse},
    {"_ymouse", kPropYMouse},
};

// Returns the property number, or -1 for other names. Case is ignored, so "_X" and "_x" are the
// same property. The test of the first character spares ordinary names the table search.
int namedProperty(String const& name)
{
    if (name.c_str()[0] != '_')
        return -1;
    for (NamedProperty const& p : kNamedProperties) {
        if (String::stricmp(name.c_str(), p.name) == 0)
            return p.number;
    }
    return -1;
}

} // namespace

bool Character::getOwnMember(String const& name, ASValue* out)
{
    // All the names handled below begin with an underscore or with the t of "this", so other names
    // go straight to the object's own members.
    char first = name.c_str()[0];
    if (first != '_' && first != 't' && first != 'T')
        return ASObject::getOwnMember(name, out);
    int property = namedProperty(name);
    if (property >= 0) {
        // A member stored under a property's name (say after setting "_target") comes first.
        if (!isSettableClipProperty(property) && ASObject::getOwnMember(name, out))
            return true;
        *out = getClipProperty(this, property);
        return true;
    }
    // A character without a parent answers false here; the stored members are not searched for
    // this name.
    if (String::stricmp(name.c_str(), "_parent") == 0) {
        Character* parent = getParent();
        if (!parent)
            return false;
        out->setObject(parent);
        return true;
    }
    if (String::stricmp(name.c_str(), "_root") == 0 || String::stricmp(name.c_str(), "_level0") == 0) {
        Character* root = getRootMovie();
        if (!root)
            return false;
        out->setObject(root);
        return true;
    }
    if (String::stricmp(name.c_str(), "this") == 0) {
        out->setObject(this);
        return true;
    }
    return ASObject::getOwnMember(name, out);
}

// Only settable properties reach the clip. A value written to a read-only property's name becomes
// an ordinary member, which getOwnMember then finds before the property.
bool Character::setMember(String const& name, ASValue const& value)
{
    int property = namedProperty(name);
    if (property >= 0 && isSettableClipProperty(property)) {
        setClipProperty(this, property, value);
        return true;
    }
    return ASObject::setMember(name, value);
}

// Counts this character too, so one without a parent has depth 1.
int Character::nestingDepth() const
{
    int n = 0;
    for (Character const* c = this; c; c = c->getParent())
        ++n;
    return n;
}

// Must be asked before a child is created. It refuses when this character is already at the
// nesting limit or the player has no room, and logs the reason with the caller's name. Without a
// player only the nesting limit applies.
bool Character::mayMakeChild(char const* who, int childId) const
{
    if (nestingDepth() >= kMaxNesting) {
        logError("%s: clips nested more than %d deep, cid = %d not placed\n", who, kMaxNesting, childId);
        return false;
    }
    Player* player = getPlayer();
    if (player && !player->hasRoomForCharacter()) {
        logError("%s: more than %d characters alive, cid = %d not placed\n", who, Player::kMaxLiveCharacters,
                 childId);
        return false;
    }
    return true;
}

Character::~Character()
{
    // A scene node must not keep drawing a character that is gone.
    detachSceneNode();
    if (Player* player = getPlayer())
        player->characterGone();
    // Only the copy made by setOwnEffect is released; an effect passed to setEffect belongs to its
    // caller.
    destroy(mOwnEffect);
}

// Copies the blend mode and filters into an effect this character owns, created on first use, so
// the argument need not outlive the call.
void Character::setOwnEffect(Effect const& effect)
{
    if (!mOwnEffect)
        mOwnEffect = create<Effect>();
    // When handed its own effect, clearing the filters would also empty the source, so the copy is
    // skipped.
    if (mOwnEffect != &effect) {
        mOwnEffect->blendMode = effect.blendMode;
        mOwnEffect->filters.clear();
        mOwnEffect->filters.append(effect.filters);
    }
    mEffect = mOwnEffect;
}

// Keeps the pointer without copying, so the effect must stay alive until another one is set.
void Character::setEffect(Effect const* effect)
{
    mEffect = effect ? effect : &Effect::identity;
}

void Character::setDisplayCallback(DisplayCallback callback, void* userData)
{
    mDisplayCallback = callback;
    mDisplayCallbackData = userData;
}

// Gives the callback the world matrix and colour, which the getters bring up to date first. With a
// render handler present, the call is bracketed by its begin and end; without one the callback
// still runs.
void Character::doDisplayCallback()
{
    if (!mDisplayCallback)
        return;
    RenderHandler* handler = getRenderHandler();
    if (handler)
        handler->beginDisplayCallback();
    RenderState state;
    state.character = this;
    state.worldMatrix = getWorldMatrix();
    state.worldCxForm = getWorldCxForm();
    mDisplayCallback(state, mDisplayCallbackData);
    if (handler)
        handler->endDisplayCallback();
}

// Marks only this character. Descendants are not told; their getters find the mark by walking up
// the parents.
void Character::setMatrix(Matrix const& m)
{
    mMatrix = m;
    mWorldMatrixStale = true;
}

void Character::setCxForm(CxForm const& cx)
{
    mCxForm = cx;
    mWorldCxFormStale = true;
}

void Character::markWorldStale()
{
    mWorldMatrixStale = true;
    mWorldCxFormStale = true;
}

// Marks the whole chain up to the top, not just this character.
void Character::notifyNeedAdvance()
{
    for (Character* c = this; c; c = c->getParent())
        c->mNeedAdvance = true;
}

// Walks to the very top instead of stopping at the first stale character, because a matrix
// refreshed under a stale ancestor would be wrong again at once. If a grandparent and this
// character are both stale, the grandparent is returned.
Character* Character::getWorldMatrixRootChange()
{
    Character* topmost = nullptr;
    for (Character* c = this; c; c = c->getParent()) {
        if (c->mWorldMatrixStale)
            topmost = c;
    }
    return topmost;
}

Character* Character::getWorldCxFormRootChange()
{
    Character* topmost = nullptr;
    for (Character* c = this; c; c = c->getParent()) {
        if (c->mWorldCxFormStale)
            topmost = c;
    }
    return topmost;
}

// Refreshes from the highest stale character downwards, so parents are current before their
// children. The qualified call afterwards uses the base version, which computes this one product
// only. The returned reference is to the member, so later refreshes change what it shows.
Matrix const& Character::getWorldMatrix()
{
    if (Character* stale = getWorldMatrixRootChange())
        stale->updateWorldMatrix();
    // A stale character off the refreshed subtree (a clip refreshes its list, not script
    // children it does not hold) still gets its own product.
    if (mWorldMatrixStale)
        Character::updateWorldMatrix();
    return mWorldMatrix;
}

CxForm const& Character::getWorldCxForm()
{
    if (Character* stale = getWorldCxFormRootChange())
        stale->updateWorldCxForm();
    if (mWorldCxFormStale)
        Character::updateWorldCxForm();
    return mWorldCxForm;
}

// Reads the parent's stored world matrix without checking it, so the parent must have been
// refreshed first; getWorldMatrix sees to that order.
void Character::updateWorldMatrix()
{
    Character* parent = getParent();
    Matrix const& outer = parent ? parent->mWorldMatrix : Matrix::identity;
    mWorldMatrix = Matrix::product(outer, mMatrix);
    mWorldMatrixStale = false;
}

// Starts from the parent's stored world colour and appends this one's. As with the matrix, the
// parent must be current.
void Character::updateWorldCxForm()
{
    Character* parent = getParent();
    mWorldCxForm = parent ? parent->mWorldCxForm : CxForm::identity;
    mWorldCxForm.concatenate(mCxForm);
    mWorldCxFormStale = false;
}

// This base version carries over the flat matrix only.
void Character::getTransform3D(Transform& out) const
{
    out = Transform(mMatrix);
}

// Turns 3-D on here and, if some ancestor already has it, on every character in between, so the
// enabled part of the chain has no gaps. With A enabled above B above C, a call on C also enables
// B. With no enabled ancestor only this character is marked.
void Character::setTransform3D()
{
    if (m3D.enabled)
        return;
    m3D.enabled = true;
    Character* ancestor = getParent();
    while (ancestor && !ancestor->m3D.enabled)
        ancestor = ancestor->getParent();
    if (!ancestor)
        return;
    for (Character* c = getParent(); c && c != ancestor; c = c->getParent())
        c->m3D.enabled = true;
}

void Character::set3D(float z, float xRotation, float yRotation)
{
    setTransform3D();
    m3D.z = z;
    m3D.xRotation = xRotation;
    m3D.yRotation = yRotation;
}

// Needs this character or its parent to be of type 2. True means only that this condition held: it
// is returned even if there is no script runner, and the method's outcome is not reported.
bool Character::invokeMethod(char const* name, ASValue const* args, int count)
{
    Character* owner = is(2) ? this : getParent();
    if (!owner || !owner->is(2))
        return false;
    // The script may remove this character, so it is kept alive across the call.
    smart_ptr<Character> keep(this);
    Player* player = getPlayer();
    if (Player::ScriptRunner* runner = player ? player->getScriptRunner() : nullptr)
        runner->callMethod(this, name, args, count);
    return true;
}

Point Character::parentToLocal(float x, float y) const
{
    Matrix inverse;
    inverse.setInverse(mMatrix);
    return inverse.transform(Point{x, y});
}

// Turns a stage point into this clip's own space, in place; characters not of type 2 leave it
// unchanged. If nothing up the chain is 3-D, or no root is found, the inverse world matrix is
// enough. Otherwise the point is projected onto the clip's plane.
void Character::transformByInverse(Point& p)
{
    if (!is(2))
        return;
    bool any3D = false;
    // Bounded by the same limit as the chain array below.
    int depth = 0;
    for (Character* c = this; c && depth < kMaxNesting; c = c->getParent(), ++depth)
        any3D = any3D || c->m3D.enabled;
    Root* root = any3D ? getRoot() : nullptr;
    if (!root) {
        Matrix inverse;
        inverse.setInverse(getWorldMatrix());
        p = inverse.transform(p);
        return;
    }
    // A ray from the eye through the screen point meets the clip's plane; the hit goes back
    // through the inverse of the clip's full 3-D placement.
    float const halfW = static_cast<float>(root->getMovieWidth() / 2) * 20.0f;
    // Sizes are in pixels and coordinates in twentieths of a pixel, so a height of 400 gives 4000.
    // Subtracting the halves puts the centre of the stage at the origin, where the eye's axis
    // runs.
    float const halfH = static_cast<float>(root->getMovieHeight() / 2) * 20.0f;
    Character* chain[kMaxNesting];
    int n = 0;
    for (Character* c = this; c && n < kMaxNesting; c = c->getParent())
        chain[n++] = c;
    Transform b;
    b.postTranslate(-halfW, -halfH, 0);
    // The chain was filled from this clip upwards, so it is walked backwards to apply the
    // outermost placement first.
    for (int i = n - 1; i >= 0; --i) {
        Transform local(chain[i]->getMatrix());
        if (chain[i]->m3D.enabled)
            chain[i]->getTransform3D(local);
        b.postMultiply(local);
    }
    // Two points one unit apart on the clip's z axis; once transformed, their difference is the
    // normal of its plane and the first is a point on it.
    vector3df origin[2] = {{0, 0, 0}, {0, 0, 1}};
    b.transform(origin, 2);
    vector3df normal(origin[1].x - origin[0].x, origin[1].y - origin[0].y, origin[1].z - origin[0].z);
    normal.normalize();
    float const d = root->getCameraDistance();
    auto dot = [](vector3df const& u, vector3df const& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    vector3df const eye(0, 0, -d);
    vector3df const dir(p.x - halfW, p.y - halfH, d);
    // Solves for the place where eye + t * dir lies on the plane. With camera distance 100 and a
    // plane facing the eye at z = 100, t is (100 + 100) / 100 = 2, so a point 50 units from the
    // centre lands 100 units from it.
    float const t = (dot(origin[0], normal) - dot(eye, normal)) / dot(dir, normal);
    vector3df hit(eye.x + t * dir.x, eye.y + t * dir.y, eye.z + t * dir.z);
    b.invert();
    b.transform(&hit, 1);
    // A ray parallel to the plane divides by zero above, hence the guard on both coordinates.
    p = Point{finiteOrZero(hit.x), finiteOrZero(hit.y)};
}

// Builds the slash path recursively from the top, which is "/". A child "a" becomes "/a" without a
// doubled slash, and its child "b" becomes "/a/b". Unnamed characters appear as "noname", so such
// paths need not be unique.
String Character::getTarget() const
{
    Character const* parent = getParent();
    if (!parent)
        return String("/");
    String path = parent->getTarget();
    String out(path);
    String const sep = path == "/" ? String("") : String("/");
    String const& name = mName.isEmpty() ? String("noname") : mName;
    return stringPrintf("%s%s%s", out.c_str(), sep.c_str(), name.c_str());
}

// Gives bounds in the parent's space. Without a definition the rectangle is left untouched, so
// callers must initialise it.
void Character::getBound(Rect* r)
{
    if (CharacterDef* def = getCharacterDef()) {
        def->getBound(r);
        mMatrix.transform(r);
    }
}

namespace {

// Gives zero for inverted or empty ranges, such as the one an inactive button reports.
float extent(float lo, float hi)
{
    float d = hi - lo;
    // Also catches a result that is not a number.
    return d >= std::numeric_limits<float>::min() ? d : 0.0f;
}

} // namespace

float Character::getWidth()
{
    Rect r{};
    getBound(&r);
    return extent(r.x_min, r.x_max);
}

float Character::getHeight()
{
    Rect r{};
    getBound(&r);
    return extent(r.y_min, r.y_max);
}

// This base version passes the question up the chain and yields null at the top; getRootMovie and
// getMovieDefinition work the same way.
Root* Character::getRoot() const
{
    Character* parent = getParent();
    return parent ? parent->getRoot() : nullptr;
}

Character* Character::getRootMovie() const
{
    Character* parent = getParent();
    return parent ? parent->getRootMovie() : nullptr;
}

MovieDefinition* Character::getMovieDefinition() const
{
    Character* parent = getParent();
    return parent ? parent->getMovieDefinition() : nullptr;
}

// Without a parent the outputs are not written, so callers preset them as doMouseDrag does.
void Character::getMouseState(int* x, int* y, int* buttons) const
{
    if (Character* parent = getParent())
        parent->getMouseState(x, y, buttons);
}

// Reuses the scene node already present under the given node, or makes one and adds it as a child.
// The character leaves its previous scene node first. The reset option clears earlier attachments
// only on a reused node.
void Character::attachSceneNode(lumora::scene::ISceneNode* node, SceneNodeParameters const& parameters)
{
    if (!node)
        return;
    detachSceneNode();
    boost::intrusive_ptr<lumora::scene::ISceneNode> found = node->getSceneNodeFromName(SCENE_NODE_NAME);
    auto* sceneNode = dynamic_cast<SceneNode*>(found.get());
    if (sceneNode) {
        if (parameters.reset)
            sceneNode->clearAttached();
    } else {
        boost::intrusive_ptr<SceneNode> made(new SceneNode(getPlayer(), node, parameters));
        node->addChild(made);
        // The local reference ends with this block, so the pointer relies on the parent node
        // holding its new child.
        sceneNode = made.get();
    }
    sceneNode->attach(this);
}

void Character::detachSceneNode()
{
    if (mSceneNode)
        mSceneNode->detach(this);
}

// The nearest character with a scene node, starting from this one, converts the coordinates; nodes
// further up are not consulted. With none the coordinates stay as they are.
void Character::applySceneMouse(int* x, int* y)
{
    for (Character* c = this; c; c = c->getParent()) {
        if (SceneNode* node = c->getSceneNode()) {
            node->getWorldMouse(*x, *y);
            return;
        }
    }
}

// Moves this character to the mouse if it is the current drag target. The mouse position goes from
// pixels to twentieths and then into the parent's space, where the matrix translation lives.
void Character::doMouseDrag()
{
    if (mDragMarks == 0)
        return;
    DragState drag;
    if (!getDragState(&drag) || drag.target != this)
        return;
    mNeedAdvance = true;
    int x = 0, y = 0, buttons = 0;
    if (Character* rootMovie = getRootMovie())
        rootMovie->getMouseState(&x, &y, &buttons);
    applySceneMouse(&x, &y);
    Character* parent = getParent();
    Matrix inverse;
    inverse.setInverse(parent ? parent->getWorldMatrix() : Matrix::identity);
    Point target = inverse.transform(Point{static_cast<float>(x) * 20.0f, static_cast<float>(y) * 20.0f});
    if (!drag.lockCentre) {
        if (!drag.originSaved) {
            // Remembers where the clip was grabbed on the first pass. A clip at x = 1000 grabbed
            // at 1200 stores 200, so a mouse at 1400 later puts it at 1200. drag is a local copy,
            // so setDragState must write it back or the offset would be taken afresh each time.
            drag.offsetX = target.x - mMatrix.m02;
            drag.offsetY = target.y - mMatrix.m12;
            drag.originSaved = true;
            setDragState(drag);
        }
        target.x -= drag.offsetX;
        target.y -= drag.offsetY;
    }
    target.x = finiteOrZero(target.x);
    target.y = finiteOrZero(target.y);
    // The limits are in pixels, hence the factor 20, and they apply to the clip's origin after the
    // grab offset is removed.
    if (drag.bounded) {
        auto clamp = [](float v, float lo, float hi) {
            if (v <= lo)
                v = lo;
            else if (v >= hi)
                v = hi;
            return finiteOrZero(v);
        };
        target.x = clamp(target.x, drag.xMin * 20.0f, drag.xMax * 20.0f);
        target.y = clamp(target.y, drag.yMin * 20.0f, drag.yMax * 20.0f);
    }
    // Changes only the translation and goes through setMatrix so that the world matrix is marked
    // stale.
    Matrix m = mMatrix;
    m.m02 = target.x;
    m.m12 = target.y;
    setMatrix(m);
}

bool Character::getDragState(DragState* state) const
{
    Character* parent = getParent();
    return parent ? parent->getDragState(state) : false;
}

} // namespace vecta
