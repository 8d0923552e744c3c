#pragma once
// Turns a shape's paths into a mesh set: curves flattened to the tolerance, outlines grouped by
// style, fill outlines joined and triangulated by the GLU tessellator with the even-odd rule,
// strokes kept as polylines. Shapes from movies are outside input: outlines too large for
// 16-bit indices, or curves that would need absurd subdivision, are cut short with a logged
// refusal instead of a crash or a hang.
namespace vecta {

class MeshSet;
class ShapeCharacterDef;

void executeTesselate(MeshSet* out, ShapeCharacterDef const* shape, float tolerance);
// Adds a thin fading fringe around fills (off unless a host turns it on).
void setEdgeAntiAliasingEnabled(bool enabled);
bool getEdgeAntiAliasingEnabled();

} // namespace vecta
