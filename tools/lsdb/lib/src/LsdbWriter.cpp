/*
 * Turns a Database into the bytes of an LSDB file and offers helpers that patch raw emitter fields
 * beforehand. Writer::run fills the root record and walks the libraries, while the other methods
 * each fill a record whose space the caller has reserved, reserving further space for whatever it
 * refers to. Records have fixed sizes and are addressed by byte offset, so a size passed to list
 * or array must agree with the offsets written inside it. Data goes to the body, to on-demand
 * blocks or to removable segments, and the section is passed down so that a record's parts stay
 * together. File offsets are asked for after the builder has finished.
 */
#include "vntools/LsdbWriter.h"

#include "vntools/ZetArchive.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace vntools::lsdb {

namespace {

// Holds the state of one write. The builder and the text table only grow, so a Writer serves a
// single call of run. The database is kept by reference and must outlive it.
class Writer {
public:
    explicit Writer(const Database& db) : D(db)
    {
        B.Base = db.Base;
        B.Dependency = db.Dependency;
    }

    std::string run(Layout* layout);

private:
    // count at `at`, reference at `at + 4` to `count` records of `size` bytes in `section`.
    Pos list(Pos at, int section, std::size_t count, std::uint32_t size)
    {
        B.put32(at, static_cast<std::uint32_t>(count));
        // An empty list still gets its zero count, but its reference is left unset and the
        // returned position is invalid. Callers may pass it to B.at only inside loops that then
        // run zero times.
        if (count == 0)
            return {};
        // All records are reserved in one piece, so record i lies at first + size * i. Three nodes
        // of 80 bytes take 240 bytes, with the last at 160. The product must fit in 32 bits.
        Pos first = B.alloc(section, static_cast<std::uint32_t>(count * size));
        B.ref(B.at(at, 4), first);
        return first;
    }
    // Just the records, referenced from `slot`.
    Pos array(Pos slot, int section, std::size_t count, std::uint32_t size)
    {
        // No count is written here, so the caller has to store it in whichever field its record
        // uses.
        if (count == 0)
            return {};
        Pos first = B.alloc(section, static_cast<std::uint32_t>(count * size));
        B.ref(slot, first);
        return first;
    }
    void text(Pos slot, const OptText& t)
    {
        // A missing text leaves the slot unset, whereas an empty string is still written as a
        // text.
        if (!t)
            return;
        // Outside blocks, a text found in SharedTexts becomes a shared reference, and others are
        // stored in the slot's section with their position noted for the layout. Slots inside a
        // block take the textRef path below and don't appear in Texts.
        if (!B.isBlock(slot.Section)) {
            auto shared = D.SharedTexts.find(*t);
            if (shared != D.SharedTexts.end()) {
                B.sharedRef(slot, shared->second);
                return;
            }
            Pos p = B.text(slot.Section, *t);
            Texts[*t] = p;
            B.ref(slot, p);
            return;
        }
        B.textRef(slot, *t);
    }
    // Wraps the string in an optional that holds a value, so this form writes even an empty text.
    void text(Pos slot, const std::string& t) { text(slot, OptText(t)); }
    // Writes n consecutive floats. With n = 0 nothing is touched, which lets callers pass the
    // invalid position that array returns for an empty vector.
    void floats(Pos at, const float* v, int n)
    {
        for (int i = 0; i < n; ++i)
            B.putF(B.at(at, 4 * i), v[i]);
    }
    Pos bytes(int section, const std::string& data, std::uint32_t align = 4)
    {
        Pos p = B.alloc(section, static_cast<std::uint32_t>(data.size()), align);
        B.putBytes(p, data);
        return p;
    }
    // Writes the blob's bytes first, then each linked blob, and sets a reference at byte link.At
    // of the parent. The recursion keeps the whole tree in one section.
    Pos blob(int section, const Blob& b)
    {
        Pos p = bytes(section, b.Bytes);
        for (const Blob::Link& link : b.Links)
            B.ref(B.at(p, link.At), blob(section, link.Target));
        return p;
    }
    Pos floatArray(int section, const std::vector<float>& v)
    {
        // Gives an invalid position for an empty vector, so callers test for emptiness before
        // making a reference. The length isn't stored either.
        if (v.empty())
            return {};
        Pos p = B.alloc(section, static_cast<std::uint32_t>(4 * v.size()));
        floats(p, v.data(), static_cast<int>(v.size()));
        return p;
    }
    // Data that may go to its own removable segment: the returned position is where a
    // reference to it should point.
    Pos removable(int section, const std::string& data, std::uint32_t kind)
    {
        // Blocks keep their data inside even when removable data is wanted. Elsewhere the array
        // moves to a new segment of the given kind, and the caller's reference works the same way
        // for both.
        if (D.RemovableData && !B.isBlock(section)) {
            // One segment per array: body references name a segment's start.
            return bytes(B.newSegment(kind), data);
        }
        return bytes(section, data);
    }

    void node(Pos at, const Node& n);
    void instance(Pos entry, const Instance& in, int section);
    void instanceMaterials(Pos countAt, const std::vector<InstanceMaterial>& list);
    void param(Pos at, const Param& p, bool setting);
    void profile(Pos at, const Profile& p, bool fixed);
    void effect(Pos at, const Effect& e);
    void mesh(Pos at, const Mesh& m, int section);
    void controller(Pos at, const Controller& c);
    void skin(Pos at, const Skin& s, int section);
    void animation(Pos at, const Animation& a);
    void animator(Pos at, const Animator& a);
    void parametric(Pos at, const ParametricSet& p);

