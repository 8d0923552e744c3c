/*
 * Builds a square terrain from a height map image and draws it in patches, coarser with distance.
 * loadHeightMap fills Mesh with the field in grid units, and applyTransformation writes the
 * scaled, moved and rotated positions to RenderBuffer, so Mesh remains the source for later
 * transformations and for getHeight. On registration the node picks a level for each patch in view
 * and then rewrites the index buffer from those levels. render draws the first IndicesToRender
 * entries of that buffer. A new scale, rotation or position sets ForceRecalculation, so the levels
 * are chosen afresh even if the camera rests.
 */
#include "lumora/scene/terrain/CTerrainSceneNode.h"

#include "lumora/core/vector2d.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/texture/CTextureManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumora::scene {

namespace {

using video::SVertexStream;
using PositionMap = SVertexStream::SMapBuffer<core::vector3df>;
using ConstPositionMap = SVertexStream::SMapBuffer<const core::vector3df>;
using TexCoordMap = SVertexStream::SMapBuffer<core::vector2df>;

constexpr double RadToDeg = 57.29577951308232;
// Fields wider than this would need more vertex memory than a level can spend.
constexpr int MaxFieldSize = 4097;

const float MaxFloat = std::numeric_limits<float>::max();

// The stream of an attribute when it has data in the layout the terrain writes.
const SVertexStream* stream(const video::CVertexStreams& streams, video::E_VERTEX_ATTRIBUTE attribute,
                            video::E_VERTEX_ATTRIBUTE_VALUE_TYPE type, unsigned components)
{
    // A missing attribute is reported by the end pointer, which must be ruled out before the
    // stream is read. Callers take the null returned here to mean that the attribute is to be
    // skipped.
    const SVertexStream* s = streams.getStream(attribute);
    if (s == streams.getStreamsEnd() || !s->Buffer || s->ValueType != type || s->ComponentCount != components)
        return nullptr;
    return s;
}

const SVertexStream* positions(const CMeshBuffer& buffer)
{
    return buffer.getVertexStreams() ? stream(*buffer.getVertexStreams(), video::EVA_POSITION, video::EVAVT_FLOAT, 3)
                                     : nullptr;
}

const SVertexStream* texCoords(const CMeshBuffer& buffer, unsigned set)
{
    return buffer.getVertexStreams()
               ? stream(*buffer.getVertexStreams(), static_cast<video::E_VERTEX_ATTRIBUTE>(video::EVA_TEXCOORD0 + set),
                        video::EVAVT_FLOAT, 2)
               : nullptr;
}

// Corrects by one turn at most, which is enough for the angles passed in, -180 to 180 degrees. For
// example, -90 becomes 270.
float wrapDegrees(float angle)
{
    if (angle < 0.0f)
        angle += 360.0f;
    else if (angle >= 360.0f)
        angle -= 360.0f;
    return angle;
}

// Rows of the terrain's rotation matrix of q: x' = r[0].q, y' = r[1].q, z' = r[2].q.
void rotationRows(const core::quaternion& q, float m[11])
{
    // The quaternion must have unit length, or the rows would scale as well as rotate. The rows
    // start at m[0], m[4] and m[8], as in a matrix four columns wide. A quarter turn about Y (y =
    // w = 0.7071) gives m[0] = 0 and m[8] = 1, so the point (1, 0, 0) goes to (0, 0, 1).
    const float x = q.X, y = q.Y, z = q.Z, w = q.W;
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[1] = 2.0f * x * y + 2.0f * z * w;
    m[2] = 2.0f * x * z - 2.0f * y * w;
    m[4] = 2.0f * x * y - 2.0f * z * w;
    m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[6] = 2.0f * x * w + 2.0f * y * z;
    m[8] = 2.0f * x * z + 2.0f * y * w;
    m[9] = 2.0f * y * z - 2.0f * x * w;
    m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    m[3] = m[7] = 0.0f;
}

// Number of levels a patch size allows. The step between vertices doubles with each level, so 17
// vertices a side with 4 levels use steps of 1, 2, 4 and 8 over 16 quads; the coarsest level still
// splits the side in two. Unknown sizes get only the full level.
int lodCap(int patchSize)
{
    switch (patchSize) {
    case ETPS_9:
        return 3;
    case ETPS_17:
        return 4;
    case ETPS_33:
        return 5;
    case ETPS_65:
        return 6;
    case ETPS_129:
        return 7;
    default:
        return 1;
    }
}

unsigned indexSize(video::E_INDEX_TYPE type)
{
    return type == video::EIT_32BIT ? 4u : type == video::EIT_16BIT ? 2u : 1u;
}

} // namespace

// An inside-out box is empty, so the first point added sets both corners. getBoundingBox also
// returns such a box for a patch that does not exist.
STerrainPatch::STerrainPatch() : BoundingBox(MaxFloat, MaxFloat, MaxFloat, -MaxFloat, -MaxFloat, -MaxFloat) {}

// Sets up empty mesh and render buffers; there is no terrain until loadHeightMap succeeds. The old
// camera values lie far from usual ones, so that the first frame is not mistaken for one with a
// resting camera.
CTerrainSceneNode::CTerrainSceneNode(const boost::intrusive_ptr<io::IFileSystem>& fileSystem, int id,
                                     unsigned int vertexAttributeMask, int maxLOD, E_TERRAIN_PATCH_SIZE patchSize,
                                     const core::vector3df& position, const core::quaternion& rotation,
                                     const core::vector3df& scale)
    : ISceneNode(id, position, rotation, scale),
      OldCameraPosition(-99999.9f, -99999.9f, -99999.9f),
      OldCameraRotation(-99999.9f, -99999.9f, -99999.9f),
      FileSystem(fileSystem)
{
    TerrainData.Position = position;
    TerrainData.Rotation = rotation;
    TerrainData.Scale = scale;
    TerrainData.PatchSize = patchSize;
    // Counts quads a side, one fewer than vertices. Neighbouring patches share their border
    // vertices, so patches start this many vertices apart: 16 for a patch of 17.
    TerrainData.CalcPatchSize = patchSize - 1;
    TerrainData.MaxLOD = maxLOD;
    TerrainData.BoundingBox = core::aabbox3df(99999.9f, 99999.9f, 99999.9f, -99999.9f, -99999.9f, -99999.9f);

    Mesh = new CMesh();
    // Positions are added whatever the caller asks for, since heights, patches and drawing all
    // depend on them.
    const std::uint32_t mask = (vertexAttributeMask | (1u << video::EVA_POSITION)) & video::EVA_ALL_MASK;
    const video::CPrimitiveStream none(nullptr, 0, 0, 0, 0, static_cast<video::E_INDEX_TYPE>(0xFF),
                                       video::EPT_TRIANGLES);
    boost::intrusive_ptr<CMeshBuffer> meshBuffer(new CMeshBuffer(video::CVertexStreams::allocate(mask), none));
    RenderBuffer = new CMeshBuffer(video::CVertexStreams::allocate(mask), none);
    Mesh->addMeshBuffer(meshBuffer);
}

