/*
 * Produces the game's data files and the resource table that names them. Contents are built in
 * memory as File values; WriteGameData compresses them where asked, writes each under the name its
 * storage calls for, and writes the table last. A resource's id is its position in the sorted
 * table, so code that needs a given id adds table entries without files to shift it there.
 * SortedForTable is the one place that defines this order, which lets ids be worked out before
 * anything is written.
 */
#include "vntools/GameData.h"

#include "vntools/FileIo.h"
#include "vntools/StateMachineFile.h"

#include <LzmaEnc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vntools::gamedata {

namespace {

// Low byte first; the cast to char keeps just the lowest eight bits of each shifted value.
void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// Keeps the low 16 bits only, so the lengths and offsets passed here must stay below 65536.
void PutU16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

// With EncFree, the allocator pair the LZMA encoder calls; the unnamed first parameter is the
// allocator object, which malloc does not need.
void* EncAlloc(void*, size_t size)
{
    return std::malloc(size);
}

void EncFree(void*, void* address)
{
    std::free(address);
}

// The folder components of a dvd name (everything before its last "/").
std::vector<std::string> Folders(std::string const& dvdName)
{
    // "data/text/a.lang" gives {"data", "text"}; a name without a slash gives an empty list, which
    // sorts before all others.
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t slash = dvdName.find('/'); slash != std::string::npos; slash = dvdName.find('/', at)) {
        out.push_back(dvdName.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

} // namespace

// Hashes a name for use as a file name. The sums take single bytes, not 16-bit words, and start at
// 0xFFFF, so an empty name gives 0xFFFFFFFF.
std::uint32_t Fletcher32(std::string_view bytes)
{
    std::uint32_t s1 = 0xFFFF, s2 = 0xFFFF;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The sums are folded back to about 16 bits after at most 360 bytes. Within one block s2
        // grows by roughly 40 million at most, far from overflowing 32 bits; leaving out the folds
        // would let long input wrap and change the result.
        std::size_t const n = std::min<std::size_t>(bytes.size() - at, 360);
        for (std::size_t i = 0; i < n; ++i) {
            s1 += static_cast<unsigned char>(bytes[at + i]);
            s2 += s1;
        }
        at += n;
        s1 = (s1 & 0xFFFF) + (s1 >> 16);
        s2 = (s2 & 0xFFFF) + (s2 >> 16);
    }
    // A second fold brings both sums within 16 bits so the halves cannot overlap. For "a" (0x61)
    // the loop leaves s1 and s2 at 0x61 each, and the result is 0x00610061.
    return ((s1 & 0xFFFF) + (s1 >> 16)) | (((s2 & 0xFFFF) + (s2 >> 16)) << 16);
}

// Turns "Text_EN.lang" into "text_en_lang". Folders are not stripped, so callers pass a bare file
// name; bytes outside A-Z and the dot are kept.
std::string ShortName(std::string_view fileName)
{
    std::string out(fileName);
    for (char& c : out) {
        if (c == '.')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Looks for the kind anywhere in the name, not just at its end, and is case-sensitive:
// "a.lang.bak" matches, "a.LANG" does not.
bool IsHashedKind(std::string_view dvdName)
{
    for (char const* kind : {".tga", ".ttf", ".wav", ".adn", ".lsdb", ".pf", ".room", ".lang", ".glyph", ".col",
                             ".sh", ".swf"})
        if (dvdName.find(kind) != std::string_view::npos)
            return true;
    return false;
}

// Gives the path, relative to the data folder's parent, under which a resource is written. A
// compressed ".lang" file is hashed twice: its dvd name gives the ".sobfs" path, and that whole
// path is hashed again for the ".obfs" number. A compressed ".obj" file is hashed once, straight
// from its dvd name.
std::string StoredName(std::string const& dvdName, Storage storage)
{
    std::string const soft = "data/" + std::to_string(Fletcher32(dvdName)) + ".sobfs";
    switch (storage) {
    case Storage::Plain: return dvdName;
    case Storage::SoftHashed: return soft;
    case Storage::Compressed:
        // The game asks for the soft name of hashed kinds and falls back from there.
        return "data/" + std::to_string(Fletcher32(IsHashedKind(dvdName) ? soft : dvdName)) + ".obfs";
    }
    // Reached only for a value outside the three enumerators.
    return dvdName;
}

// Returns an eight-byte header, the plain size and a zero, followed by the LZMA stream. An empty
// string means failure; a success has at least the header, even for empty input, so WriteGameData
// can tell them apart.
std::string Compress(std::string_view plain)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1u << 23;
    props.lc = 3;
    props.lp = 0;
    props.pb = 2;
    props.numThreads = 1;
    // Small inputs need no 8 MiB of match tables; the decoder's dictionary still covers them.
    props.reduceSize = static_cast<UInt32>(plain.size());
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(plain.size()));
    PutU32(out, 0);
    std::size_t const header = out.size();
    // Room for input that does not shrink: half as much again plus 256, so 100 bytes get 406. If
    // the stream still did not fit, the encoder would report an error.
    SizeT length = plain.size() + plain.size() / 2 + 256;
    out.resize(header + length);
    // The encoder insists on returning its five property bytes, but they are not put in the
    // output. A decoder has to know the settings above, so changing lc, lp, pb or the dictionary
    // size here needs the same change there.
    Byte encodedProps[5];
    SizeT propsSize = sizeof encodedProps;
    ISzAlloc alloc = {&EncAlloc, &EncFree};
    // length goes in as the capacity and comes back as the bytes written, which the resize below
    // relies on. The 1 asks for an end mark after the stream.
    SRes const result = LzmaEncode(reinterpret_cast<Byte*>(out.data() + header), &length,
                                   reinterpret_cast<Byte const*>(plain.data()), plain.size(), &props, encodedProps,
                                   &propsSize, 1, nullptr, &alloc, &alloc);
    if (result != SZ_OK)
        return {};
    // Cuts off the unused part of the buffer.
    out.resize(header + length);
    return out;
}

// Puts resources in table order: by folder list, then by short name. Comparing folders one by one
// differs from comparing whole paths: "a/x" comes before "a-b/x" here, although '-' sorts before
// '/'. Files directly in "data" precede those in its subfolders. Full ties keep their input order,
// so the result is the same on each run.
std::vector<Resource> SortedForTable(std::vector<Resource> resources)
{
    // Each name's folders are split once, not at every comparison: tables run to many
    // thousands of names.
    std::vector<std::pair<std::vector<std::string>, std::size_t>> keys;
    keys.reserve(resources.size());
    for (std::size_t i = 0; i < resources.size(); ++i)
        keys.emplace_back(Folders(resources[i].dvdName), i);
    std::stable_sort(keys.begin(), keys.end(), [&resources](auto const& a, auto const& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return resources[a.second].shortName < resources[b.second].shortName;
    });
    std::vector<Resource> sorted;
    sorted.reserve(resources.size());
    // Moving has to wait until the sort is done, because the comparison reads short names out of
    // resources. Each index occurs once, so nothing is moved twice.
    for (auto const& key : keys)
        sorted.push_back(std::move(resources[key.second]));
    return sorted;
}

// Writes the entries in the order given and does not sort; callers pass the result of
// SortedForTable, or the positions would not be the ids.
std::string ResTable(std::vector<Resource> const& resources)
{
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(resources.size()));
    for (Resource const& r : resources) {
        PutU32(out, static_cast<std::uint32_t>(r.dvdName.size()));
        out += r.dvdName;
        PutU32(out, static_cast<std::uint32_t>(r.shortName.size()));
        out += r.shortName;
    }
    return out;
}

