#pragma once
// The animations of one resource folder (one scene database per animation, "_lsdb" resources)
// gathered into one engine animation set, shared by every scene object whose animations live
// there. Indices are stable: 0 "self", 1 "&" and 2 "cutscene" are built in, then the folder's
// animations in listing order, then mixed "a+b" animations as they are asked for. Files load
// on demand; the set compiles when the level has loaded. A file loaded after that (a late
// spawn) compiles into a new engine set for the players made from then on; players already
// made keep the set they play. The registry owns the sets, by folder, until the world goes.
// Main thread only.
#include <boost/intrusive_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumora::collada {
class CAnimationSet;
class CSceneNodeAnimatorSet;
class CSceneNodeAnimatorSnapShot;
} // namespace lumora::collada

class SceneAnimationSet {
public:
    enum State { kNotLoaded = 0, kLoaded = 1, kMixed = 2 };

    struct Anim {
        int id = -1;
        std::string name;
        int libraryIndex = -1;
        int secondLibraryIndex = -1;
        int state = kNotLoaded;
        float length = 0.0f;
        int componentA = -1;
        int componentB = -1;
    };

    // The set of the folder holding that resource, made and registered on first use; null when
    // the name is not a resource.
    static SceneAnimationSet* GetAnimationSetFromAnimName(char const* resourceName);
    static void CompileAnimationSets();
    static void ClearAnimationSets();
    static std::size_t GetRegisteredCount() { return s_animationSets.size(); }

    explicit SceneAnimationSet(char const* folder);
    virtual ~SceneAnimationSet();
    SceneAnimationSet(SceneAnimationSet const&) = delete;
    SceneAnimationSet& operator=(SceneAnimationSet const&) = delete;

    int AddAnim(Anim const& anim);
    int FindAnim(int resId) const;
    // Null for an index outside the records.
    Anim const* GetAnim(int index) const;
    int GetNumAnims() const { return static_cast<int>(m_anims.size()); }
    char const* GetAnimName(int index) const;
    float GetAnimLength(int index) const;
    void LoadAnim(int index);
    int FindMixedAnim(int a, int b);
    void Compile();
    bool IsCompiled() const { return m_compiled; }

    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> CreateSceneNodeAnimatorSet() const;
    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSnapShot> CreateSceneNodeAnimatorSnapShot() const;
    // The newest engine set: the one new players play.
    lumora::collada::CAnimationSet* GetEngineSet() const { return m_engineSet.get(); }

private:
    std::vector<Anim> m_anims;
    std::unordered_map<int, int> m_ids;
    boost::intrusive_ptr<lumora::collada::CAnimationSet> m_engineSet;
    bool m_compiled = false;

    static std::map<std::string, std::unique_ptr<SceneAnimationSet>> s_animationSets;
};