CTerrainSceneNode::~CTerrainSceneNode() = default;

video::IVideoDriver* CTerrainSceneNode::getDriver() const
{
    return SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
}

void CTerrainSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

boost::intrusive_ptr<video::CMaterial> CTerrainSceneNode::getMaterial(unsigned int index) const
{
    return index < Mesh->getMeshBufferCount() ? Mesh->getMaterial(index) : nullptr;
}

unsigned int CTerrainSceneNode::getMaterialCount() const
{
    return Mesh->getMeshBufferCount();
}

// Rebuilds the render positions from Mesh at once. The flag is needed as well: the patches have
// moved and their levels were set back to 0, which a comparison of camera values alone would not
// notice.
void CTerrainSceneNode::setScale(const core::vector3df& scale)
{
    TerrainData.Scale = scale;
    applyTransformation();
    ForceRecalculation = true;
}

void CTerrainSceneNode::setRotation(const core::quaternion& rotation)
{
    TerrainData.Rotation = rotation;
    applyTransformation();
    ForceRecalculation = true;
}

void CTerrainSceneNode::setPosition(const core::vector3df& position)
{
    TerrainData.Position = position;
    applyTransformation();
    ForceRecalculation = true;
}

// Stores the pivot and stops recalculatePivot from replacing it. The vertices stay as they are
// until the next change of scale, rotation or position applies it.
void CTerrainSceneNode::setRotationPivot(const core::vector3df& pivot)
{
    UseDefaultRotationPivot = false;
    TerrainData.RotationPivot = pivot;
}

// ---- height field ----

bool CTerrainSceneNode::loadHeightMap(const boost::intrusive_ptr<io::IReadFile>& file, video::SColor vertexColor,
                                      int smoothFactor)
{
    // Takes the driver from the scene manager, so it fails for a node that belongs to none. The
    // overload with an explicit driver serves that case, and clone uses it.
    return loadHeightMap(getDriver(), file, vertexColor, smoothFactor);
}