// Writes a directory of all tables first, with text count and name for each, then the table bodies
// in the same order. A body is two sizes, the name offsets, the names and then the texts.
std::string StringTables(std::vector<Table> const& tables)
{
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(tables.size()));
    for (Table const& t : tables) {
        PutU32(out, static_cast<std::uint32_t>(t.texts.size()));
        PutU16(out, static_cast<std::uint32_t>(t.name.size()));
        out += t.name;
    }
    for (Table const& t : tables) {
        std::string names;
        std::vector<std::size_t> offsets;
        std::size_t textsSize = 0;
        for (Text const& s : t.texts) {
            // Offsets count from the start of this table's names, terminators included: "play" and
            // "quit" get 0 and 5, and names ends up 10 bytes long.
            offsets.push_back(names.size());
            names += s.name;
            names.push_back('\0');
            // Counts a text with its terminator but without its two-byte length prefix, so "Play"
            // adds 5 although it takes 7 bytes in the file.
            textsSize += s.text.size() + 1;
        }
        PutU32(out, static_cast<std::uint32_t>(names.size()));
        PutU32(out, static_cast<std::uint32_t>(textsSize));
        for (std::size_t o : offsets)
            PutU16(out, static_cast<std::uint32_t>(o));
        out += names;
        for (Text const& s : t.texts) {
            // The stored length leaves out the terminator that follows the text.
            PutU16(out, static_cast<std::uint32_t>(s.text.size()));
            out += s.text;
            out.push_back('\0');
        }
    }
    return out;
}

