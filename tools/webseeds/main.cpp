// vnwebseeds <directory>: writes seeds for the store catalogue and codec fuzz targets, one
// sub-directory per target.
#include <cstdio>
#include <filesystem>
#include <string>

#include "vnwebtools/Codec.h"

namespace {

bool Save(std::filesystem::path const& dir, char const* name, std::string const& bytes)
{
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

bool Catalogues(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "empty.json", "[]");
    ok &= Save(dir, "offers.json", R"([
 {"id":"o1","name":"Rifle","description":"d","quantity":5,"isPromo":"true",
  "start":"2011-07-01T00:00:00Z","end":"2031-07-01T00:00:00Z",
  "input":{"items":[{"id":"credits","amount":100}]},
  "output":{"id":"com.game.1.1","name":"Rifle","items":[{"id":"rifle"}]}},
 {"id":"o2","obsoleteid":"o1","input":{"items":[{"id":"credits","amount":50}]},
  "output":{"id":"com.game.1.1","name":true}}
])");
    ok &= Save(dir, "cycle.json", R"([{"id":"a","obsoleteid":"b"},{"id":"b","obsoleteid":"a"}])");
    ok &= Save(dir, "wrong_types.json", R"([{"id":1,"quantity":"x","input":{"items":{}}},{"id":"ok"}])");
    return ok;
}

bool CodecTexts(std::filesystem::path const& dir)
{
    bool ok = true;
    std::string base64;
    vnwt::Codec::EncodeBase64("catalogue copy", 14, base64);
    ok &= Save(dir, "base64.txt", base64);
    std::string blob;
    vnwt::Codec::EncodeBlob("\x01\x02\x03\x04\xFF", 5, blob);
    ok &= Save(dir, "blob.txt", blob);
    ok &= Save(dir, "url.txt", "a%20b%7e%4%zz+%");
    ok &= Save(dir, "padding.txt", "YQ==YWI=====");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnwebseeds <directory>\n");
        return 2;
    }
    std::filesystem::path root(argv[1]);
    bool ok = Catalogues(root / "store_catalogue") && CodecTexts(root / "web_codec");
    if (!ok) {
        std::fprintf(stderr, "vnwebseeds: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
