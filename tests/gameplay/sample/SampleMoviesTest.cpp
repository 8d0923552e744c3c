// Every movie of the sample data defines each of its characters once. The writers number their
// characters by hand, control by control; a number taken twice lets the later definition shadow
// the earlier in the player's dictionary, so one control silently draws another's shapes.
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

namespace sample = vntools::sample;

// The tags whose body starts with the id of the character they define.
std::set<int> const kDefiningTags = {2,  6,  7,  10, 11, 14, 20, 21, 22, 32, 33, 34,
                                     35, 36, 37, 39, 46, 48, 60, 75, 83, 84, 87, 90};

// The movie's body after its eight-byte header, inflated when the movie is compressed; empty
// when it cannot be read.
std::string Body(std::string const& movie)
{
    if (movie.size() < 8)
        return {};
    if (movie[0] == 'F')
        return movie.substr(8);
    std::uint32_t const length = static_cast<std::uint8_t>(movie[4]) | static_cast<std::uint8_t>(movie[5]) << 8 |
                                 static_cast<std::uint8_t>(movie[6]) << 16 |
                                 static_cast<std::uint32_t>(static_cast<std::uint8_t>(movie[7])) << 24;
    if (length < 8)
        return {};
    std::string body(length - 8, '\0');
    uLongf size = body.size();
    if (uncompress(reinterpret_cast<Bytef*>(body.data()), &size, reinterpret_cast<Bytef const*>(movie.data() + 8),
                   movie.size() - 8) != Z_OK)
        return {};
    body.resize(size);
    return body;
}

// How many times each character id is defined at the top of the movie; false when its tags do
// not read to their end.
bool CountDefinitions(std::string const& movie, std::map<int, int>& counts)
{
    std::string const body = Body(movie);
    if (body.empty())
        return false;
    auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[at])); };
    // The frame rectangle: five bits of field width, then four fields.
    std::size_t const rectBits = 5 + 4 * (byte(0) >> 3);
    std::size_t at = (rectBits + 7) / 8 + 4;
    while (at + 2 <= body.size()) {
        std::uint32_t const head = byte(at) | byte(at + 1) << 8;
        at += 2;
        int const code = static_cast<int>(head >> 6);
        std::size_t length = head & 0x3f;
        if (length == 0x3f) {
            if (at + 4 > body.size())
                return false;
            length = byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
            at += 4;
        }
        if (length > body.size() - at)
            return false;
        if (code == 0)
            return true;
        if (kDefiningTags.count(code) && length >= 2)
            ++counts[static_cast<int>(byte(at) | byte(at + 1) << 8)];
        at += length;
    }
    return at == body.size();
}

TEST(SampleMovies, EachMovieDefinesEachOfItsCharactersOnce)
{
    for (bool const flags : {false, true}) {
        int movies = 0;
        for (auto const& file : sample::MakeSampleData(sample::kRifleMagazine, flags).files) {
            std::string const& bytes = file.bytes;
            if (bytes.size() < 8 || (bytes.compare(0, 3, "FWS") != 0 && bytes.compare(0, 3, "CWS") != 0))
                continue;
            ++movies;
            std::map<int, int> counts;
            ASSERT_TRUE(CountDefinitions(bytes, counts)) << file.resource.shortName << " does not read to its end";
            for (auto const& [id, count] : counts)
                EXPECT_EQ(count, 1) << file.resource.shortName << " defines character " << id << " " << count << " times";
        }
        EXPECT_GE(movies, 4) << "the sample data's movies were not found";
    }
}

}  // namespace