std::vector<Table> DefaultStringTables(std::string const& language)
{
    struct Row {
        char const* table;
        char const* name;
        char const* en;
        char const* fr;
        char const* de;
    };
    // The texts are UTF-8. Some literals are split after a hex escape because the next letter is
    // itself a hex digit: unsplit, the "c" of "ck" would become part of the \xbc escape.
    static Row const kRows[] = {
        {"menu", "title", "Vexmoor 3", "Vexmoor 3", "Vexmoor 3"},
        {"menu", "play", "Play", "Jouer", "Spielen"},
        {"menu", "options", "Options", "Options", "Optionen"},
        {"menu", "quit", "Quit", "Quitter", "Beenden"},
        {"menu", "loading", "Loading...", "Chargement...", "Laden..."},
        {"menu", "tap_to_start", "Tap to start", "Touchez pour commencer", "Tippen zum Starten"},
        {"menu", "main_menu", "Main menu", "Menu principal", "Hauptmen\xc3\xbc"},
        {"menu", "multiplayer", "Multiplayer", "Multijoueur", "Mehrspieler"},
        {"menu", "missions", "Missions", "Missions", "Missionen"},
        {"menu", "back", "Back", "Retour", "Zur\xc3\xbc" "ck"},
        {"menu", "easy", "Easy", "Facile", "Leicht"},
        {"menu", "normal", "Normal", "Normal", "Normal"},
        {"menu", "hard", "Hard", "Difficile", "Schwer"},
        {"menu", "extreme", "Extreme", "Extreme", "Extrem"},
        // Each language's own button carries the mark of the current choice.
        {"menu", "lang_en", "\xe2\x9c\x93 English", "English", "English"},
        {"menu", "lang_fr", "Francais", "\xe2\x9c\x93 Francais", "Francais"},
        {"menu", "lang_de", "Deutsch", "Deutsch", "\xe2\x9c\x93 Deutsch"},
        {"menu", "paused", "Paused", "Pause", "Pause"},
        {"menu", "music", "Music", "Musique", "Musik"},
        {"menu", "sounds", "Sounds", "Sons", "Ger\xc3\xa4usche"},
        {"menu", "resume", "Resume", "Reprendre", "Weiter"},
        {"menu", "restart", "Restart", "Recommencer", "Neu starten"},
        {"menu", "retry", "Retry", "R\xc3\xa9" "essayer", "Nochmal"},
        {"menu", "start", "Start", "Commencer", "Starten"},
        {"menu", "continue", "Continue", "Continuer", "Weiter"},
        {"menu", "controls", "Controls", "Commandes", "Steuerung"},
        {"menu", "look_speed", "Look speed", "Vitesse de vis\xc3\xa9" "e", "Blicktempo"},
        {"menu", "inverted_look", "Inverted look", "Vis\xc3\xa9" "e invers\xc3\xa9" "e", "Blick umgekehrt"},
        {"menu", "left_handed", "Left-handed", "Gaucher", "Linksh\xc3\xa4nder"},
        // Its markers are the game's to resolve: the version number, and the release in brackets.
        {"menu", "version", "Version %v (%r)", "Version %v (%r)", "Version %v (%r)"},
        {"menu", "checkpoint", "Checkpoint", "Point de contr\xc3\xb4le", "Kontrollpunkt"},
        {"menu", "advanced", "Advanced", "Avanc\xc3\xa9", "Erweitert"},
        {"menu", "aim_assist", "Aim assist", "Aide \xc3\xa0 la vis\xc3\xa9" "e", "Zielhilfe"},
        {"menu", "objective_marker", "Objective marker", "Rep\xc3\xa8re d\xe2\x80\x99objectif", "Zielmarkierung"},
        {"menu", "hit_mark", "Hit mark", "Marque d\xe2\x80\x99impact", "Treffermarke"},
        {"menu", "grenade_aim", "Grenade aim", "Vis\xc3\xa9" "e grenade", "Granatenzielhilfe"},
        {"menu", "blood", "Blood", "Sang", "Blut"},
        {"menu", "mute_kill_sounds", "Mute kill sounds", "Sons de frag muets", "Killt\xc3\xb6ne aus"},
        {"menu", "radar", "Radar", "Radar", "Radar"},
        {"menu", "hints", "Hints", "Conseils", "Hinweise"},
        {"menu", "camera_recenter", "Camera recenter", "Recentrer la vue", "Blick zentrieren"},
        {"menu", "new_game", "New game", "Nouveau", "Neu"},
        {"hud", "ammo", "Ammo", "Munitions", "Munition"},
        {"hud", "health", "Health", "Sant\xc3\xa9", "Gesundheit"},
        {"hud", "objective", "New objective", "Nouvel objectif", "Neues Ziel"},
    };
    std::vector<Table> tables;
    for (Row const& row : kRows) {
        // Starts a new table when the name differs from the last one, so rows of one table must
        // stay together; a stray "menu" row after "hud" would open a second "menu" table.
        if (tables.empty() || tables.back().name != row.table)
            tables.push_back({row.table, {}});
        // Any code other than "fr" or "de" gets English.
        char const* text = language == "fr" ? row.fr : language == "de" ? row.de : row.en;
        tables.back().texts.push_back({row.name, text});
    }
    return tables;
}