    const Database& D;
    Builder B;
    // Texts written outside blocks, with their latest position. run turns these into file offsets
    // for the layout.
    std::map<std::string, Pos> Texts;
    // Set by the first call of node. Parents are entered before their children, so this is a
    // top-level node when the first scene has any.
    Pos FirstNode;
    // Set by the first mesh written outside a block. It stays invalid when geometries are stored
    // on demand.
    Pos FirstMesh;
};

// Fills an 80-byte node record that the caller has reserved, then its instances, then its children
// in depth-first order. The same layout serves scene nodes, children and the nodes inside a
// level-of-detail instance.
void Writer::node(Pos at, const Node& n)
{
    if (!FirstNode.valid())
        FirstNode = at;
    text(B.at(at, 0), n.Id);
    text(B.at(at, 4), n.Name);
    text(B.at(at, 8), n.ScopeId);
    floats(B.at(at, 12), n.Position, 3);
    floats(B.at(at, 24), n.Rotation, 4);
    floats(B.at(at, 40), n.Scale, 3);
    B.put32(B.at(at, 52), n.Visible);
    // Space for all children is reserved before descending. If each child were reserved during the
    // recursion, its own data would come between siblings and break the 80-byte steps.
    Pos children = list(B.at(at, 56), at.Section, n.Children.size(), 80);
    Pos entries = list(B.at(at, 64), at.Section, n.Instances.size(), 8);
    for (std::size_t i = 0; i < n.Instances.size(); ++i)
        instance(B.at(entries, static_cast<std::uint32_t>(8 * i)), n.Instances[i], at.Section);
    // The slot refers to a separate four-byte word, and that word refers to the text, so there is
    // one more step than for the name fields.
    if (n.UserProperty) {
        Pos prop = B.alloc(at.Section, 4);
        text(prop, n.UserProperty);
        B.ref(B.at(at, 72), prop);
    }
    if (n.Billboard) {
        Pos bb = B.alloc(at.Section, 32);
        for (int i = 0; i < 8; ++i)
            B.put32(B.at(bb, 4 * i), (*n.Billboard)[static_cast<std::size_t>(i)]);
        B.ref(B.at(at, 76), bb);
    }
    for (std::size_t i = 0; i < n.Children.size(); ++i)
        node(B.at(children, static_cast<std::uint32_t>(80 * i)), n.Children[i]);
}

// countAt is the first of two neighbouring words, the count and the reference to 68-byte records.
// The records go into the section of countAt, so a block's materials stay in that block.
void Writer::instanceMaterials(Pos countAt, const std::vector<InstanceMaterial>& mats)
{
    B.put32(countAt, static_cast<std::uint32_t>(mats.size()));
    Pos first = array(B.at(countAt, 4), countAt.Section, mats.size(), 68);
    for (std::size_t i = 0; i < mats.size(); ++i) {
        const InstanceMaterial& m = mats[i];
        Pos at = B.at(first, static_cast<std::uint32_t>(68 * i));
        text(B.at(at, 0), m.File);
        text(B.at(at, 4), m.Url);
        B.put32(B.at(at, 8), static_cast<std::uint32_t>(m.Index));
        // Five lists of techniques follow one another in eight-byte steps: at 20, 28, 36, 44 and
        // 52.
        for (int f = 0; f < 5; ++f) {
            const auto& techniques = m.Bindings[f];
            Pos t = list(B.at(at, 20 + 8 * f), at.Section, techniques.size(), 12);
            for (std::size_t k = 0; k < techniques.size(); ++k) {
                Pos tk = B.at(t, static_cast<std::uint32_t>(12 * k));
                text(tk, techniques[k].Name);
                // The pass count is stored as given and isn't worked out from PassBytes, so the
                // two must be kept in agreement by whoever fills them.
                B.put32(B.at(tk, 4), static_cast<std::uint32_t>(techniques[k].PassCount));
                if (!techniques[k].PassBytes.empty())
                    B.ref(B.at(tk, 8), bytes(at.Section, techniques[k].PassBytes));
            }
        }
    }
}

// Fills an eight-byte entry, the kind and a reference to a record whose size and layout depend on
// that kind. It calls itself for modules, grouped entries and child levels.
void Writer::instance(Pos entry, const Instance& in, int section)
{
    B.put32(entry, in.Kind);
    Pos rec;
    switch (in.Kind) {
    case 1: // camera
    case 10: // node
    case 12: // force
        rec = B.alloc(section, 8);
        text(B.at(rec, 0), in.File);
        text(B.at(rec, 4), in.Url);
        break;
    // This record has no use for File: the URL is at 4 and the layer at 8. The place of the
    // rendering layer changes from kind to kind.
    case 4: // light
        rec = B.alloc(section, 12);
        text(B.at(rec, 4), in.Url);
        B.put32(B.at(rec, 8), static_cast<std::uint32_t>(in.RenderingLayer));
        break;
    // The material count is at 12 and its reference at 16, with the layer after them at 20.
    case 2:
    case 3:
        rec = B.alloc(section, 24);
        text(B.at(rec, 0), in.File);
        text(B.at(rec, 4), in.Url);
        instanceMaterials(B.at(rec, 12), in.Materials);
        B.put32(B.at(rec, 20), static_cast<std::uint32_t>(in.RenderingLayer));
        break;
    case 8:
    // Shares the offsets of kinds 2 and 3 for URL, materials and layer, but doesn't write File and
    // adds a list of names at 24.
    case 9: {
        rec = B.alloc(section, 32);
        text(B.at(rec, 4), in.Url);
        instanceMaterials(B.at(rec, 12), in.Materials);
        B.put32(B.at(rec, 20), static_cast<std::uint32_t>(in.RenderingLayer));
        Pos names = list(B.at(rec, 24), section, in.Names.size(), 4);
        for (std::size_t i = 0; i < in.Names.size(); ++i)
            text(B.at(names, static_cast<std::uint32_t>(4 * i)), in.Names[i]);
        break;
    }
    case 11:
        rec = B.alloc(section, 20);
        text(B.at(rec, 4), in.Url);
        instanceMaterials(B.at(rec, 12), in.Materials);
        break;
    case 13:
        rec = B.alloc(section, 20);
        // The plain words go in first because the category list reuses the first two for its count
        // and reference. In the other order the words would wipe out the list.
        for (int i = 0; i < 4; ++i)
            B.put32(B.at(rec, 4 * i), in.Words[static_cast<std::size_t>(i)]);
        B.put32(B.at(rec, 16), static_cast<std::uint32_t>(in.RenderingLayer));
        if (!in.Categories.empty()) {
            Pos categories = list(rec, section, in.Categories.size(), 16);
            for (std::size_t c = 0; c < in.Categories.size(); ++c) {
                const ModularCategory& category = in.Categories[c];
                Pos at = B.at(categories, static_cast<std::uint32_t>(16 * c));
                text(at, category.Name);
                text(B.at(at, 4), category.DefaultModule);
                Pos modules = list(B.at(at, 8), section, category.Modules.size(), 8);
                for (std::size_t m = 0; m < category.Modules.size(); ++m) {
                    // A copy, so that the kind can be forced to 2 without changing the database.
                    Instance module = category.Modules[m];
                    module.Kind = 2;
                    // The module word is an instance entry's kind; its record is the controller instance.
                    instance(B.at(modules, static_cast<std::uint32_t>(8 * m)), module, section);
                }
            }
        }
        break;
    case 14: {
        rec = B.alloc(section, 12);
        text(B.at(rec, 0), in.Url);
        Pos entries = list(B.at(rec, 4), section, in.Entries.size(), 8);
        for (std::size_t i = 0; i < in.Entries.size(); ++i)
            instance(B.at(entries, static_cast<std::uint32_t>(8 * i)), in.Entries[i], section);
        break;
    }
    case 15: {
        // The node is embedded, not referenced: it fills bytes 4 to 83, followed by the extra node
        // list at 84 and the child levels at 92, which makes 100 bytes.
        rec = B.alloc(section, 100);
        text(B.at(rec, 0), in.Url);
        // Just the first element is used. With an empty vector the 80 bytes stay as they were
        // allocated.
        if (!in.LodNode.empty())
            node(B.at(rec, 4), in.LodNode.front());
        Pos extra = list(B.at(rec, 84), section, in.ExtraNodes.size(), 80);
        for (std::size_t i = 0; i < in.ExtraNodes.size(); ++i)
            node(B.at(extra, static_cast<std::uint32_t>(80 * i)), in.ExtraNodes[i]);
        Pos levels = list(B.at(rec, 92), section, in.ChildLevels.size(), 8);
        for (std::size_t i = 0; i < in.ChildLevels.size(); ++i)
            instance(B.at(levels, static_cast<std::uint32_t>(8 * i)), in.ChildLevels[i], section);
        break;
    }
    default: // kinds not interpreted: a record with a URL word
        rec = B.alloc(section, 8);
        text(B.at(rec, 4), in.Url);
        break;
    }
    // Each case above has set rec by now, including the default, so the entry has a record to
    // refer to.
    B.ref(B.at(entry, 4), rec);
}

// Writes a 24-byte parameter in one of two layouts. Material settings keep the type at 8 after a
// channel name, and effect parameters keep it at 4 followed by shader type and dimensions. Both
// refer to the count from 16 and to the values from 20.
void Writer::param(Pos at, const Param& p, bool setting)
{
    text(B.at(at, 0), p.Name);
    if (setting) {
        text(B.at(at, 4), p.ChannelName);
        B.put32(B.at(at, 8), static_cast<std::uint32_t>(p.Type));
    } else {
        B.put32(B.at(at, 4), static_cast<std::uint32_t>(p.Type));
        B.put32(B.at(at, 8), static_cast<std::uint32_t>(p.ShaderParameterType));
        B.put32(B.at(at, 12), static_cast<std::uint32_t>(p.Dimensions));
    }
    const bool sampler = p.Type >= 12 && p.Type <= 16;
    const bool urls = !p.Urls.empty();
    // The order of these tests must match the branches below: sampler types 12 to 16 first, then
    // URLs, then type 22 with its single element, then plain words.
    const std::size_t elements = sampler ? p.SamplerImages.size()
                                 : urls  ? p.Urls.size()
                                         : (p.Type == 22 ? 1 : p.Values.size());
    Pos count = B.alloc(at.Section, 4);
    // An explicit Count replaces the stored number alone. The arrays below keep the size of the
    // real data.
    B.put32(count, static_cast<std::uint32_t>(p.Count ? static_cast<std::size_t>(*p.Count) : elements));
    B.ref(B.at(at, 16), count);
    if (sampler) {
        Pos values = array(B.at(at, 20), at.Section, elements, 4);
        // Each array slot refers to a four-byte record of its own that holds the image index, so
        // samplers need one step more than plain values.
        for (std::size_t i = 0; i < elements; ++i) {
            Pos record = B.alloc(at.Section, 4);
            B.put32(record, static_cast<std::uint32_t>(p.SamplerImages[i]));
            B.ref(B.at(values, static_cast<std::uint32_t>(4 * i)), record);
        }
    } else if (urls) {
        Pos values = array(B.at(at, 20), at.Section, elements, 4);
        for (std::size_t i = 0; i < elements; ++i)
            text(B.at(values, static_cast<std::uint32_t>(4 * i)), p.Urls[i]);
    } else if (p.Type == 22) {
        // The technique name sits in the second word of an eight-byte record, and slot 20 refers
        // to that record directly without an array.
        Pos record = B.alloc(at.Section, 8);
        text(B.at(record, 4), p.Technique);
        B.ref(B.at(at, 20), record);
    } else {
        Pos values = array(B.at(at, 20), at.Section, p.Values.size(), 4);
        for (std::size_t i = 0; i < p.Values.size(); ++i)
            B.put32(B.at(values, static_cast<std::uint32_t>(4 * i)), p.Values[i]);
    }
}

// Writes a profile in place at the given position. The fixed form has larger passes without
// program texts, and the render states and bindings are shared code with different starting
// offsets.
void Writer::profile(Pos at, const Profile& p, bool fixed)
{
    const std::uint32_t passSize = fixed ? 224 : 116;
    const std::uint32_t statesAt = fixed ? 140 : 28;
    // The binding list takes the last eight bytes of a pass in both forms: 216 + 8 = 224 and 108 +
    // 8 = 116.
    const std::uint32_t bindingsAt = fixed ? 216 : 108;
    Pos techniques = list(at, at.Section, p.Techniques.size(), 12);
    // This has to come after list, which has just stored the real count in the same word. The
    // technique records themselves aren't affected.
    if (p.TechniqueCount)
        B.put32(at, static_cast<std::uint32_t>(*p.TechniqueCount));
    for (std::size_t t = 0; t < p.Techniques.size(); ++t) {
        const Technique& tech = p.Techniques[t];
        Pos tat = B.at(techniques, static_cast<std::uint32_t>(12 * t));
        text(tat, tech.Name);
        B.put32(B.at(tat, 4), static_cast<std::uint32_t>(tech.Passes.size()));
        Pos passes = array(B.at(tat, 8), at.Section, tech.Passes.size(), passSize);
        for (std::size_t k = 0; k < tech.Passes.size(); ++k) {
            const Pass& pass = tech.Passes[k];
            Pos pat = B.at(passes, static_cast<std::uint32_t>(passSize * k));
            if (!fixed) {
                text(B.at(pat, 4), pass.VertexProgram);
                text(B.at(pat, 12), pass.VertexOptions);
                text(B.at(pat, 16), pass.FragmentProgram);
                text(B.at(pat, 24), pass.FragmentOptions);
            }
            Pos s = B.at(pat, statesAt);
            const RenderStates& rs = pass.States;
            B.put8(s, rs.BlendFactors);
            B.put8(B.at(s, 2), rs.StencilReference);
            B.put8(B.at(s, 3), rs.StencilMask);
            B.put32(B.at(s, 8), rs.States0);
            B.put32(B.at(s, 12), rs.States1);
            B.put32(B.at(s, 16), rs.StencilTest);
            B.put32(B.at(s, 20), rs.BlendColor);
            // The five floats are written as one run at state offsets 40 to 59, so their order in
            // this array is part of the layout.
            const float f[5] = {rs.LineWidth, rs.PointSize, rs.PolygonOffsetFactor,
                                rs.PolygonOffsetUnits, rs.SampleCoverage};
            floats(B.at(s, 40), f, 5);
            Pos bindings = list(B.at(pat, bindingsAt), at.Section, pass.Bindings.size(), 16);
            for (std::size_t b = 0; b < pass.Bindings.size(); ++b) {
                const Binding& bd = pass.Bindings[b];
                Pos bat = B.at(bindings, static_cast<std::uint32_t>(16 * b));
                B.put16(bat, bd.ShaderParameterType);
                text(B.at(bat, 4), bd.Symbol);
                B.put8(B.at(bat, 8), bd.Kind);
                B.put8(B.at(bat, 9), bd.Stage);
                // The last word of a binding has two meanings: a text reference for kind 1, a
                // plain number for the others.
                if (bd.Kind == 1)
                    text(B.at(bat, 12), bd.GlobalName);
                else
                    B.put32(B.at(bat, 12), bd.Index);
            }
        }
    }
    Pos params = list(B.at(at, 8), at.Section, p.NewParams.size(), 24);
    for (std::size_t i = 0; i < p.NewParams.size(); ++i)
        param(B.at(params, static_cast<std::uint32_t>(24 * i)), p.NewParams[i], false);
    // The remaining fields are addressed from byte 24 of the profile. The last one, map + 20, ends
    // at byte 48.
    Pos map = B.at(at, 24);
    B.put32(map, static_cast<std::uint32_t>(p.Platforms.size()));
    Pos platforms = array(B.at(map, 4), at.Section, p.Platforms.size(), 4);
    for (std::size_t i = 0; i < p.Platforms.size(); ++i)
        text(B.at(platforms, static_cast<std::uint32_t>(4 * i)), p.Platforms[i]);
    B.put32(B.at(map, 8), static_cast<std::uint32_t>(p.VirtualTechniques.size()));
    Pos virtuals = array(B.at(map, 12), at.Section, p.VirtualTechniques.size(), 4);
    for (std::size_t i = 0; i < p.VirtualTechniques.size(); ++i)
        text(B.at(virtuals, static_cast<std::uint32_t>(4 * i)), p.VirtualTechniques[i]);
    B.put32(B.at(map, 16), p.MapEnabled ? 1 : 0);
    // One byte per entry, so no alignment is asked for.
    if (!p.Map.empty())
        B.ref(B.at(map, 20), bytes(at.Section, std::string(p.Map.begin(), p.Map.end()), 1));
}

void Writer::effect(Pos at, const Effect& e)
{
    text(at, e.Id);
    text(B.at(at, 4), e.Name);
    // The first profile uses the fixed layout and the other four the program layout. The last
    // starts at 212 and needs 48 bytes, which gives the 260 bytes per effect that run reserves.
    const std::uint32_t offsets[5] = {8, 56, 108, 160, 212};
    for (int i = 0; i < 5; ++i)
        profile(B.at(at, offsets[i]), e.Profiles[i], i == 0);
}

// Fills an 88-byte mesh record. The section is passed separately so that all its parts land in the
// same block when geometries are loaded on demand.
void Writer::mesh(Pos at, const Mesh& m, int section)
{
    if (!FirstMesh.valid() && !B.isBlock(section))
        FirstMesh = at;
    B.put32(at, m.Interleaved);
    B.put32(B.at(at, 4), m.VertexCount);
    const std::size_t s = m.Sources.size();
    // Source properties are stored as five parallel arrays, not as one record per source. All have
    // the same length, and source i is found at byte 4 * i of each.
    Pos strides = list(B.at(at, 8), section, s, 4);
    Pos offsets = list(B.at(at, 16), section, s, 4);
    Pos types = list(B.at(at, 24), section, s, 4);
    Pos comps = list(B.at(at, 32), section, s, 4);
    Pos scales = list(B.at(at, 40), section, s, 4);
    for (std::size_t i = 0; i < s; ++i) {
        const auto k = static_cast<std::uint32_t>(4 * i);
        B.put32(B.at(strides, k), m.Sources[i].Stride);
        B.put32(B.at(offsets, k), m.Sources[i].Offset);
        B.put32(B.at(types, k), m.Sources[i].ValueType);
        B.put32(B.at(comps, k), m.Sources[i].Components);
        // A source without scale and offset keeps an unset reference in its slot, while the scale
        // list still has one slot per source.
        if (m.Sources[i].ScaleOffset) {
            Pos so = B.alloc(section, 24);
            floats(so, m.Sources[i].ScaleOffset->data(), 6);
            B.ref(B.at(scales, k), so);
        }
    }
    // The mesh refers to a four-byte word, and that word refers to the vertex data, which may lie
    // in a segment of its own.
    Pos word = B.alloc(section, 4);
    B.ref(word, removable(section, m.VertexData, 1));
    B.ref(B.at(at, 48), word);
    Pos groups = list(B.at(at, 56), section, m.Groups.size(), 56);
    floats(B.at(at, 64), m.Box, 6);
    for (std::size_t g = 0; g < m.Groups.size(); ++g) {
        const Group& gr = m.Groups[g];
        Pos gat = B.at(groups, static_cast<std::uint32_t>(56 * g));
        B.put32(gat, gr.PrimitiveKind);
        // These 18 source numbers fill bytes 12 to 29 of the group in exactly this order. They are
        // signed, and the cast below keeps the bits, so -1 is stored as 0xFF.
        const std::int8_t sources[18] = {gr.Position, gr.Normal, gr.Color0, gr.Color1,
                                         gr.TexCoord[0], gr.TexCoord[1], gr.TexCoord[2], gr.TexCoord[3],
                                         gr.Binormal[0], gr.Binormal[1], gr.Binormal[2], gr.Binormal[3],
                                         gr.Tangent[0], gr.Tangent[1], gr.Tangent[2], gr.Tangent[3],
                                         gr.SkinWeights, gr.SkinIndices};
        for (int i = 0; i < 18; ++i)
            B.put8(B.at(gat, 12 + i), static_cast<std::uint8_t>(sources[i]));
        B.put32(B.at(gat, 32), gr.MinVertex);
        B.put32(B.at(gat, 36), gr.MaxVertex);
        B.put32(B.at(gat, 40), static_cast<std::uint32_t>(gr.Indices.size()));
        // The index width follows the vertex range of the group, not the size of the mesh.
        // Vertices 4 to 7 give 4 and two-byte indices, while 0 to 65535 gives 65536 and four-byte
        // ones. The sum is done in 64 bits so that a full 32-bit range doesn't wrap to 0.
        const bool wide = static_cast<std::uint64_t>(gr.MaxVertex) - gr.MinVertex + 1 >= 65536;
        std::string data;
        // Indices are written low byte first: 258 becomes 2, 1 in the two-byte form.
        for (std::uint32_t v : gr.Indices)
            for (int b = 0; b < (wide ? 4 : 2); ++b)
                data.push_back(static_cast<char>(v >> (8 * b)));
        // Pads to a multiple of four. Three two-byte indices take 6 bytes and become 8, while the
        // count stored above remains 3.
        while (data.size() % 4)
            data.push_back('\0');
        if (!data.empty())
            B.ref(B.at(gat, 44), removable(section, data, 1));
    }
}

// Fills a 116-byte skin record. The number of matrices isn't stored, so the matrices must follow
// the joint list, 16 floats for each joint.
void Writer::skin(Pos at, const Skin& s, int section)
{
    if (!s.InverseBindMatrices.empty())
        B.ref(B.at(at, 4), floatArray(section, s.InverseBindMatrices));
    floats(B.at(at, 8), s.BindShape.data(), 16);
    text(B.at(at, 72), s.Source);
    B.put32(B.at(at, 76), static_cast<std::uint32_t>(s.Joints.size()));
    Pos names = array(B.at(at, 80), section, s.Joints.size(), 4);
    for (std::size_t i = 0; i < s.Joints.size(); ++i)
        text(B.at(names, static_cast<std::uint32_t>(4 * i)), s.Joints[i]);
    B.put32(B.at(at, 84), s.WeightVertexCount);
    // Weights use segment kind 2, while vertex and index data use kind 1.
    if (!s.Weights.empty())
        B.ref(B.at(at, 88), removable(section, s.Weights, 2));
    // A box is six floats, so 12 floats are counted as two boxes.
    B.put32(B.at(at, 100), static_cast<std::uint32_t>(s.JointBoxes.size() / 6));
    if (!s.JointBoxes.empty())
        B.ref(B.at(at, 104), floatArray(section, s.JointBoxes));
    B.put8(B.at(at, 112), s.MaxInfluences);
}

// Fills a 12-byte entry. The payload is chosen by which data is present, skin before morph before
// levels, and not by Kind, so the two have to agree. With no payload the reference at 8 stays
// unset.
void Writer::controller(Pos at, const Controller& c)
{
    B.put32(at, c.Kind);
    text(B.at(at, 4), c.Id);
    if (c.SkinData) {
        if (D.ControllersOnDemand) {
            // The skin goes into a block of its own, and the entry refers to a 20-byte pointer in
            // the body that stands for the block. run sets a flag in the root that says which of
            // the two forms is in use.
            int block = B.newBlock();
            Pos rec = B.alloc(block, 116);
            skin(rec, *c.SkinData, block);
            Pos pointer = B.alloc(Builder::Body, 20);
            B.onDemand(pointer, block);
            B.ref(B.at(at, 8), pointer);
        } else {
            Pos rec = B.alloc(Builder::Body, 116);
            skin(rec, *c.SkinData, Builder::Body);
            B.ref(B.at(at, 8), rec);
        }
    } else if (c.MorphData) {
        const Morph& m = *c.MorphData;
        Pos rec = B.alloc(Builder::Body, 32);
        text(rec, m.BaseUrl);
        B.put32(B.at(rec, 4), m.Method);
        // An explicit target count replaces the stored number, but the target array keeps its real
        // length.
        B.put32(B.at(rec, 16), static_cast<std::uint32_t>(c.MorphTargetCount.value_or(static_cast<std::int32_t>(m.Targets.size()))));
        Pos targets = array(B.at(rec, 20), Builder::Body, m.Targets.size(), 4);
        for (std::size_t i = 0; i < m.Targets.size(); ++i)
            B.put32(B.at(targets, static_cast<std::uint32_t>(4 * i)), static_cast<std::uint32_t>(m.Targets[i]));
        if (!m.DefaultWeights.empty())
            B.ref(B.at(rec, 28), floatArray(Builder::Body, m.DefaultWeights));
        B.ref(B.at(at, 8), rec);
    } else if (c.LodData) {
        const Lod& l = *c.LodData;
        Pos rec = B.alloc(Builder::Body, 12);
        B.put32(rec, l.SelectorKind);
        B.put32(B.at(rec, 4), l.LevelCount);
        // Two pairs of count and reference, list A at 0 and list B at 8. An empty list has a zero
        // count and no reference.
        Pos ranges = B.alloc(Builder::Body, 16);
        const std::vector<float>* lists[2] = {&l.A, &l.B};
        for (int k = 0; k < 2; ++k) {
            B.put32(B.at(ranges, 8 * k), static_cast<std::uint32_t>(lists[k]->size()));
            if (!lists[k]->empty())
                B.ref(B.at(ranges, 8 * k + 4), floatArray(Builder::Body, *lists[k]));
        }
        B.ref(B.at(rec, 8), ranges);
        B.ref(B.at(at, 8), rec);
    }
}

// Fills a 32-byte animation record. Samplers and channels are two parallel arrays: entry 0 comes
// from the animation itself, later ones from MoreSamplers.
void Writer::animation(Pos at, const Animation& a)
{
    text(at, a.Id);
    // With two extra samplers the count is 3, giving 96 bytes of samplers and 48 bytes of
    // channels.
    const std::uint32_t count = static_cast<std::uint32_t>(1 + a.MoreSamplers.size());
    Pos sampler = B.alloc(Builder::Body, 32 * count);
    // Seven words in the order of the layout, the third fixed at zero. The 16-bit offset and
    // stride complete the 32 bytes.
    const std::int32_t words[7] = {a.Interpolation, a.KeyTimeEncoding, 0, a.KeyTimeArray,
                                   a.ValueKind, a.Components, a.ValueArray};
    for (int i = 0; i < 7; ++i)
        B.put32(B.at(sampler, 4 * i), static_cast<std::uint32_t>(words[i]));
    B.put16(B.at(sampler, 28), a.ValueOffset);
    B.put16(B.at(sampler, 30), a.KeyStride);
    for (std::uint32_t i = 1; i < count; ++i) {
        const Animation::Sampler& m = a.MoreSamplers[i - 1];
        const Pos s = B.at(sampler, 32 * i);
        // Extra samplers take their value kind from the animation and always have one component.
        const std::int32_t more[7] = {m.Interpolation, m.KeyTimeEncoding, 0, m.KeyTimeArray,
                                      a.ValueKind, 1, m.ValueArray};
        for (int k = 0; k < 7; ++k)
            B.put32(B.at(s, static_cast<std::uint32_t>(4 * k)), static_cast<std::uint32_t>(more[k]));
        B.put16(B.at(s, 28), m.ValueOffset);
        B.put16(B.at(s, 30), m.KeyStride);
    }
    B.ref(B.at(at, 8), sampler);
    // An override changes the stored count alone. Both arrays are still sized by the real number
    // of samplers.
    B.put32(B.at(at, 12), static_cast<std::uint32_t>(a.SamplerCount.value_or(static_cast<std::int32_t>(count))));
    Pos channel = B.alloc(Builder::Body, 16 * count);
    text(B.at(channel, 4), a.Target);
    B.put32(B.at(channel, 8), static_cast<std::uint32_t>(a.ChannelKind));
    // Offset 12 holds either a text reference or, without a parameter, a single sub-index byte.
    if (a.Parameter)
        text(B.at(channel, 12), a.Parameter);
    else
        B.put8(B.at(channel, 12), a.SubIndex);
    // The extra channels repeat the target and parameter and differ in channel kind. Without a
    // parameter their last word isn't written, since they have no sub-index of their own.
    for (std::uint32_t i = 1; i < count; ++i) {
        const Pos c = B.at(channel, 16 * i);
        text(B.at(c, 4), a.Target);
        B.put32(B.at(c, 8), static_cast<std::uint32_t>(a.MoreSamplers[i - 1].ChannelKind));
        if (a.Parameter)
            text(B.at(c, 12), a.Parameter);
    }
    B.ref(B.at(at, 16), channel);
    // The mask and count are stored as given, and the default bytes go in unchanged, so the caller
    // has to keep the three consistent.
    if (a.HasDefaults) {
        Pos d = B.alloc(Builder::Body, 12);
        B.put32(d, a.DefaultMask);
        B.put32(B.at(d, 4), static_cast<std::uint32_t>(a.DefaultCount));
        if (!a.DefaultBytes.empty())
            B.ref(B.at(d, 8), bytes(Builder::Body, a.DefaultBytes));
        B.ref(B.at(at, 24), d);
    }
    if (a.Quantized) {
        Pos q = B.alloc(Builder::Body, 12);
        B.put32(q, static_cast<std::uint32_t>(a.QuantEncoding));
        if (!a.Scales.empty())
            B.ref(B.at(q, 4), floatArray(Builder::Body, a.Scales));
        if (!a.Offsets.empty())
            B.ref(B.at(q, 8), floatArray(Builder::Body, a.Offsets));
        B.ref(B.at(at, 28), q);
    }
}

// Fills a 20-byte animator and, if it blends, descends into its children. Its first word isn't
// written.
void Writer::animator(Pos at, const Animator& a)
{
    B.put32(B.at(at, 4), static_cast<std::uint32_t>(a.Kind));
    B.put32(B.at(at, 8), static_cast<std::uint32_t>(a.InterpolationMode));
    B.putF(B.at(at, 12), a.TimeScale);
    // Without a blender the reference at 16 stays unset, and any Children are left out of the
    // file.
    if (!a.HasBlender)
        return;
    Pos blender = B.alloc(Builder::Body, 20);
    B.put32(blender, a.Additive);
    B.put32(B.at(blender, 4), static_cast<std::uint32_t>(a.BlenderKind));
    if (a.BlenderName) {
        Pos word = B.alloc(Builder::Body, 4);
        text(word, a.BlenderName);
        B.ref(B.at(blender, 8), word);
    }
    B.put32(B.at(blender, 12), static_cast<std::uint32_t>(a.Children.size()));
    // All children are reserved together before the recursion, as in node, so child i stays at 20
    // * i.
    Pos children = array(B.at(blender, 16), Builder::Body, a.Children.size(), 20);
    for (std::size_t i = 0; i < a.Children.size(); ++i)
        animator(B.at(children, static_cast<std::uint32_t>(20 * i)), a.Children[i]);
    B.ref(B.at(at, 16), blender);
}

// Fills a 44-byte set made of an id and five lists, whose count and reference pairs start at 4,
// 12, 20, 28 and 36.
void Writer::parametric(Pos at, const ParametricSet& p)
{
    const int body = Builder::Body;
    text(at, p.Id);
    Pos libs = list(B.at(at, 4), body, p.Libraries.size(), 8);
    for (std::size_t i = 0; i < p.Libraries.size(); ++i) {
        text(B.at(libs, static_cast<std::uint32_t>(8 * i)), p.Libraries[i].first);
        text(B.at(libs, static_cast<std::uint32_t>(8 * i + 4)), p.Libraries[i].second);
    }
    // The two texts start at byte 4 of each 12-byte clip, and the first word isn't written.
    Pos clips = list(B.at(at, 12), body, p.Clips.size(), 12);
    for (std::size_t i = 0; i < p.Clips.size(); ++i) {
        text(B.at(clips, static_cast<std::uint32_t>(12 * i + 4)), p.Clips[i].first);
        text(B.at(clips, static_cast<std::uint32_t>(12 * i + 8)), p.Clips[i].second);
    }
    Pos tables = list(B.at(at, 20), body, p.TrackWeights.size(), 12);
    for (std::size_t i = 0; i < p.TrackWeights.size(); ++i) {
        Pos t = B.at(tables, static_cast<std::uint32_t>(12 * i));
        text(t, p.TrackWeights[i].Name);
        Pos entries = list(B.at(t, 4), body, p.TrackWeights[i].Entries.size(), 8);
        for (std::size_t k = 0; k < p.TrackWeights[i].Entries.size(); ++k) {
            text(B.at(entries, static_cast<std::uint32_t>(8 * k)), p.TrackWeights[i].Entries[k].first);
            B.putF(B.at(entries, static_cast<std::uint32_t>(8 * k + 4)), p.TrackWeights[i].Entries[k].second);
        }
    }
    Pos controllers = list(B.at(at, 28), body, p.Controllers.size(), 28);
    for (std::size_t i = 0; i < p.Controllers.size(); ++i) {
        Pos c = B.at(controllers, static_cast<std::uint32_t>(28 * i));
        text(c, p.Controllers[i].Id);
        B.put32(B.at(c, 4), static_cast<std::uint32_t>(p.Controllers[i].Kind));
        for (int w = 0; w < 4; ++w)
            B.put32(B.at(c, 8 + 4 * w), p.Controllers[i].Words[static_cast<std::size_t>(w)]);
        // Structured data with links takes precedence. The raw block is used when there is none.
        if (p.Controllers[i].Data)
            B.ref(B.at(c, 24), blob(body, *p.Controllers[i].Data));
        else if (!p.Controllers[i].Block.empty())
            B.ref(B.at(c, 24), bytes(body, p.Controllers[i].Block));
    }
    Pos trees = list(B.at(at, 36), body, p.Trees.size(), 24);
    for (std::size_t i = 0; i < p.Trees.size(); ++i) {
        Pos t = B.at(trees, static_cast<std::uint32_t>(24 * i));
        text(t, p.Trees[i].first);
        // The name takes the first four bytes of the 24-byte tree record, and the root animator is
        // embedded in the other 20.
        animator(B.at(t, 4), p.Trees[i].second);
    }
}

// Writes the whole database and returns the file bytes. Each library is a count and reference pair
// at a fixed offset of the root, with records of a fixed size. The layout may be null when the
// caller doesn't need positions.
std::string Writer::run(Layout* layout)
{
    const int body = Builder::Body;
    const Pos root = B.root();
    text(root, D.Version);
    B.put32(B.at(root, 12), D.UpAxis);
    B.put32(B.at(root, 20), D.SharedKeyTimes);
    text(B.at(root, 24), D.DefaultClip.Name);
    B.put32(B.at(root, 28), static_cast<std::uint32_t>(D.DefaultClip.Start));
    B.put32(B.at(root, 32), static_cast<std::uint32_t>(D.DefaultClip.End));

    Pos animations = list(B.at(root, 36), body, D.Animations.size(), 32);
    for (std::size_t i = 0; i < D.Animations.size(); ++i)
        animation(B.at(animations, static_cast<std::uint32_t>(32 * i)), D.Animations[i]);
    if (D.Events) {
        const EventTable& e = *D.Events;
        Pos t = B.alloc(body, 24);
        B.put32(t, static_cast<std::uint32_t>(e.KeyTimeEncoding));
        B.put32(B.at(t, 8), static_cast<std::uint32_t>(e.TimeCount));
        if (!e.Times.empty())
            B.ref(B.at(t, 12), bytes(body, e.Times));
        // A list of lists: each entry in the outer list is itself a count and reference to the
        // event names in that group.
        Pos lists = list(B.at(t, 16), body, e.Names.size(), 8);
        for (std::size_t i = 0; i < e.Names.size(); ++i) {
            Pos l = B.at(lists, static_cast<std::uint32_t>(8 * i));
            Pos names = list(l, body, e.Names[i].size(), 4);
            for (std::size_t k = 0; k < e.Names[i].size(); ++k)
                text(B.at(names, static_cast<std::uint32_t>(4 * k)), e.Names[i][k]);
        }
        B.ref(B.at(root, 44), t);
    }
    if (!D.Segments.empty()) {
        // The root refers to an eight-byte record that holds the segment list, not to the list
        // itself. With no segments that reference stays unset.
        Pos segList = B.alloc(body, 8);
        Pos segs = list(segList, body, D.Segments.size(), 28);
        for (std::size_t i = 0; i < D.Segments.size(); ++i) {
            const AnimationSegment& s = D.Segments[i];
            Pos at = B.at(segs, static_cast<std::uint32_t>(28 * i));
            B.put32(at, static_cast<std::uint32_t>(s.First));
            B.put32(B.at(at, 4), static_cast<std::uint32_t>(s.End));
            int block = B.newBlock();
            // The block opens with the kind word, followed by a size and reference pair per array,
            // so two arrays need 4 + 16 = 20 bytes. Animations pick an array by its position here.
            Pos data = B.alloc(block, static_cast<std::uint32_t>(4 + 8 * s.Arrays.size()));
            B.put32(data, static_cast<std::uint32_t>(s.Kind));
            for (std::size_t k = 0; k < s.Arrays.size(); ++k) {
                Pos d = B.at(data, static_cast<std::uint32_t>(4 + 8 * k));
                // The size is in bytes, not in keys or elements.
                B.put32(d, static_cast<std::uint32_t>(s.Arrays[k].size()));
                if (!s.Arrays[k].empty())
                    B.ref(B.at(d, 4), bytes(block, s.Arrays[k]));
            }
            // The on-demand pointer is embedded at byte 8 and takes up the remaining 20 bytes of
            // the 28-byte segment record.
            B.onDemand(B.at(at, 8), block);
        }
        B.ref(B.at(root, 48), segList);
    }
    Pos clips = list(B.at(root, 52), body, D.Clips.size(), 12);
    for (std::size_t i = 0; i < D.Clips.size(); ++i) {
        Pos c = B.at(clips, static_cast<std::uint32_t>(12 * i));
        text(c, D.Clips[i].Name);
        B.put32(B.at(c, 4), static_cast<std::uint32_t>(D.Clips[i].Start));
        B.put32(B.at(c, 8), static_cast<std::uint32_t>(D.Clips[i].End));
    }
    Pos sets = list(B.at(root, 60), body, D.ParametricSets.size(), 44);
    for (std::size_t i = 0; i < D.ParametricSets.size(); ++i)
        parametric(B.at(sets, static_cast<std::uint32_t>(44 * i)), D.ParametricSets[i]);
    Pos cameras = list(B.at(root, 68), body, D.Cameras.size(), 52);
    for (std::size_t i = 0; i < D.Cameras.size(); ++i) {
        const Camera& c = D.Cameras[i];
        Pos at = B.at(cameras, static_cast<std::uint32_t>(52 * i));
        text(at, c.Id);
        B.put32(B.at(at, 4), static_cast<std::uint32_t>(c.Projection));
        const float f[4] = {c.FieldOfView, c.AspectRatio, c.Near, c.Far};
        floats(B.at(at, 8), f, 4);
        floats(B.at(at, 24), c.Up, 3);
        floats(B.at(at, 36), c.Direction, 3);
    }
    Pos lights = list(B.at(root, 76), body, D.Lights.size(), 48);
    for (std::size_t i = 0; i < D.Lights.size(); ++i) {
        const Light& l = D.Lights[i];
        Pos at = B.at(lights, static_cast<std::uint32_t>(48 * i));
        text(at, l.Id);
        B.put32(B.at(at, 8), l.Type);
        for (int k = 0; k < 4; ++k)
            B.put8(B.at(at, 12 + k), l.Color[static_cast<std::size_t>(k)]);
        B.putF(B.at(at, 16), l.Intensity);
        // No count is stored with these parameters.
        if (!l.Parameters.empty())
            B.ref(B.at(at, 44), floatArray(body, l.Parameters));
    }
    Pos images = list(B.at(root, 84), body, D.Images.size(), 16);
    for (std::size_t i = 0; i < D.Images.size(); ++i) {
        Pos at = B.at(images, static_cast<std::uint32_t>(16 * i));
        text(at, D.Images[i].Id);
        text(B.at(at, 8), D.Images[i].File);
    }
    Pos effects = list(B.at(root, 92), body, D.Effects.size(), 260);
    for (std::size_t i = 0; i < D.Effects.size(); ++i)
        effect(B.at(effects, static_cast<std::uint32_t>(260 * i)), D.Effects[i]);
    Pos materials = list(B.at(root, 100), body, D.Materials.size(), 36);
    for (std::size_t i = 0; i < D.Materials.size(); ++i) {
        const Material& m = D.Materials[i];
        Pos at = B.at(materials, static_cast<std::uint32_t>(36 * i));
        text(at, m.Id);
        text(B.at(at, 8), m.EffectFile);
        text(B.at(at, 12), m.EffectUrl);
        Pos params = list(B.at(at, 16), body, m.Params.size(), 24);
        // The argument true selects the settings layout, with the channel name at 4 and the type
        // at 8.
        for (std::size_t k = 0; k < m.Params.size(); ++k)
            param(B.at(params, static_cast<std::uint32_t>(24 * k)), m.Params[k], true);
        B.put32(B.at(at, 24), static_cast<std::uint32_t>(m.Effect));
    }
    // This flag has to match the branch taken for the meshes below, since the reference in a
    // geometry entry leads to a pointer in one case and to the mesh record in the other.
    B.put32(B.at(root, 108), D.GeometriesOnDemand ? 1 : 0);
    Pos geometries = list(B.at(root, 112), body, D.Geometries.size(), 16);
    for (std::size_t i = 0; i < D.Geometries.size(); ++i) {
        const Geometry& g = D.Geometries[i];
        Pos at = B.at(geometries, static_cast<std::uint32_t>(16 * i));
        text(at, g.Id);
        B.put32(B.at(at, 8), static_cast<std::uint32_t>(g.Kind));
        // A geometry without a mesh keeps its id and kind, and its reference at 12 stays unset.
        if (!g.MeshData)
            continue;
        if (D.GeometriesOnDemand) {
            int block = B.newBlock();
            Pos rec = B.alloc(block, 88);
            mesh(rec, *g.MeshData, block);
            Pos pointer = B.alloc(body, 20);
            B.onDemand(pointer, block);
            B.ref(B.at(at, 12), pointer);
        } else {
            Pos rec = B.alloc(body, 88);
            mesh(rec, *g.MeshData, body);
            B.ref(B.at(at, 12), rec);
        }
    }
    B.put32(B.at(root, 120), D.ControllersOnDemand ? 1 : 0);
    Pos controllers = list(B.at(root, 124), body, D.Controllers.size(), 12);
    for (std::size_t i = 0; i < D.Controllers.size(); ++i)
        controller(B.at(controllers, static_cast<std::uint32_t>(12 * i)), D.Controllers[i]);
    Pos emitters = list(B.at(root, 132), body, D.Emitters.size(), 144);
    for (std::size_t i = 0; i < D.Emitters.size(); ++i) {
        const Emitter& e = D.Emitters[i];
        Pos at = B.at(emitters, static_cast<std::uint32_t>(144 * i));
        text(at, e.Id);
        // The raw bytes are laid down first, because the references at 12, 76 and 140 fall inside
        // the two runs and must replace what is there. The cuts at 76 and 56 bytes keep the runs
        // within bytes 4 to 79 and 88 to 143.
        B.putBytes(B.at(at, 4), e.Particle4.substr(0, 76));
        B.put32(B.at(at, 80), static_cast<std::uint32_t>(e.RenderKind));
        B.putBytes(B.at(at, 88), e.Particle88.substr(0, 56));
        // An empty vector makes no reference, so the raw bytes at that offset remain visible in
        // the record.
        for (const auto& [offset, values] : {std::pair{12u, &e.Shape}, std::pair{76u, &e.Direction},
                                             std::pair{140u, &e.SpinAxis}})
            floats(array(B.at(at, offset), body, values->size(), 4), values->data(), static_cast<int>(values->size()));
        Pos data;
        // Kind 2 stores a node URL. Other kinds share the 36-byte sprite record, and the reader
        // has to look at the kind at 80 to know which one it gets.
        if (e.RenderKind == 2) {
            data = B.alloc(body, 8);
            text(data, e.NodeUrl);
        } else {
            data = B.alloc(body, 36);
            B.put32(data, static_cast<std::uint32_t>(e.SpriteType));
            B.put32(B.at(data, 4), e.SpriteFlags);
            B.put32(B.at(data, 8), static_cast<std::uint32_t>(e.Orientation));
            floats(B.at(data, 12), e.AxisA, 3);
            floats(B.at(data, 24), e.AxisB, 3);
        }
        B.ref(B.at(at, 84), data);
    }
    Pos nimbus = list(B.at(root, 140), body, D.NimbusEmitters.size(), 312);
    for (std::size_t i = 0; i < D.NimbusEmitters.size(); ++i) {
        const NimbusEmitter& e = D.NimbusEmitters[i];
        Pos at = B.at(nimbus, static_cast<std::uint32_t>(312 * i));
        text(at, e.Id);
        // As for the other emitters, raw runs come before the named fields. They cover bytes 4 to
        // 39 and 48 to 311, leaving the flags at 40 and the reference at 44 free, while the shape
        // reference at 12 replaces raw bytes.
        B.putBytes(B.at(at, 4), e.Particle4.substr(0, 36));
        B.putBytes(B.at(at, 48), e.Particle48.substr(0, 264));
        floats(array(B.at(at, 12), body, e.Shape.size(), 4), e.Shape.data(), static_cast<int>(e.Shape.size()));
        B.put8(B.at(at, 40), e.Flags);
        Pos data;
        // Bit 0 of the flags chooses the record that follows: a node URL in 60 bytes, or the
        // 32-byte form with mode bytes and axes.
        if (e.Flags & 1) {
            data = B.alloc(body, 60);
            text(data, e.NodeUrl);
        } else {
            data = B.alloc(body, 32);
            B.put8(data, static_cast<std::uint8_t>(e.Enabled));
            B.put8(B.at(data, 1), static_cast<std::uint8_t>(e.Mode));
            B.put8(B.at(data, 2), e.LocalSpace);
            B.put8(B.at(data, 3), e.HasAxisA);
            B.put8(B.at(data, 4), e.HasAxisB);
            floats(B.at(data, 8), e.AxisA, 3);
            floats(B.at(data, 20), e.AxisB, 3);
        }
        B.ref(B.at(at, 44), data);
    }
    Pos forces = list(B.at(root, 148), body, D.Forces.size(), 16);
    for (std::size_t i = 0; i < D.Forces.size(); ++i) {
        const Force& f = D.Forces[i];
        Pos at = B.at(forces, static_cast<std::uint32_t>(16 * i));
        text(at, f.Id);
        B.put8(B.at(at, 8), f.Kind);
        B.put8(B.at(at, 9), f.Relative);
        // Parameters are stored as raw words without a count.
        Pos params = array(B.at(at, 12), body, f.Parameters.size(), 4);
        for (std::size_t k = 0; k < f.Parameters.size(); ++k)
            B.put32(B.at(params, static_cast<std::uint32_t>(4 * k)), f.Parameters[k]);
    }
    Pos coronas = list(B.at(root, 156), body, D.CoronasList.size(), 36);
    for (std::size_t i = 0; i < D.CoronasList.size(); ++i) {
        const Coronas& c = D.CoronasList[i];
        Pos at = B.at(coronas, static_cast<std::uint32_t>(36 * i));
        text(at, c.Id);
        text(B.at(at, 4), c.Name);
        const float f[4] = {c.Width, c.Height, c.RotationPerDistance, c.BaseRotation};
        floats(B.at(at, 8), f, 4);
    }
    Pos scenes = list(B.at(root, 164), body, D.VisualScenes.size(), 16);
    for (std::size_t i = 0; i < D.VisualScenes.size(); ++i) {
        const VisualScene& v = D.VisualScenes[i];
        Pos at = B.at(scenes, static_cast<std::uint32_t>(16 * i));
        text(at, v.Id);
        text(B.at(at, 4), v.Name);
        Pos nodes = list(B.at(at, 8), body, v.Nodes.size(), 80);
        for (std::size_t k = 0; k < v.Nodes.size(); ++k)
            node(B.at(nodes, static_cast<std::uint32_t>(80 * k)), v.Nodes[k]);
    }
    // Works on a copy so that defaults can be added without changing the database. If no entries
    // are given, each visual scene gets one of kind 6, such as "#scene".
    std::vector<SceneEntry> entries = D.Scene;
    if (entries.empty())
        for (const VisualScene& v : D.VisualScenes)
            entries.push_back({6, "#" + v.Id});
    Pos scene = list(B.at(root, 172), body, entries.size(), 8);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Pos e = B.at(scene, static_cast<std::uint32_t>(8 * i));
        B.put32(e, entries[i].Kind);
        Pos rec = B.alloc(body, 8);
        text(B.at(rec, 4), entries[i].Url);
        B.ref(B.at(e, 4), rec);
    }
    // The count and reference are written separately here but form the same pair that list would
    // make.
    B.put32(B.at(root, 180), static_cast<std::uint32_t>(D.AtlasExcluded.size()));
    Pos excluded = array(B.at(root, 184), body, D.AtlasExcluded.size(), 4);
    for (std::size_t i = 0; i < D.AtlasExcluded.size(); ++i)
        text(B.at(excluded, static_cast<std::uint32_t>(4 * i)), D.AtlasExcluded[i]);
    // Structured rules win over raw ones. When the list is empty, the count and bytes from the
    // database are stored as they are.
    if (!D.AtlasRuleList.empty()) {
        Pos rules = list(B.at(root, 188), body, D.AtlasRuleList.size(), 28);
        for (std::size_t i = 0; i < D.AtlasRuleList.size(); ++i) {
            const AtlasRule& r = D.AtlasRuleList[i];
            Pos at = B.at(rules, static_cast<std::uint32_t>(28 * i));
            text(at, r.Effect);
            text(B.at(at, 4), r.Technique);
            text(B.at(at, 8), r.Target);
            auto pairs = [&](std::uint32_t countAt, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& v) {
                // Counts pairs, not bytes: three pairs give a count of 3 and six bytes, the two
                // members of each pair side by side.
                B.put32(B.at(at, countAt), static_cast<std::uint32_t>(v.size()));
                std::string data;
                for (const auto& [a, b] : v) {
                    data.push_back(static_cast<char>(a));
                    data.push_back(static_cast<char>(b));
                }
                if (!data.empty())
                    B.ref(B.at(at, countAt + 4), bytes(body, data, 1));
            };
            pairs(12, r.Copies);
            pairs(20, r.Indices);
        }
    } else {
        B.put32(B.at(root, 188), static_cast<std::uint32_t>(D.AtlasRuleCount));
        if (!D.AtlasRules.empty())
            B.ref(B.at(root, 192), bytes(body, D.AtlasRules));
    }