bool CTerrainSceneNode::loadHeightMap(video::IVideoDriver* driver, const boost::intrusive_ptr<io::IReadFile>& file,
                                      video::SColor vertexColor, int smoothFactor)
{
    if (!file)
        return false;
    const std::uint32_t start = os::Timer::getRealTime();
    // A null driver leads to a null image and an early return, which is why the driver can be used
    // below without another check.
    video::CTextureManager* textures = driver != nullptr ? driver->getTextureManager() : nullptr;
    boost::intrusive_ptr<video::CImage> image = textures != nullptr ? textures->createImageFromFile(file) : nullptr;
    if (!image) {
        os::Printer::log("Unable to load heightmap.", ELL_INFORMATION);
        return false;
    }
    // The width of the image alone sets the side of the square field.
    const int size = image->getDimension().Width;
    // A field needs two vertices a side, and its vertex count must fit the memory we give it.
    if (size < 2 || size > MaxFieldSize) {
        os::Printer::log("Unable to load heightmap.", "the image is too small or too large for a height field",
                         ELL_INFORMATION);
        return false;
    }
    const CMeshBuffer& meshBuffer = *Mesh->getMeshBuffer(0);
    const boost::intrusive_ptr<video::CVertexStreams>& meshStreams = meshBuffer.getVertexStreams();
    const boost::intrusive_ptr<video::CVertexStreams>& renderStreams = RenderBuffer->getVertexStreams();
    if (!meshStreams || !renderStreams)
        return false;

    const std::uint32_t vertexCount = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(size);
    // Both buffers are laid out the same: one interleaved vertex buffer each.
    for (video::CVertexStreams* streams : {meshStreams.get(), renderStreams.get()}) {
        // Only streams without a buffer get a new one. On a second load the existing buffers are
        // kept and merely given new contents below.
        const SVertexStream* p = streams->getStream(video::EVA_POSITION);
        if (p == streams->getStreamsEnd() || !p->Buffer) {
            boost::intrusive_ptr<video::IBuffer> buffer =
                driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, 0, nullptr, true);
            if (!buffer)
                return false;
            streams->setupStreams(buffer, 0xFFFFFFFFu, false, false);
        }
    }
    const std::size_t vertexBytes = std::size_t(meshStreams->getStream(video::EVA_POSITION)->Stride) * vertexCount;
    // Buffer sizes are 32-bit.
    if (vertexBytes > 0xFFFFFFFFu) {
        os::Printer::log("Unable to load heightmap.", "the height field needs too much vertex memory", ELL_INFORMATION);
        return false;
    }
    for (video::CVertexStreams* streams : {meshStreams.get(), renderStreams.get()}) {
        streams->getStream(video::EVA_POSITION)
            ->Buffer->reset(static_cast<unsigned>(vertexBytes), new unsigned char[vertexBytes](), true);
        streams->setVertexCount(vertexCount);
    }
    // A reference into RenderBuffer, so the index type, count and vertex range set at the end of
    // the load are what render later copies.
    video::CPrimitiveStream& primitives = RenderBuffer->getPrimitiveStream();
    if (!primitives.IndexBuffer) {
        boost::intrusive_ptr<video::IBuffer> indices =
            driver->createBuffer(video::EBT_INDEX, video::EBU_NONE, 0, nullptr, true);
        if (!indices)
            return false;
        primitives = video::CPrimitiveStream(indices, 0, 0, 0, 0, video::EIT_16BIT, video::EPT_TRIANGLES);
    }

    // The name is kept because clone and serializeAttributes refer to the terrain by its file, not
    // by its vertices.
    HeightmapFile = file->getFileName() != nullptr ? file->getFileName() : "";
    TerrainData.Size = size;
    // Only lowers the number of levels: a request for 10 with patches of 17 becomes 4, while a
    // request for 2 stays 2.
    TerrainData.MaxLOD = std::min(TerrainData.MaxLOD, lodCap(TerrainData.PatchSize));

    {
        // The maps live only inside this block, so they are gone before smoothing and normals map
        // the same buffer again. Apart from the position, the attributes are optional; an unmapped
        // one yields null and is skipped in the loop.
        const SVertexStream* p = positions(meshBuffer);
        const SVertexStream* t0 = texCoords(meshBuffer, 0);
        const SVertexStream* t1 = texCoords(meshBuffer, 1);
        const SVertexStream* n = stream(*meshStreams, video::EVA_NORMAL, video::EVAVT_FLOAT, 3);
        const SVertexStream* c = stream(*meshStreams, video::EVA_COLOR0, video::EVAVT_UBYTE, 4);
        PositionMap pos;
        TexCoordMap tex0;
        TexCoordMap tex1;
        PositionMap normals;
        SVertexStream::SMapBuffer<video::SColor> colours;
        if (p == nullptr || pos.map(*p, video::EBMA_WRITE) == nullptr)
            return false;
        if (t0 != nullptr)
            tex0.map(*t0, video::EBMA_WRITE);
        if (t1 != nullptr)
            tex1.map(*t1, video::EBMA_WRITE);
        if (n != nullptr)
            normals.map(*n, video::EBMA_WRITE);
        if (c != nullptr)
            colours.map(*c, video::EBMA_WRITE);
        const float last = static_cast<float>(size - 1);
        // With x outside and z inside, vertex (x, z) lands at x * size + z. Smoothing, normals,
        // patches and getHeight rely on this order. In a field of side 5, vertex (2, 3) is number
        // 13.
        std::uint32_t i = 0;
        for (int x = 0; x < size; ++x) {
            for (int z = 0; z < size; ++z, ++i) {
                // The image is mirrored along x: with side 5, x = 0 reads column 4 and x = 4 reads
                // column 0. The texture coordinate below runs from 1 down to 0 in the same way, so
                // a texture laid out like the height map matches the ground.
                const video::SColor pixel = image->getPixel(size - 1 - x, z);
                // The weights add up to 1, so heights run from 0 for black to 255 for white before
                // scaling.
                const float h = 0.3f * pixel.getRed() + 0.59f * pixel.getGreen() + 0.11f * pixel.getBlue();
                pos[i] = core::vector3df(static_cast<float>(x), h, static_cast<float>(z));
                const core::vector2df uv(1.0f - x / last, z / last);
                if (tex0.get() != nullptr)
                    tex0[i] = uv;
                if (tex1.get() != nullptr)
                    tex1[i] = uv;
                if (normals.get() != nullptr)
                    normals[i] = core::vector3df(0.0f, 1.0f, 0.0f);
                if (colours.get() != nullptr)
                    colours[i] = vertexColor;
            }
        }
    }
    image.reset();
    // Smoothing changes the heights, so it must come before the normals, and both must come before
    // the copy to the render buffer.
    smoothTerrain(*Mesh->getMeshBuffer(0), smoothFactor);
    calculateNormals(*Mesh->getMeshBuffer(0));

    // The render copy starts as the loaded field; the transformation then places it.
    renderStreams->copyStreams(*meshStreams, 0, vertexCount, 0, 0xFFFFFFFFu);
    calculateDistanceThresholds();
    // createPatches only allocates the patches; calculatePatchData fills their boxes, centres and
    // neighbour links from the render positions.
    createPatches();
    calculatePatchData();
    recalculatePivot();
    // Called for its side effect: it runs applyTransformation, which puts scale, rotation and
    // position into the render buffer and then updates thresholds and patches to match.
    setRotation(TerrainData.Rotation);

    // The largest index list the patches can ask for, so the per-frame pass never allocates.
    const std::size_t maxIndices = std::size_t(TerrainData.PatchCount) * std::size_t(TerrainData.PatchCount) *
                                   std::size_t(TerrainData.CalcPatchSize) * std::size_t(TerrainData.CalcPatchSize) * 6u;
    // Short indices are used while every vertex number fits. A side of 255 gives 65025 vertices
    // and 16-bit indices; a side of 257 gives 66049 and needs 32-bit ones.
    const video::E_INDEX_TYPE type = vertexCount <= 65534u ? video::EIT_16BIT : video::EIT_32BIT;
    // This is the case of all patches drawn at full detail. A side of 257 with patches of 17 has
    // 16 * 16 patches of 16 * 16 quads, so 393216 indices, or 1572864 bytes at 4 bytes each.
    const std::size_t bytes = maxIndices * indexSize(type);
    primitives.IndexBuffer->reset(static_cast<unsigned>(bytes), bytes != 0 ? new unsigned char[bytes]() : nullptr,
                                  true);
    primitives.IndexType = type;
    primitives.IndexCount = static_cast<std::uint32_t>(maxIndices);
    primitives.VertexStart = 0;
    primitives.VertexEnd = vertexCount;
    // The new index buffer holds only zeros, so nothing may be drawn until
    // preRenderIndicesCalculations has filled it.
    IndicesToRender = 0;

    os::Printer::logf(ELL_INFORMATION, "Generated terrain data (%dx%d) in %.4f seconds", size, size,
                      (os::Timer::getRealTime() - start) / 1000.0);
    return true;
}

bool CTerrainSceneNode::loadHeightMapRAW(const boost::intrusive_ptr<io::IReadFile>&, int, video::SColor, int)
{
    return false;
}

// Replaces each inner height with the mean of its four neighbours, once per run; neighbours of 10,
// 20, 30 and 40 give 25. It works in place, so values already changed in a run feed into the next
// ones. Border vertices keep their height, and a field narrower than 3 has no inner vertices. A
// factor of 0 changes nothing.
void CTerrainSceneNode::smoothTerrain(CMeshBuffer& buffer, int smoothFactor)
{
    const SVertexStream* p = positions(buffer);
    const int size = TerrainData.Size;
    if (p == nullptr || size < 3 || buffer.getVertexStreams()->getVertexCount() < std::uint32_t(size) * size)
        return;
    PositionMap pos(*p, video::EBMA_READ_WRITE);
    if (pos.get() == nullptr)
        return;
    for (int run = 0; run < smoothFactor; ++run)
        for (int x = 1; x < size - 1; ++x)
            for (int z = 1; z < size - 1; ++z) {
                const int i = x * size + z;
                pos[i].Y = 0.25f * (pos[i - 1].Y + pos[i + 1].Y + pos[i - size].Y + pos[i + size].Y);
            }
}

