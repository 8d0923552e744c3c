#pragma once
// The timeline of every animation-set player of an object's animator tree: its update is given a
// time position that wraps round the current range, not a step.
#include <lumora/collada/animation/CSceneNodeAnimatorSet.h>

class CustomTimelineController : public lumora::collada::CNoTimelineController {};
