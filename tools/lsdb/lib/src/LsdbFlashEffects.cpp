/*
 * Turns the technique and parameter tables of vecta::blend into one effect with a technique per
 * blend entry, and writes it with its shaders. The position of a parameter in kParameters is its
 * index everywhere: in NewParams and in the bindings of each pass. All techniques share one vertex
 * program, while each has a fragment file named after it. FlashEffectShaders and
 * FlashEffectsDatabase build the same paths separately and must stay in agreement.
 */
#include "vntools/LsdbFlashEffects.h"

#include "vntools/FileIo.h"
#include "vntools/LsdbEffectSpec.h"

#include "vecta/render/BlendTechniques.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vntools::lsdb {

const char* const FlashEffectsFileName = vecta::blend::kEffectFile;
const char* const FlashEffectName = vecta::blend::kEffectName;

namespace {

using namespace spec;
namespace blend = vecta::blend;

// The trailing slash matters, as file names are appended directly.
const std::string Folder = "vecta_effects/";

// Whether the program uses the symbol (a whole word of it): only inputs a program has are bound.
bool Uses(const char* program, const char* symbol)
{
    const std::size_t n = std::strlen(symbol);
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // The search restarts one character on, so a rejected match does not hide a later one: for
    // "tex" in "tex0 * tex" the first hit fails on the '0' and the second succeeds. At the end of
    // the text at[n] is the terminator, which is no word character.
    for (const char* at = std::strstr(program, symbol); at; at = std::strstr(at + 1, symbol))
        if ((at == program || !word(at[-1])) && !word(at[n]))
            return true;
    return false;
}

Param ParameterOf(int index)
{
    const blend::ParameterInfo& info = blend::kParameters[index];
    Param p;
    switch (info.kind) {
    case blend::Kind::kTexture:
    case blend::Kind::kSampler: return SamplerParam(info.name);
    case blend::Kind::kDiffuseColor:
        p = Float4Param(info.name, 0, 0, 0, 0);
        p.ShaderParameterType = 6; // diffuse colour
        return p;
    case blend::Kind::kFloat: return FloatParam(info.name, 0);
    case blend::Kind::kMatrix:
        p.Name = info.name;
        p.Type = 10; // float4x4
        // Elements 0, 5, 10 and 15 are the diagonal, so the default is the identity, which reads
        // the same by rows or by columns.
        for (int i = 0; i < 16; ++i)
            p.Values.push_back(FloatWord(i % 5 == 0 ? 1.0f : 0.0f));
        p.Count = 1;
        return p;
    case blend::Kind::kFloat4: break;
    }
    // A rectangle of no size would divide by zero.
    const float size = index == blend::kBackdropRectParameter ? 1.0f : 0.0f;
    // The backdrop rectangle defaults to (0, 0, 1, 1), other float4 parameters to zeros.
    return Float4Param(info.name, 0, 0, size, size);
}

} // namespace

std::vector<std::pair<std::string, std::string>> FlashEffectShaders()
{
    std::vector<std::pair<std::string, std::string>> files = {{Folder + "flash.vert", blend::kVertexProgram}};
    for (const blend::Technique& t : blend::kTechniques)
        files.push_back({Folder + t.name + ".frag", t.fragment});
    return files;
}

Database FlashEffectsDatabase()
{
    Effect e;
    e.Id = FlashEffectName;
    e.Name = std::string(FlashEffectName);
    std::vector<Param> params;
    // Adds an entry for each table row without skipping, which keeps list positions equal to table
    // indices.
    for (int i = 0; i < blend::kParameterCount; ++i)
        params.push_back(ParameterOf(i));
    for (int profile = 0; profile < 2; ++profile) {
        Profile& p = e.Profiles[profile];
        p.NewParams = params;
        for (const blend::Technique& t : blend::kTechniques) {
            Pass pass;
            pass.States = States(NoDepth | NoCulling | (t.blend ? unsigned{Blend} : 0u));
            // Replaces the factors States chose with the technique's own pair, so this must come
            // after that call. Each factor has to fit in four bits.
            pass.States.BlendFactors = static_cast<std::uint8_t>(t.source | t.destination << 4);
            // The fixed-function pass of the null driver has no programs and nothing to bind.
            if (profile == 1) {
                pass.VertexProgram = Folder + "flash.vert";
                pass.FragmentProgram = Folder + t.name + ".frag";
                // The index bound is the table position, not a running count: a program using rows
                // 0 and 3 gets bindings to 0 and 3.
                for (int i = 0; i < blend::kParameterCount; ++i) {
                    const blend::ParameterInfo& info = blend::kParameters[i];
                    if (!Uses(t.fragment, info.symbol))
                        continue;
                    const bool sampler = info.kind == blend::Kind::kTexture || info.kind == blend::Kind::kSampler;
                    pass.Bindings.push_back(Bind(info.symbol, static_cast<std::uint32_t>(i),
                                                 sampler ? static_cast<std::uint16_t>(TextureType) : 0));
                }
            }
            p.Techniques.push_back(Technique{t.name, {pass}});
        }
    }
    Database db;
    db.Effects.push_back(e);
    return db;
}

// The database goes first, then the shaders it names; the first failed write ends the run with
// false.
bool WriteFlashEffects(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder + "/" + Folder, error);
    if (!WriteWholeFile(folder + "/" + FlashEffectsFileName, WriteDatabase(FlashEffectsDatabase())))
        return false;
    for (const auto& [name, source] : FlashEffectShaders())
        if (!WriteWholeFile(folder + "/" + name, source))
            return false;
    return true;
}

} // namespace vntools::lsdb