// Averages the normals of both triangles in each quad around a vertex: eight triangles inside the
// field, four on an edge, two at a corner. Each normal has unit length before it is added, so a
// steep, large triangle weighs no more than a flat one.
void CTerrainSceneNode::calculateNormals(CMeshBuffer& buffer)
{
    const SVertexStream* p = positions(buffer);
    const boost::intrusive_ptr<video::CVertexStreams>& streams = buffer.getVertexStreams();
    const int size = TerrainData.Size;
    if (p == nullptr || size < 1 || streams->getVertexCount() < std::uint32_t(size) * size)
        return;
    const SVertexStream* n = stream(*streams, video::EVA_NORMAL, video::EVAVT_FLOAT, 3);
    if (n == nullptr)
        return;
    ConstPositionMap pos(*p, video::EBRMA_READ);
    PositionMap normals(*n, video::EBMA_READ_WRITE);
    if (pos.get() == nullptr || normals.get() == nullptr)
        return;
    auto P = [&](int i, int j) -> const core::vector3df& { return pos[std::size_t(i) * size + j]; };
    // The two triangles of a quadrant are wound opposite ways, so their raw normals would
    // cancel on flat ground: every triangle normal is turned to the upper side of the field.
    auto face = [](const core::vector3df& a, const core::vector3df& b, const core::vector3df& c) {
        core::vector3df v = (b - a).crossProduct(c - a);
        if (v.getLength() != 0.0f)
            v.normalize();
        return v.Y < 0.0f ? -v : v;
    };
    for (int x = 0; x < size; ++x)
        for (int z = 0; z < size; ++z) {
            core::vector3df sum(0.0f, 0.0f, 0.0f);
            int count = 0;
            if (x > 0 && z > 0) {
                sum += face(P(x - 1, z - 1), P(x - 1, z), P(x, z));
                sum += face(P(x - 1, z - 1), P(x, z - 1), P(x, z));
                count += 2;
            }
            if (x > 0 && z < size - 1) {
                sum += face(P(x - 1, z), P(x - 1, z + 1), P(x, z + 1));
                sum += face(P(x - 1, z), P(x, z + 1), P(x, z));
                count += 2;
            }
            if (x < size - 1 && z < size - 1) {
                sum += face(P(x, z + 1), P(x, z), P(x + 1, z + 1));
                sum += face(P(x, z + 1), P(x + 1, z + 1), P(x + 1, z));
                count += 2;
            }
            if (x < size - 1 && z > 0) {
                sum += face(P(x, z - 1), P(x, z), P(x + 1, z));
                sum += face(P(x, z - 1), P(x + 1, z), P(x + 1, z - 1));
                count += 2;
            }
            if (count != 0) {
                if (sum.getLength() != 0.0f)
                    sum.normalize();
            } else {
                // Only a field of a single vertex has no quads around it; it gets a normal
                // pointing straight up.
                sum = core::vector3df(0.0f, 1.0f, 0.0f);
            }
            normals[std::size_t(x) * size + z] = sum;
        }
}

// Rewrites the texture coordinates of the render buffer only; Mesh keeps those running from 0 to
// 1. With side 5 and a scale of 8 the step is 2, so v runs from 0 to 8 and u from 1 down to -7. A
// second scale of 0 makes the second set a copy of the first.
void CTerrainSceneNode::scaleTexture(float scale1, float scale2)
{
    const SVertexStream* t0 = texCoords(*RenderBuffer, 0);
    const SVertexStream* t1 = texCoords(*RenderBuffer, 1);
    if (t0 == nullptr && t1 == nullptr)
        return;
    TCoordScale1 = scale1;
    TCoordScale2 = scale2;
    const int size = TerrainData.Size;
    if (size < 2 || RenderBuffer->getVertexStreams()->getVertexCount() < std::uint32_t(size) * size)
        return;
    TexCoordMap tex0;
    TexCoordMap tex1;
    if (t0 != nullptr)
        tex0.map(*t0, video::EBMA_READ_WRITE);
    if (t1 != nullptr)
        tex1.map(*t1, video::EBMA_READ_WRITE);
    const float step1 = scale1 / (size - 1);
    const float step2 = scale2 / (size - 1);
    std::size_t i = 0;
    for (int x = 0; x < size; ++x)
        for (int z = 0; z < size; ++z, ++i) {
            const core::vector2df first(1.0f - x * step1, z * step1);
            if (tex0.get() != nullptr)
                tex0[i] = first;
            if (tex1.get() != nullptr)
                tex1[i] = scale2 == 0.0f ? first : core::vector2df(1.0f - x * step2, z * step2);
        }
}

float CTerrainSceneNode::getHeight(float x, float z) const
{
    // Returned for points off the field, and also when no field is loaded or its positions cannot
    // be read, so callers must test for it before using the height.
    constexpr float Outside = -999999.9f;
    if (Mesh->getMeshBufferCount() == 0)
        return 0.0f;
    const int size = TerrainData.Size;
    const SVertexStream* p = positions(*Mesh->getMeshBuffer(0));
    if (p == nullptr || size < 2)
        return Outside;
    float m[11];
    rotationRows(TerrainData.Rotation, m);
    // Turns the world point into grid coordinates. Without rotation, x = 13 with position 10 and
    // scale 2 gives 1.5, halfway between vertices 1 and 2. A scale of 0 gives an infinite or NaN
    // value; the range test below is written as a negation so that NaN fails it too.
    const float rx = (m[0] * x + m[8] * z - TerrainData.Position.X) / TerrainData.Scale.X;
    const float rz = (m[2] * x + m[10] * z - TerrainData.Position.Z) / TerrainData.Scale.Z;
    // Compared as floats first: a point far outside must not overflow the integer cell.
    if (!(rx >= 0.0f && rx < static_cast<float>(size - 1) && rz >= 0.0f && rz < static_cast<float>(size - 1)))
        return Outside;
    const int X = static_cast<int>(std::floor(rx));
    const int Z = static_cast<int>(std::floor(rz));
    if (X > size - 2 || Z > size - 2)
        return Outside;
    ConstPositionMap pos(*p, video::EBRMA_READ);
    if (pos.get() == nullptr)
        return Outside;
    const float dx = rx - X;
    const float dz = rz - Z;
    const float a = pos[std::size_t(X) * size + Z].Y;
    const float b = pos[std::size_t(X + 1) * size + Z].Y;
    const float c = pos[std::size_t(X) * size + Z + 1].Y;
    const float d = pos[std::size_t(X + 1) * size + Z + 1].Y;
    // Each cell is split along the diagonal from a to d, and the point is interpolated in the
    // triangle it falls in. With a = 0, b = 10, c = 20, d = 40, dx = 0.75 and dz = 0.25, the first
    // form gives 0 + 30 * 0.25 + 10 * 0.75 = 15. On the diagonal both forms agree.
    const float height = dx > dz ? a + (d - b) * dz + (b - a) * dx : a + (d - c) * dx + (c - a) * dz;
    return TerrainData.Position.Y + height * TerrainData.Scale.Y;
}