    // The offsets below are asked for after this call, once all sections are complete and nothing
    // more will be added.
    std::string out = B.finish();
    if (layout) {
        layout->Root = B.fileOffset(root);
        // Zero stands for "none written", both here and for the first mesh.
        layout->FirstNode = FirstNode.valid() ? B.fileOffset(FirstNode) : 0;
        layout->FirstMesh = FirstMesh.valid() ? B.fileOffset(FirstMesh) : 0;
        layout->Entries = B.entries();
        for (const auto& [t, p] : Texts)
            layout->Texts[t] = B.fileOffset(p);
    }
    return out;
}

} // namespace

// Uses a new Writer for each call, so repeated writes share no state. The database is read through
// a reference only while the call runs.
std::string WriteDatabase(const Database& database, Layout* layout)
{
    Writer writer(database);
    return writer.run(layout);
}

// Puts the database into an archive as its single entry under the given name.
std::string WrapInArchive(const std::string& lsdb, const std::string& entryName)
{
    std::string out;
    WriteZetArchive({{entryName, lsdb}}, out);
    return out;
}

// Sets four bytes at an offset counted from the start of the emitter record, which must be at
// least 4. Offsets from 88 up go to Particle88, so 92 becomes byte 4 there; lower ones go to
// Particle4. Bytes 80 to 87 belong to fields that run writes itself, and it doesn't copy them from
// here.
void setEmitterWord(Emitter& emitter, std::uint32_t offset, std::uint32_t word)
{
    std::string* run = offset >= 88 ? &emitter.Particle88 : &emitter.Particle4;
    const std::uint32_t at = offset - (offset >= 88 ? 88u : 4u);
    // The run grows just as far as needed, filled with zeros, and never shrinks, so fields can be
    // set in any order.
    if (run->size() < at + 4)
        run->resize(at + 4, '\0');
    // Stored low byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        (*run)[at + i] = static_cast<char>((word >> (8 * i)) & 0xFFu);
}

void setEmitterFloat(Emitter& emitter, std::uint32_t offset, float value)
{
    // Keeps the bit pattern and doesn't convert the number: 1.0f is stored as 0x3F800000.
    setEmitterWord(emitter, offset, std::bit_cast<std::uint32_t>(value));
}

// Works like setEmitterWord, but the runs start at 4 and 48 and the width can be chosen. size may
// be at most 4, since a larger one would shift a 32-bit value too far. Offset 85 with size 1 sets
// byte 37 of Particle48.
void setNimbusField(NimbusEmitter& emitter, std::uint32_t offset, std::uint32_t value, unsigned size)
{
    std::string* run = offset >= 48 ? &emitter.Particle48 : &emitter.Particle4;
    const std::uint32_t at = offset - (offset >= 48 ? 48u : 4u);
    if (run->size() < at + size)
        run->resize(at + size, '\0');
    for (unsigned i = 0; i < size; ++i)
        (*run)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

void setNimbusFloat(NimbusEmitter& emitter, std::uint32_t offset, float value)
{
    setNimbusField(emitter, offset, std::bit_cast<std::uint32_t>(value));
}

} // namespace vntools::lsdb
