#pragma once
// A generated character of interchangeable skinned parts: rows of quads skinned to a hip and a
// knee, offered in categories of a modular skin instance, built under a root that holds the
// joints.
#include "../file/DatabaseFixture.h"

#include "lumora/collada/CRootSceneNode.h"
#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "vntools/LsdbScenes.h"

#include <cstring>
#include <string>

namespace modulartest {

using namespace lumora;
using namespace lumora::collada;

inline void PutFloats(std::string& out, std::initializer_list<float> values)
{
    for (float v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
}

// A row of n unit quads in one primitive group, starting at x; corner 2 and 3 of each quad are
// the upper ones. Texture coordinates hold (x of the corner, 10 * quad + corner) so copies can
// be told apart.
inline vntools::lsdb::Mesh QuadRow(int n, float x)
{
    vntools::lsdb::Mesh m;
    m.Interleaved = 1;
    m.VertexCount = static_cast<std::uint32_t>(4 * n);
    m.Sources = {vntools::lsdb::Source{32, 0, 6, 3, {}}, vntools::lsdb::Source{32, 12, 6, 3, {}},
                 vntools::lsdb::Source{32, 24, 6, 2, {}}};
    vntools::lsdb::Group group;
    group.Position = 0;
    group.Normal = 1;
    group.TexCoord[0] = 2;
    group.MinVertex = 0;
    group.MaxVertex = static_cast<std::uint32_t>(4 * n - 1);
    for (int q = 0; q < n; ++q) {
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c) {
            const float px = x + static_cast<float>(q) + corners[c][0];
            PutFloats(m.VertexData, {px, corners[c][1], 0.0f, 0.0f, 0.0f, 1.0f, px, static_cast<float>(10 * q + c)});
        }
        const auto b = static_cast<std::uint32_t>(4 * q);
        group.Indices.insert(group.Indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    m.Groups.push_back(group);
    const float box[6] = {x, 0, 0, x + static_cast<float>(n), 1, 0};
    std::memcpy(m.Box, box, sizeof box);
    return m;
}

// The lower corners follow the hip (joint 0), the upper ones the knee (joint 1).
inline vntools::lsdb::Controller RowSkin(const std::string& id, const std::string& geometry, int quads)
{
    vntools::lsdb::Skin skin;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int j = 0; j < 2; ++j)
        skin.InverseBindMatrices.insert(skin.InverseBindMatrices.end(), identity, identity + 16);
    skin.Source = "#" + geometry;
    skin.Joints = {"hip", "knee"};
    skin.WeightVertexCount = static_cast<std::uint32_t>(4 * quads);
    for (int v = 0; v < 4 * quads; ++v) {
        const char joints[4] = {static_cast<char>(v % 4 >= 2 ? 1 : 0), 0, 0, 0};
        skin.Weights.append(joints, 4);
        PutFloats(skin.Weights, {1.0f});
    }
    skin.MaxInfluences = 1;
    vntools::lsdb::Controller c;
    c.Kind = 0;
    c.Id = id;
    c.SkinData = skin;
    return c;
}

inline vntools::lsdb::Instance Module(const std::string& controller, std::int32_t material = 0)
{
    vntools::lsdb::Instance i = vntools::lsdb::GeometryInstance("#" + controller, {material});
    i.Kind = 2;
    return i;
}

// Categories "head" (#head of 1 quad, #helmet of 2; default #head), "arm" (#armA of 1 quad,
// #armB of 3; default #armB) and "hat" (#head again, default naming nothing), plus extraCategories
// categories past the table. Materials m0 and m1 are alike; #armA uses m1, the rest m0.
inline vntools::lsdb::Database CharacterDatabase(int bigQuads = 3, std::uint32_t extraCategories = 1)
{
    vntools::lsdb::Database db;
    db.Geometries = {vntools::lsdb::Geometry{"g1", 0, QuadRow(1, 0.0f)},
                     vntools::lsdb::Geometry{"g2", 0, QuadRow(2, 0.0f)},
                     vntools::lsdb::Geometry{"g3", 0, QuadRow(bigQuads, 5.0f)}};
    db.Controllers = {RowSkin("head", "g1", 1), RowSkin("helmet", "g2", 2), RowSkin("armA", "g1", 1),
                      RowSkin("armB", "g3", bigQuads)};
    db.Materials = {vntools::lsdb::Material{"m0", {}, {}, 0, {}}, vntools::lsdb::Material{"m1", {}, {}, 0, {}}};

    vntools::lsdb::Instance modular;
    modular.Kind = 13;
    modular.RenderingLayer = 2;
    modular.Words[2] = extraCategories;
    modular.Categories = {
        vntools::lsdb::ModularCategory{"head", std::string("#head"), {Module("head"), Module("helmet")}},
        vntools::lsdb::ModularCategory{"arm", std::string("#armB"), {Module("armA", 1), Module("armB")}},
        vntools::lsdb::ModularCategory{"hat", std::string("#nothing"), {Module("head")}},
    };
    vntools::lsdb::Node knee;
    knee.Id = "knee";
    knee.ScopeId = "knee";
    vntools::lsdb::Node hip;
    hip.Id = "hip";
    hip.ScopeId = "hip";
    hip.Children = {knee};
    vntools::lsdb::Node character;
    character.Id = "character";
    character.Instances = {modular};
    vntools::lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = {hip, character};
    db.VisualScenes = {scene};
    return db;
}

// The modular instance record of the "character" node.
inline const SInstanceModularSkin* ModularRecord(const CColladaDatabase& db)
{
    const SNode* node = db.getNode("character");
    if (node == nullptr)
        return nullptr;
    for (const SInstanceEntry& entry : db.get(node->Instances, node->InstanceCount))
        if (entry.Kind == EIK_MODULAR_SKIN)
            return db.get(entry.Instance.as<SInstanceModularSkin>());
    return nullptr;
}

} // namespace modulartest