// ---- transformation and patches ----

void CTerrainSceneNode::applyTransformation()
{
    if (Mesh->getMeshBufferCount() == 0 || TerrainData.Size < 2)
        return;
    // Reading from Mesh and writing to RenderBuffer means that each call starts from the loaded
    // field, so repeated changes do not pile up on one another.
    const SVertexStream* source = positions(*Mesh->getMeshBuffer(0));
    const SVertexStream* target = positions(*RenderBuffer);
    if (source == nullptr || target == nullptr)
        return;
    const std::uint32_t count = std::min(Mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(),
                                         RenderBuffer->getVertexStreams()->getVertexCount());
    {
        ConstPositionMap from(*source, video::EBRMA_READ);
        PositionMap to(*target, video::EBMA_WRITE);
        if (from.get() == nullptr || to.get() == nullptr)
            return;
        float m[11];
        rotationRows(TerrainData.Rotation, m);
        const core::vector3df& pivot = TerrainData.RotationPivot;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Scale comes first, then position, then the rotation about the pivot. With x = 2,
            // scale 3, position 10 and pivot 6, q.X is 10, and without rotation the result is 16.
            const core::vector3df q = from[i] * TerrainData.Scale + TerrainData.Position - pivot;
            to[i] = core::vector3df(m[0] * q.X + m[1] * q.Y + m[2] * q.Z, m[4] * q.X + m[5] * q.Y + m[6] * q.Z,
                                    m[8] * q.X + m[9] * q.Y + m[10] * q.Z) +
                    pivot;
        }
    }
    // The thresholds depend on the scale, and the patch boxes on the positions just written. The
    // maps above have already closed with their block, so the positions can be mapped again for
    // reading.
    calculateDistanceThresholds();
    calculatePatchData();
}

void CTerrainSceneNode::calculateDistanceThresholds(bool)
{
    // Once a distance has been overridden, the whole table is left alone, even when the scale
    // changes.
    if (OverrideDistanceThreshold)
        return;
    TerrainData.LODDistanceThreshold.clear();
    const double area = static_cast<double>(static_cast<float>(TerrainData.PatchSize * TerrainData.PatchSize) *
                                            TerrainData.Scale.X * TerrainData.Scale.Z);
    for (int i = 0; i < TerrainData.MaxLOD; ++i) {
        // i / 2 is an integer division, so k runs 1, 2, 4, 5, 7. The entries are squared
        // distances: patches of 17 at scale 1 have an area of 289 and get 289, 1156, 4624 and
        // 7225, that is distances of 17, 34, 68 and 85.
        const double k = i + 1 + i / 2;
        TerrainData.LODDistanceThreshold.push_back(k * k * area);
    }
}

void CTerrainSceneNode::createPatches()
{
    // The division drops vertices that do not fill a patch. A side of 129 with 16 quads a patch
    // gives 8 patches and is covered fully; a side of 100 gives 6, which leaves the last 3 quads
    // of each row undrawn. A field smaller than one patch gets none.
    TerrainData.PatchCount = TerrainData.CalcPatchSize > 0 ? (TerrainData.Size - 1) / TerrainData.CalcPatchSize : 0;
    TerrainData.Patches.assign(std::size_t(TerrainData.PatchCount) * TerrainData.PatchCount, STerrainPatch());
}

// Works on the render positions, so boxes and centres are in the same space as the camera they are
// compared with. It also sets the levels back to 0, so a caller must make sure that they are
// chosen again.
void CTerrainSceneNode::calculatePatchData()
{
    TerrainData.BoundingBox = core::aabbox3df(999999.9f, 999999.9f, 999999.9f, -999999.9f, -999999.9f, -999999.9f);
    const int count = TerrainData.PatchCount;
    const int step = TerrainData.CalcPatchSize;
    const int size = TerrainData.Size;
    const SVertexStream* p = positions(*RenderBuffer);
    ConstPositionMap pos;
    if (p != nullptr && count > 0 && RenderBuffer->getVertexStreams()->getVertexCount() >= std::uint32_t(size) * size)
        pos.map(*p, video::EBRMA_READ);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < count; ++c) {
            STerrainPatch& patch = TerrainData.Patches[std::size_t(r) * count + c];
            patch.CurrentLOD = 0;
            patch.BoundingBox = core::aabbox3df(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
            // The upper bounds are inclusive because the border row and column belong to both
            // neighbouring patches. If the positions could not be mapped, the box stays empty.
            if (pos.get() != nullptr)
                for (int x = r * step; x <= (r + 1) * step; ++x)
                    for (int z = c * step; z <= (c + 1) * step; ++z)
                        patch.BoundingBox.addInternalPoint(pos[std::size_t(x) * size + z]);
            TerrainData.BoundingBox.addInternalPoint(patch.BoundingBox.MinEdge);
            TerrainData.BoundingBox.addInternalPoint(patch.BoundingBox.MaxEdge);
            patch.Center = patch.BoundingBox.getCenter();
            // The links point into the Patches vector and hold only until createPatches assigns it
            // anew. With 4 patches a side, patch (1, 2) is number 6, with 2 above, 10 below, 7 to
            // the right and 5 to the left. Patches at the rim have null links.
            patch.Top = r > 0 ? &TerrainData.Patches[std::size_t(r - 1) * count + c] : nullptr;
            patch.Bottom = r < count - 1 ? &TerrainData.Patches[std::size_t(r + 1) * count + c] : nullptr;
            patch.Right = c < count - 1 ? &TerrainData.Patches[std::size_t(r) * count + c + 1] : nullptr;
            patch.Left = c > 0 ? &TerrainData.Patches[std::size_t(r) * count + c - 1] : nullptr;
        }
    TerrainData.Center = TerrainData.BoundingBox.getCenter();
    // The default pivot moves to the new centre, which takes effect with the next transformation,
    // not with the one just done.
    recalculatePivot();
}

