// vnwebseeds <directory>: writes seeds for the store catalogue, codec, tracking queue, news
// feed and service reply fuzz targets, one sub-directory per target.
#include <cstdio>
#include <filesystem>
#include <string>

#include "vnf/base/ByteWriter.h"
#include "vnwebtools/Codec.h"

namespace {

// Creates the target directory itself, so the functions below need no setup. The length comes from
// the string, so embedded zero bytes are written as well.
bool Save(std::filesystem::path const& dir, char const* name, std::string const& bytes)
{
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closes the file whatever fwrite returned, and reports a failed close as a failed save.
    return std::fclose(out) == 0 && ok;
}

bool Catalogues(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "empty.json", "[]");
    // The second offer names the first as obsolete and has the same output id. It also lacks most
    // fields and gives "name" as a boolean, while the first gives "isPromo" as a string.
    ok &= Save(dir, "offers.json", R"([
 {"id":"o1","name":"Rifle","description":"d","quantity":5,"isPromo":"true",
  "start":"2011-07-01T00:00:00Z","end":"2031-07-01T00:00:00Z",
  "input":{"items":[{"id":"credits","amount":100}]},
  "output":{"id":"com.game.1.1","name":"Rifle","items":[{"id":"rifle"}]}},
 {"id":"o2","obsoleteid":"o1","input":{"items":[{"id":"credits","amount":50}]},
  "output":{"id":"com.game.1.1","name":true}}
])");
    // The two entries name each other, so following obsoleteid from a leads to b and back to a
    // without end unless the reader stops it.
    ok &= Save(dir, "cycle.json", R"([{"id":"a","obsoleteid":"b"},{"id":"b","obsoleteid":"a"}])");
    // A valid entry follows the mistyped one, so a reader that skips bad entries still has
    // something to load.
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
    // The length is passed explicitly, so the input is taken as five raw bytes, not as text.
    vnwt::Codec::EncodeBlob("\x01\x02\x03\x04\xFF", 5, blob);
    ok &= Save(dir, "blob.txt", blob);
    // Two valid escapes, then "%4" with one digit, "%zz" with no hex digits, a plus sign and a
    // final bare "%".
    ok &= Save(dir, "url.txt", "a%20b%7e%4%zz+%");
    // Complete padded groups for "a" and "ab" joined together, then four more padding signs, so
    // "=" occurs in the middle as well as in excess.
    ok &= Save(dir, "padding.txt", "YQ==YWI=====");
    return ok;
}

// Writes the same kind of queue in two layouts. The counts and sizes are typed by hand, so they
// must be updated whenever a record changes.
bool TrackingQueues(std::filesystem::path const& dir)
{
    std::string current;
    vnf::ByteWriter w(current);
    // The 5 is the number of records that follow, one per line.
    w.u32(256).u32(5);
    w.i32(8557).u32(1300000000);
    w.i32(21273).u32(1300000001).u8(1).i32(10195);
    w.i32(8583).u32(1300000002).i32(10195).i32(500).u8(1);
    // The 4 before the text is the length of "pack".
    w.i32(8587).u32(1300000003).i32(40).u8(0).i32(4).bytes("pack");
    w.i32(8567).u32(1300000004).u8(1);
    std::string earlier;
    vnf::ByteWriter e(earlier);
    e.u32(1).u32(2);
    // Records in this layout start with their size, which leaves out the size field itself: 4 + 4
    // + 4 + 4 + 1 + 7 = 24.
    e.u32(24).i32(8583).u32(1200000000).i32(10195).i32(250).u8(1).zeros(7);
    // The same 24 bytes plus the 4 of "pack" give 28. No separate text length is written here,
    // unlike in the layout above.
    e.u32(28).i32(8587).u32(1200000001).i32(0).i32(40).u8(0).zeros(7).bytes("pack");
    return Save(dir, "current.dat", current) && Save(dir, "earlier.dat", earlier);
}

bool NewsFeeds(std::filesystem::path const& dir)
{
    bool ok = true;
    // The description holds escaped markup: one decoding turns it into a b element and leaves
    // "&amp;" behind, which needs a second. The items range from fully filled to a self-closing
    // one with nothing but attributes.
    ok &= Save(dir, "two_channels.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
<!-- promotions -->
<channel><title>Promotions</title><link>http://127.0.0.1/</link><description>Weekly</description>
<item><id>1</id><title>Double XP</title><description>Earn &lt;b&gt;twice&lt;/b&gt; the XP &amp;amp; more</description>
<attachment_id>7</attachment_id><fileType>png</fileType><fileSize>1024</fileSize><width>64</width><height>32</height>
<times>3</times><button_left>OK</button_left><button_right>Later</button_right></item>
<item><id>2</id><title>Map</title></item>
<item id="3" kind="x"/>
</channel>
<channel><title>Adverts</title><item><description>x&lt;br&gt;y</description></item></channel>
</rss>)");
    ok &= Save(dir, "unclosed.xml", "<rss><channel><item><title>News</title></item>");
    ok &= Save(dir, "comment_only.xml", "<!-- a comment --><? pi ?><!DOCTYPE rss><rss/>");
    ok &= Save(dir, "utf8.xml", "<rss><channel><title>caf\xC3\xA9 \xE2\x82\xAC</title></channel></rss>");
    return ok;
}

