#pragma once
// A square height field from a grey-scale image, cut into square patches whose level of detail
// follows the distance to the camera. Two copies of the vertices are kept: the field as loaded
// (the mesh buffer: height queries and the source of every transformation) and a world-space
// copy that is drawn (the render buffer). Each frame, while the camera moves or turns past small
// limits, every patch in the view gets a level from its distance and the index list of the
// visible patches is rebuilt in place, snapping the border vertices of a finer patch to its
// coarser neighbour's grid so no cracks open.
//
// The terrain rotates its vertices with the transpose of the usual node rotation; height
// queries undo it the same way. The base node's own transformation is not used for drawing.
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::scene {

// Vertices along one side of a patch.
enum E_TERRAIN_PATCH_SIZE : int {
    ETPS_9 = 9,
    ETPS_17 = 17,
    ETPS_33 = 33,
    ETPS_65 = 65,
    ETPS_129 = 129
};

struct STerrainPatch {
    // -1: not drawn.
    int CurrentLOD = -1;
    core::aabbox3df BoundingBox;
    core::vector3df Center;
    STerrainPatch* Top = nullptr;    // previous row
    STerrainPatch* Bottom = nullptr; // next row
    STerrainPatch* Right = nullptr;  // next column
    STerrainPatch* Left = nullptr;   // previous column
    STerrainPatch();
};

struct STerrainData {
    int Size = 0;
    core::vector3df Position;
    core::quaternion Rotation;
    core::vector3df RotationPivot;
    core::vector3df Scale;
    core::vector3df Center;
    int PatchSize = 0;
    int CalcPatchSize = 0;
    int PatchCount = 0;
    int MaxLOD = 0;
    core::aabbox3df BoundingBox;
    // Squared distances, one per level.
    std::vector<double> LODDistanceThreshold;
    std::vector<STerrainPatch> Patches;
};

class CTerrainSceneNode : public ISceneNode {
public:
    CTerrainSceneNode(const boost::intrusive_ptr<io::IFileSystem>& fileSystem, int id, unsigned int vertexAttributeMask,
                      int maxLOD, E_TERRAIN_PATCH_SIZE patchSize,
                      const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                      const core::quaternion& rotation = core::quaternion(),
                      const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CTerrainSceneNode() override;

    // The base node's attributes, "Heightmap", "TextureScale1", "TextureScale2".
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // With an active camera: registers, updates the patch levels and the index list.
    bool onRegisterSceneNode(const void* context) override;
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return TerrainData.BoundingBox; }
    void getCullingData(ICullingDataConsumer& consumer) override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;
    unsigned int getMaterialCount() const override;
    const core::vector3df& getScale() const override { return TerrainData.Scale; }
    void setScale(const core::vector3df& scale) override;
    const core::quaternion& getRotation() const override { return TerrainData.Rotation; }
    void setRotation(const core::quaternion& rotation) override;
    const core::vector3df& getPosition() const override { return TerrainData.Position; }
    void setPosition(const core::vector3df& position) override;
    using ISceneNode::setPosition;
    E_SCENE_NODE_TYPE getType() const override { return ESNT_TERRAIN; }
    boost::intrusive_ptr<ISceneNode> clone() const override;

    // ---- height field ----
    // Heights are the luminance of the image; the field is the image's width on both sides.
    // A null file or an image that cannot be read or used leaves the terrain as it was.
    bool loadHeightMap(const boost::intrusive_ptr<io::IReadFile>& file, video::SColor vertexColor, int smoothFactor);
    // Not supported: always false.
    bool loadHeightMapRAW(const boost::intrusive_ptr<io::IReadFile>& file, int bitsPerPixel, video::SColor vertexColor,
                          int smoothFactor);
    void smoothTerrain(CMeshBuffer& buffer, int smoothFactor);
    void calculateNormals(CMeshBuffer& buffer);
    void scaleTexture(float scale1, float scale2);
    // -999999.9 outside the field (and on its last row and column).
    float getHeight(float x, float z) const;

    // ---- patches ----
    // -1 for a patch or level out of range, -2 when the patch's own level is asked for and it
    // is hidden; else the number of indices written to the front of out.
    int getIndicesForPatch(std::vector<std::uint32_t>& indices, int patchX, int patchZ, int LOD = 0);
    int getCurrentLODOfPatches(std::vector<int>& LODs) const;
    void setCurrentLODOfPatches(int LOD);
    void setCurrentLODOfPatches(const std::vector<int>& LODs);
    // Patches out of range are ignored.
    void setLODOfPatch(int patchX, int patchZ, int LOD);
    // The empty box for a patch out of range.
    core::aabbox3df getBoundingBox(int patchX, int patchZ) const;
    bool overrideLODDistance(int LOD, double newDistance);
    void setRotationPivot(const core::vector3df& pivot);

    // The steps of loading, transforming and the per-frame pass.
    void createPatches();
    void calculatePatchData();
    void calculateDistanceThresholds(bool scalePartial = false);
    void applyTransformation();
    // Registers and sets the patch levels; nothing without an active camera.
    void preRenderLODCalculations();
    void preRenderIndicesCalculations();
    // Vertex (vX, vZ) of a patch with its border snapped to a coarser neighbour; 0 for a patch
    // index out of range.
    std::uint32_t getIndex(int patchX, int patchZ, int patchIndex, std::uint32_t vX, std::uint32_t vZ) const;

    // The mesh holding the loaded field: its material 0 and attribute map 0 draw the terrain.
    const boost::intrusive_ptr<CMesh>& getMesh() const { return Mesh; }
    const boost::intrusive_ptr<CMeshBuffer>& getRenderBuffer() const { return RenderBuffer; }
    const STerrainData& getTerrainData() const { return TerrainData; }
    std::uint32_t getIndexCount() const { return IndicesToRender; }
    const std::string& getHeightMapFileName() const { return HeightmapFile; }
    float getTextureScale1() const { return TCoordScale1; }
    float getTextureScale2() const { return TCoordScale2; }

private:
    video::IVideoDriver* getDriver() const;
    // A copy is in no scene yet: it loads through its original's driver.
    bool loadHeightMap(video::IVideoDriver* driver, const boost::intrusive_ptr<io::IReadFile>& file,
                       video::SColor vertexColor, int smoothFactor);
    // Writes the indices of one patch at level lod from out[0]; returns their count.
    template <class T>
    std::uint32_t writePatchIndices(T* out, int patchIndex, int lod) const;
    void recalculatePivot();

    STerrainData TerrainData;
    boost::intrusive_ptr<CMesh> Mesh;
    boost::intrusive_ptr<CMeshBuffer> RenderBuffer;
    std::uint32_t IndicesToRender = 0;
    bool OverrideDistanceThreshold = false;
    bool UseDefaultRotationPivot = true;
    bool ForceRecalculation = false;
    core::vector3df OldCameraPosition;
    core::vector3df OldCameraRotation;
    float OldCameraFOV = 0.0f;
    float CameraMovementDelta = 10.0f;
    float CameraRotationDelta = 1.0f;
    float CameraFOVDelta = 0.1f;
    float TCoordScale1 = 1.0f;
    float TCoordScale2 = 1.0f;
    std::string HeightmapFile;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
};

} // namespace lumora::scene