void CTerrainSceneNode::recalculatePivot()
{
    if (UseDefaultRotationPivot)
        TerrainData.RotationPivot = TerrainData.Center;
}

bool CTerrainSceneNode::overrideLODDistance(int LOD, double newDistance)
{
    // The level must be one the terrain has; anything else is refused and changes nothing.
    if (LOD < 0 || LOD > TerrainData.MaxLOD - 1)
        return false;
    // The defaults fill the other levels first, so an override never leaves gaps.
    if (TerrainData.LODDistanceThreshold.size() < std::size_t(TerrainData.MaxLOD)) {
        // calculateDistanceThresholds returns at once while the flag is set, so it has to be
        // cleared for the refill.
        OverrideDistanceThreshold = false;
        calculateDistanceThresholds();
    }
    OverrideDistanceThreshold = true;
    // Stored squared, like the defaults, because the patch distances are compared in squared form:
    // 50 becomes 2500.
    TerrainData.LODDistanceThreshold[std::size_t(LOD)] = newDistance * newDistance;
    return true;
}

// ---- per frame ----

bool CTerrainSceneNode::onRegisterSceneNode(const void*)
{
    if (SceneManager == nullptr || !SceneManager->getActiveCamera())
        return true;
    // The levels must be settled first, since the index pass reads them for the patch itself and
    // for its neighbours. The indices are written on each call, even when the level pass finds the
    // camera at rest.
    preRenderLODCalculations();
    preRenderIndicesCalculations();
    ForceRecalculation = false;
    return true;
}

void CTerrainSceneNode::preRenderLODCalculations()
{
    if (SceneManager == nullptr || !SceneManager->getActiveCamera())
        return;
    // Registration comes before the check for a resting camera, otherwise the terrain would vanish
    // whenever the camera stops. The pointer value 1 is only a non-null marker, as render ignores
    // calls with null data.
    SceneManager->registerNode(this, nullptr, Mesh->getMaterial(0), reinterpret_cast<void*>(std::uintptr_t(1)),
                               ESNRP_AUTO, nullptr, ESNRP_NODE_LAYER);
    const ICameraSceneNode& camera = *SceneManager->getActiveCamera();
    const core::vector3df p = camera.getAbsolutePosition();
    const core::vector3df d = camera.getTarget() - p;
    // Yaw is measured from the Z axis. The pitch below is 0 for a level view and 90 straight down;
    // straight up gives -90, which is wrapped to 270.
    const float rotationY = wrapDegrees(static_cast<float>(std::atan2(d.X, d.Z) * RadToDeg));
    const float rotationX =
        wrapDegrees(static_cast<float>(std::atan2(std::sqrt(d.X * d.X + d.Z * d.Z), d.Y) * RadToDeg - 90.0));
    const float fov = camera.getFOV();

    // Skips the work when all values moved less than their limits. A yaw passing from 359.9 to 0.1
    // counts as a large change, which costs only an extra calculation.
    if (!ForceRecalculation && std::fabs(rotationX - OldCameraRotation.X) < CameraRotationDelta &&
        std::fabs(rotationY - OldCameraRotation.Y) < CameraRotationDelta &&
        std::fabs(p.X - OldCameraPosition.X) < CameraMovementDelta &&
        std::fabs(p.Y - OldCameraPosition.Y) < CameraMovementDelta &&
        std::fabs(p.Z - OldCameraPosition.Z) < CameraMovementDelta && std::fabs(fov - OldCameraFOV) < CameraFOVDelta)
        return;

    // The old values are stored only when the levels are recalculated. Slow drift therefore adds
    // up until it passes a limit, instead of being ignored frame by frame.
    OldCameraPosition = p;
    OldCameraRotation = core::vector3df(rotationX, rotationY, 0.0f);
    OldCameraFOV = fov;

    // The test uses the box around the view frustum, which is larger than the frustum, so some
    // patches just out of view still count as visible. Level -1 marks a patch that is not to be
    // drawn.
    const core::aabbox3df& view = camera.getViewFrustum().BoundingBox;
    // The threshold list can be shorter than MaxLOD, as it is before the first load, and must not
    // be read past its end.
    const int levels = std::min<int>(TerrainData.MaxLOD, static_cast<int>(TerrainData.LODDistanceThreshold.size()));
    for (STerrainPatch& patch : TerrainData.Patches) {
        if (!patch.BoundingBox.intersectsWithBox(view)) {
            patch.CurrentLOD = -1;
            continue;
        }
        const float distance = (p.X - patch.Center.X) * (p.X - patch.Center.X) +
                               (p.Y - patch.Center.Y) * (p.Y - patch.Center.Y) +
                               (p.Z - patch.Center.Z) * (p.Z - patch.Center.Z);
        patch.CurrentLOD = 0;
        // Searches from the coarsest level down and stops at the first threshold reached. With
        // thresholds of 289, 1156 and 4624, a patch 50 away has a squared distance of 2500 and
        // gets level 1. Closer than the first threshold it stays at 0.
        for (int k = levels - 1; k >= 0; --k)
            if (distance >= TerrainData.LODDistanceThreshold[std::size_t(k)]) {
                patch.CurrentLOD = k;
                break;
            }
    }
}