bool ServiceReplies(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "login.txt", "f|15|0|1234567|nick|");
    // Has empty fields between adjacent separators and one value of 300 characters.
    ok &= Save(dir, "fields.txt", "g|81|0||a||b|" + std::string(300, 'x') + "|");
    ok &= Save(dir, "blob.txt", "AbCdEf-_0123456789");
    // Announces 12 bytes of content, but the text ends at the blank line after the headers.
    ok &= Save(dir, "http_header.txt", "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=1\r\nContent-Length: 12\r\n\r\n");
    // Chunk sizes are hexadecimal: 1a is 26, the length of the alphabet. The text after it tests
    // that the size ends at the space, and the zero chunk ends the body.
    ok &= Save(dir, "chunked.txt", "5\r\nhello\r\n1a ext\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n");
    return ok;
}

// Payloads for the login, account, message and profile storage readers; the first byte picks the
// function each component reads it as.
bool ComponentReplies(std::filesystem::path const& dir)
{
    bool ok = true;
    // The selector is built as a one-character string because a literal starting with "\0" would
    // convert to an empty std::string.
    ok &= Save(dir, "login.txt", std::string(1, '\0') + "u|abc|t|5|tke|3|sid|0123|");
    // Keeping the selector apart also matters here: in a single literal "\4" and the following "1"
    // would merge into the octal escape "\41".
    ok &= Save(dir, "products.txt", std::string(1, '\4') + "1^2^A|3^4^B|");
    ok &= Save(dir, "user_info.txt", std::string(1, '\0') + "n|bob|u|9|n|" + std::string(60, 'B') + "|e|b@x|ef|1|c|DE|");
    ok &= Save(dir, "headers.txt", std::string(1, '\1') + "x|1000000|y|9^2^Hi^amy^5^t0^1|");
    // The two comma lists have equal length, two ids for two names.
    ok &= Save(dir, "sent_headers.txt", std::string(1, '\2') + "x|1|y|3^Title^5,6^ann,bob^t1|");
    // The escape is octal, so the selector is 13.
    ok &= Save(dir, "feed.txt", std::string(1, '\15') + "<rss><channel><item><title>A</title></item></channel></rss>");
    ok &= Save(dir, "part.txt", std::string(1, '\3') + "u|7|k|pfil|v|AbCdEf|");
    // 0x83 is the selector 3 of part.txt with the top bit set, and a number precedes the same u
    // and k fields.
    ok &= Save(dir, "part_error.txt", std::string(1, '\x83') + "914|u|7|k|pfil|");
    return ok;
}

// Request texts as the player service receives them, for its own request reader.
bool ServiceRequests(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "login.txt", "f|15|i|42|u|fz|p|pw|o|1|un|1|n|1|l|EN|vnlive|1|");
    ok &= Save(dir, "message.txt", "f|77|i|42|u|1|t|2|l|Hi|o|Body|n|fz|");
    ok &= Save(dir, "headers.txt", "f|75|i|42|u|1|r|0|a|0|c|10|");
    // The quote, bracket and semicolons contain no "|", so the whole text up to the next separator
    // is the one value of d.
    ok &= Save(dir, "store.txt", "f|66|i|42|u|1|k|armory|d|1,2'); DROP TABLE users;--|");
    ok &= Save(dir, "part.txt", "g|114|i|42|u|1|k|pfil|v|AbCdEf");
    ok &= Save(dir, "part_get.txt", "g|115|i|42|u|1|id|1|k|pfil");
    ok &= Save(dir, "friend_add.txt", "f|59|i|42|u|1|n|fz|m|hi|");
    ok &= Save(dir, "friend_confirm.txt", "f|62|i|42|u|1|un|1|c|1|");
    ok &= Save(dir, "friends.txt", "f|61|i|42|u|1|a|0|c|0|");
    ok &= Save(dir, "score.txt", "g|101|i|42|u|1|l|0|sl|0|mp|3|kill|9|death|2|hs|1|point|400|vr|0|exp|200");
    ok &= Save(dir, "top.txt", "g|112|i|42|u|1|p|10|c|1|l|0|sl|0|");
    ok &= Save(dir, "around.txt", "g|113|i|42|u|1|p|5|c|1|l|0|sl|0|");
    ok &= Save(dir, "trophies.txt", "f|85|i|42|u|1|t|1,2,3|");
    // The u pair comes last here instead of right after i, and nid is negative, so neither a fixed
    // order nor unsigned numbers can be assumed.
    ok &= Save(dir, "feed.txt", "f|204|i|42|y|2|nid|-1|l|en|u|1|");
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
    // The && chain stops at the first group that fails, while most groups use &= and still try
    // their remaining files.
    bool ok = Catalogues(root / "store_catalogue") && CodecTexts(root / "web_codec")
        && TrackingQueues(root / "tracking_log") && NewsFeeds(root / "news_feed")
        && ServiceReplies(root / "service_reply") && ComponentReplies(root / "service_components")
        && ServiceRequests(root / "player_service");
    if (!ok) {
        std::fprintf(stderr, "vnwebseeds: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