std::vector<File> DefaultGameData()
{
    std::vector<File> files;
    struct Lang {
        char const* code;
        Storage storage;
    };
    // Each language uses a different storage, so the default files cover all three forms that
    // StoredName and WriteGameData handle.
    for (Lang const& l : {Lang{"en", Storage::Compressed}, Lang{"fr", Storage::SoftHashed}, Lang{"de", Storage::Plain}}) {
        std::string const file = std::string("text_") + l.code + ".lang";
        files.push_back({{"data/text/" + file, std::string("text_") + l.code + "_lang"},
                         StringTables(DefaultStringTables(l.code)),
                         l.storage});
    }
    return files;
}

// Writes all files under folder, then the table. It stops at the first failure with the reason in
// error, which may be null; files written up to then stay on disk.
bool WriteGameData(std::string const& folder, std::vector<File> const& files, std::string* error,
                   std::vector<Resource> const& tableOnly)
{
    auto fail = [&](std::string const& why) {
        if (error)
            *error = why;
        return false;
    };
    std::vector<Resource> resources;
    for (File const& f : files) {
        std::string bytes = f.bytes;
        if (f.storage == Storage::Compressed) {
            bytes = Compress(f.bytes);
            if (bytes.empty())
                return fail("cannot compress " + f.resource.dvdName);
        }
        std::filesystem::path const path = std::filesystem::path(folder) / StoredName(f.resource.dvdName, f.storage);
        // Passing an error code keeps a failed create_directories from throwing; the write below
        // decides whether the file succeeded.
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!WriteWholeFile(path.string(), bytes))
            return fail("cannot write " + path.string());
        resources.push_back(f.resource);
    }
    // These names take up positions in the table, and so shift ids, but no file is written for
    // them.
    resources.insert(resources.end(), tableOnly.begin(), tableOnly.end());
    std::filesystem::path const table = std::filesystem::path(folder) / "data" / "Res.array";
    std::error_code ec;
    std::filesystem::create_directories(table.parent_path(), ec);
    // Sorting happens here, so callers may pass files in any order.
    if (!WriteWholeFile(table.string(), ResTable(SortedForTable(resources))))
        return fail("cannot write " + table.string());
    return true;
}

// Finds the table-only entries that move shortName to position id. It measures the current
// position, adds one entry per missing place and sorts again to check: from position 2 to id 5
// takes three entries. The list is empty if the name is absent, already past id or not moved as
// needed, and also if it is already at id.
std::vector<Resource> PaddingFor(std::vector<Resource> const& resources, std::string const& shortName, int id)
{
    auto indexWith = [&](std::vector<Resource> const& padding) {
        std::vector<Resource> all = resources;
        all.insert(all.end(), padding.begin(), padding.end());
        all = SortedForTable(all);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].shortName == shortName)
                return static_cast<long>(i);
        // Marks a name that is not among the resources.
        return -1L;
    };
    long const at = indexWith({});
    // Added entries can only push a resource back, never forward.
    if (at < 0 || at > id)
        return {};
    std::vector<Resource> padding;
    for (long i = 0; i < id - at; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pad%06ld", i);
        // '_' sorts before lower-case letters, so "data/_pad" comes ahead of folders such as
        // "data/sm" and "data/text".
        padding.push_back({std::string("data/_pad/") + name + ".pad", std::string(name) + "_pad"});
    }
    // The padding's folder sorts before most data folders; where it does not, there is no way.
    return indexWith(padding) == id ? padding : std::vector<Resource>{};
}

// Writes the default texts and the application's state machine, with padding that puts the machine
// at kApplicationStateMachine.
bool WriteProgramData(std::string const& folder, std::string* error)
{
    std::vector<File> files = DefaultGameData();
    files.push_back({{"data/sm/application.sm", "application_sm"}, ApplicationStateMachine()});
    std::vector<Resource> resources;
    for (File const& f : files)
        resources.push_back(f.resource);
    // Worked out from the same resources that WriteGameData will list. A file added after this
    // point could sort ahead of the machine and shift its id.
    std::vector<Resource> const padding = PaddingFor(resources, "application_sm", kApplicationStateMachine);
    if (padding.empty()) {
        if (error)
            *error = "the application's state machine cannot be placed at its resource id";
        return false;
    }
    return WriteGameData(folder, files, error, padding);
}

} // namespace vntools::gamedata

namespace vntools::gamedata {

// Width and height as little-endian ints, then the texels as given. Their number is not compared
// with the dimensions, so the caller must make them agree.
std::string CollisionMap(std::int32_t width, std::int32_t height, std::string const& texels)
{
    std::string out;
    for (std::int32_t v : {width, height})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFFu));
    return out + texels;
}

} // namespace vntools::gamedata