// Turns a vertex position inside a patch into its number in the whole field, and closes cracks on
// the way. Where a neighbour is coarser, a border vertex is moved down to the nearest one the
// neighbour uses: next to level 2, position 5 becomes 4 and 3 becomes 0. Hidden neighbours have
// level -1, so they cause no change.
std::uint32_t CTerrainSceneNode::getIndex(int patchX, int patchZ, int patchIndex, std::uint32_t vX,
                                          std::uint32_t vZ) const
{
    if (patchIndex < 0 || std::size_t(patchIndex) >= TerrainData.Patches.size())
        return 0;
    const STerrainPatch& patch = TerrainData.Patches[std::size_t(patchIndex)];
    const std::uint32_t step = static_cast<std::uint32_t>(TerrainData.CalcPatchSize);
    auto snap = [](std::uint32_t v, int lod) { return lod <= 0 ? v : lod < 31 ? v - v % (1u << lod) : 0u; };
    if (vZ == 0) {
        if (patch.Top != nullptr && patch.Top->CurrentLOD > patch.CurrentLOD)
            vX = snap(vX, patch.Top->CurrentLOD);
    } else if (vZ == step) {
        if (patch.Bottom != nullptr && patch.Bottom->CurrentLOD > patch.CurrentLOD)
            vX = snap(vX, patch.Bottom->CurrentLOD);
    }
    if (vX == 0) {
        if (patch.Left != nullptr && patch.Left->CurrentLOD > patch.CurrentLOD)
            vZ = snap(vZ, patch.Left->CurrentLOD);
    } else if (vX == step) {
        if (patch.Right != nullptr && patch.Right->CurrentLOD > patch.CurrentLOD)
            vZ = snap(vZ, patch.Right->CurrentLOD);
    }
    // Catches a step wider than the patch: at level 5 the step is 32, and in a patch of 17 the far
    // corner is pulled back to 16.
    if (vX >= std::uint32_t(TerrainData.PatchSize))
        vX = step;
    if (vZ >= std::uint32_t(TerrainData.PatchSize))
        vZ = step;
    // patchX and vZ count along the field's x, patchZ and vX along its z. With side 33 and 16
    // quads a patch, patch (1, 0) with vX = 2 and vZ = 3 gives 19 * 33 + 2 = 629.
    return (std::uint32_t(patchX) * step + vZ) * std::uint32_t(TerrainData.Size) + std::uint32_t(patchZ) * step + vX;
}

// Writes two triangles for each quad of the patch at the given level and returns the number of
// indices. With 16 quads a side, level 2 steps by 4 and yields 16 quads, or 96 indices. The output
// needs room for that many, and T must be wide enough for the largest vertex number.
template <class T>
std::uint32_t CTerrainSceneNode::writePatchIndices(T* out, int patchIndex, int lod) const
{
    const int count = TerrainData.PatchCount;
    const int r = patchIndex / count;
    const int c = patchIndex % count;
    const std::uint32_t step = static_cast<std::uint32_t>(TerrainData.CalcPatchSize);
    // Levels come from callers too: keep the shift defined.
    const std::uint32_t s = 1u << std::clamp(lod, 0, 30);
    std::uint32_t n = 0;
    for (std::uint32_t v = 0; v < step; v += s)
        for (std::uint32_t u = 0; u < step; u += s) {
            // Next to a coarser neighbour two corners can snap to the same vertex. That triangle
            // then has no area and draws nothing, so no special case is needed.
            const T i11 = static_cast<T>(getIndex(r, c, patchIndex, u, v));
            const T i21 = static_cast<T>(getIndex(r, c, patchIndex, u + s, v));
            const T i12 = static_cast<T>(getIndex(r, c, patchIndex, u, v + s));
            const T i22 = static_cast<T>(getIndex(r, c, patchIndex, u + s, v + s));
            // Both triangles share the edge from i11 to i22, the same diagonal that getHeight
            // assumes within a cell.
            out[n++] = i12;
            out[n++] = i11;
            out[n++] = i22;
            out[n++] = i22;
            out[n++] = i11;
            out[n++] = i21;
        }
    return n;
}

void CTerrainSceneNode::preRenderIndicesCalculations()
{
    const video::CPrimitiveStream& primitives = RenderBuffer->getPrimitiveStream();
    // Cleared before the checks, so that a missing buffer or a failed map leaves nothing to draw
    // instead of stale indices.
    IndicesToRender = 0;
    if (!primitives.IndexBuffer || TerrainData.Patches.empty())
        return;
    // IndicesToRender serves as both the running total and the write position, so visible patches
    // are packed without gaps. loadHeightMap sized the buffer for all patches at level 0, so the
    // total fits.
    auto fill = [&](auto* out) {
        for (std::size_t i = 0; i < TerrainData.Patches.size(); ++i)
            if (TerrainData.Patches[i].CurrentLOD >= 0)
                IndicesToRender += writePatchIndices(out + IndicesToRender, static_cast<int>(i),
                                                     TerrainData.Patches[i].CurrentLOD);
    };
    // The map must use the index width that loadHeightMap chose; the generic lambda lets one loop
    // serve both widths.
    if (primitives.IndexType == video::EIT_32BIT) {
        video::CPrimitiveStream::SMapBuffer<std::uint32_t> map(primitives, video::EBMA_WRITE);
        if (map.get() != nullptr)
            fill(map.get());
    } else {
        video::CPrimitiveStream::SMapBuffer<std::uint16_t> map(primitives, video::EBMA_WRITE);
        if (map.get() != nullptr)
            fill(map.get());
    }
}

void CTerrainSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = getDriver();
    // SceneManager needs no check of its own, because getDriver returns null without one.
    if (driver == nullptr || !isVisible() || !SceneManager->getActiveCamera() || Mesh->getMeshBufferCount() == 0 ||
        renderData == nullptr)
        return;
    const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(0);
    if (!material || IndicesToRender == 0)
        return;
    // The positions already contain scale, rotation and translation, so the world matrix must be
    // the identity or they would be applied twice.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    const unsigned char technique = material->getTechnique();
    const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> maps = Mesh->getMaterialVertexAttributeMap(0);
    const boost::intrusive_ptr<video::CVertexAttributeMap>* entry = nullptr;
    if (maps) {
        const int slot = maps->getSlotIndex(technique, 0);
        if (slot >= 0)
            entry = &maps->getMaps()[slot];
    }
    driver->setMaterial(material, technique, entry);
    // Works on a copy, so the count in RenderBuffer keeps describing the full size of the index
    // buffer while only the filled part is drawn.
    video::CPrimitiveStream primitives = RenderBuffer->getPrimitiveStream();
    primitives.IndexCount = IndicesToRender;
    driver->draw(RenderBuffer->getVertexStreams(), primitives, RenderBuffer->getDriverBindingSlot(), RenderBuffer);
}

// ---- patch access ----

int CTerrainSceneNode::getIndicesForPatch(std::vector<std::uint32_t>& indices, int patchX, int patchZ, int LOD)
{
    // Returns the number of indices, -1 for a patch or level out of range, or -2 when the current
    // level is asked for (LOD of -1) and the patch is hidden.
    const int count = TerrainData.PatchCount;
    if (patchX < 0 || patchX >= count || patchZ < 0 || patchZ >= count || LOD < -1 || LOD > TerrainData.MaxLOD - 1)
        return -1;
    const int index = patchX * count + patchZ;
    std::vector<int> saved;
    if (LOD == -1) {
        LOD = TerrainData.Patches[std::size_t(index)].CurrentLOD;
        if (LOD == -1)
            return -2;
    } else {
        // getIndex compares the levels of neighbours, so for an explicit level all patches take it
        // for a moment and no border is snapped. The saved levels are put back below.
        getCurrentLODOfPatches(saved);
        setCurrentLODOfPatches(LOD);
    }
    // Reserves more than is needed and is not shrunk afterwards, so only the first n entries
    // count. For patches of 17 it holds 1734 entries, of which level 0 fills 1536.
    indices.resize(std::size_t(TerrainData.PatchSize) * TerrainData.PatchSize * 6u);
    const std::uint32_t n = writePatchIndices(indices.data(), index, LOD);
    if (!saved.empty())
        setCurrentLODOfPatches(saved);
    return static_cast<int>(n);
}

int CTerrainSceneNode::getCurrentLODOfPatches(std::vector<int>& LODs) const
{
    LODs.clear();
    for (const STerrainPatch& patch : TerrainData.Patches)
        LODs.push_back(patch.CurrentLOD);
    return static_cast<int>(LODs.size());
}

// Levels set by hand last only until the level pass next recalculates, after a camera move or a
// forced update. A negative level hides the patches.
void CTerrainSceneNode::setCurrentLODOfPatches(int LOD)
{
    for (STerrainPatch& patch : TerrainData.Patches)
        patch.CurrentLOD = LOD;
}

void CTerrainSceneNode::setCurrentLODOfPatches(const std::vector<int>& LODs)
{
    // A list shorter than the patch array changes only the first patches, and surplus entries are
    // ignored.
    const std::size_t n = std::min(LODs.size(), TerrainData.Patches.size());
    for (std::size_t i = 0; i < n; ++i)
        TerrainData.Patches[i].CurrentLOD = LODs[i];
}

void CTerrainSceneNode::setLODOfPatch(int patchX, int patchZ, int LOD)
{
    const int count = TerrainData.PatchCount;
    if (patchX >= 0 && patchX < count && patchZ >= 0 && patchZ < count)
        TerrainData.Patches[std::size_t(patchX) * count + patchZ].CurrentLOD = LOD;
}

core::aabbox3df CTerrainSceneNode::getBoundingBox(int patchX, int patchZ) const
{
    const int count = TerrainData.PatchCount;
    if (patchX < 0 || patchX >= count || patchZ < 0 || patchZ >= count)
        return STerrainPatch().BoundingBox;
    return TerrainData.Patches[std::size_t(patchX) * count + patchZ].BoundingBox;
}

// ---- attributes and copies ----

void CTerrainSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (out == nullptr)
        return;
    // deserializeAttributes reads these same names, so both must change together. The heights are
    // not stored; they come from the named file again.
    out->addString("Heightmap", HeightmapFile.c_str());
    out->addFloat("TextureScale1", TCoordScale1);
    out->addFloat("TextureScale2", TCoordScale2);
}

void CTerrainSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (in != nullptr) {
        const std::string name = in->getString("Heightmap");
        float scale1 = in->getFloat("TextureScale1");
        float scale2 = in->getFloat("TextureScale2");
        // An unchanged name does not reload the field, which would be costly and would discard the
        // present vertices.
        if (!name.empty() && name != HeightmapFile) {
            boost::intrusive_ptr<io::IReadFile> file = FileSystem ? FileSystem->createAndOpenFile(name.c_str()) : nullptr;
            if (file)
                loadHeightMap(file, video::SColor(255, 255, 255, 255), 0);
            else
                os::Printer::log("could not open heightmap", name.c_str(), ELL_INFORMATION);
        }
        // A scale near 0 would squeeze the whole texture into one point, so it is replaced with 1.
        if (std::fabs(scale1) < 1e-6f)
            scale1 = 1.0f;
        if (std::fabs(scale2) < 1e-6f)
            scale2 = 1.0f;
        if (std::fabs(scale1 - TCoordScale1) > 1e-6f || std::fabs(scale2 - TCoordScale2) > 1e-6f)
            scaleTexture(scale1, scale2);
    }
    ISceneNode::deserializeAttributes(in, options);
}

// Builds the copy by reading the height map file again, so it has vertices and patches of its own.
// The materials, in contrast, are shared with the original.
boost::intrusive_ptr<ISceneNode> CTerrainSceneNode::clone() const
{
    boost::intrusive_ptr<CTerrainSceneNode> copy(
        new CTerrainSceneNode(FileSystem, ID, RenderBuffer->getVertexStreams()->getAttributeMask(), 4, ETPS_17,
                              TerrainData.Position, TerrainData.Rotation, TerrainData.Scale));
    copy->cloneMembers(this);
    if (FileSystem && !HeightmapFile.empty()) {
        boost::intrusive_ptr<io::IReadFile> file = FileSystem->createAndOpenFile(HeightmapFile.c_str());
        if (file)
            copy->loadHeightMap(getDriver(), file, video::SColor(255, 255, 255, 255), 0);
    }
    // Must follow the load, which writes plain coordinates from 0 to 1 and would overwrite the
    // scaled ones.
    copy->scaleTexture(TCoordScale1, TCoordScale2);
    const std::uint32_t buffers = std::min(Mesh->getMeshBufferCount(), copy->Mesh->getMeshBufferCount());
    for (std::uint32_t i = 0; i < buffers; ++i)
        copy->Mesh->setMaterial(i, Mesh->getMaterial(i), Mesh->getMaterialVertexAttributeMap(i));
    return copy;
}

} // namespace lumora::scene
