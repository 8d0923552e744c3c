/*
 * Checks that the archive reader finds members by number, survives damaged tables and hands out
 * file handles correctly, with and without a pool. Most tests turn a member list into archive
 * bytes with Archive, wrap them in a memory file through Reader, and then open and read members.
 * Damage cases lay out records first, alter them, and assemble the archive afterwards. The handle
 * tests compare raw pointers from Underlying with the archive's own file to see which handle a
 * member reads through. Two tests run threads, and these collect mistakes in counters that are
 * checked after joining.
 */
#include "lumora/io/CZipReader.h"
#include "lumora/io/CVnfReadFile.h"

#include "ArchiveFixtures.h"
#include "DataFolder.h"
#include "LogCapture.h"
#include "vntools/ZetArchive.h"

#include "support/CaseName.h"
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using lumora::io::CLimitReadFile;
using lumora::io::CZipReader;
using lumora::io::IReadFile;
using vntools::ArchiveMember;
using vntools::ZetRecord;

namespace {

// With pooled at 0, members share the archive's handle; the pool tests pass 1.
boost::intrusive_ptr<CZipReader> Reader(std::string const& bytes, unsigned pooled = 0)
{
    return boost::intrusive_ptr<CZipReader>(
        new CZipReader(iotest::MemoryFile(bytes), true, true, pooled, false));
}

std::string Archive(std::vector<ArchiveMember> const& members)
{
    std::string out;
    // EXPECT is used because a fatal ASSERT returns without a value and so does not compile in a
    // function that returns a string.
    EXPECT_TRUE(vntools::WriteZetArchive(members, out));
    return out;
}

IReadFile* Underlying(boost::intrusive_ptr<IReadFile> const& f)
{
    // The cast is unchecked, so pass only members opened by the reader. The result is a bare
    // pointer for comparing identities and owns nothing.
    return static_cast<CLimitReadFile*>(f.get())->getUnderlyingFile().get();
}

} // namespace

TEST(ZipReader, NameStandsForTheNumberBeginningItsBaseName)
{
    // Digits count only directly after the last forward slash. In "a\\5.x" the backslash does not
    // separate, so the base name starts with a letter and gives 0. A sign or space also gives 0,
    // where strtoul would skip it. Numbers too large for 32 bits stop at 0xFFFFFFFF, the same
    // result as 4294967295.
    struct Case {
        char const* name;
        unsigned id;
    } cases[] = {
        {"textures/00123.tex", 123}, {"12/34.dat", 34},      {"abc.lsdb", 0},
        {"data/7.bin", 7},           {"a\\5.x", 0},          {"", 0},
        {"dir/", 0},                 {"99999999999.x", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu},
        {"-3.bin", 0},               {" 4.bin", 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(CZipReader::getFileIndexWithFilename(c.name), c.id) << c.name;
}

TEST(ZipReader, MembersOpenByNumberWithTheirBytes)
{
    // The name x7 begins with no digit and therefore has number 0, which is why the request
    // abc.lsdb finds it below.
    auto reader = Reader(Archive({{"7", "seven"}, {"00123.tex", "texture"}, {"x7", "zero"},
                                  {"42.png", std::string(1000, 'q')}}));
    ASSERT_EQ(reader->getFileCount(), 4);
    struct Case {
        char const* request;
        char const* bytes;
    } cases[] = {{"data/7.bin", "seven"}, {"007", "seven"}, {"7.png", "seven"},
                 {"textures/123.obfs", "texture"}, {"abc.lsdb", "zero"}};
    for (Case const& c : cases) {
        auto member = reader->openFile(c.request);
        ASSERT_TRUE(member) << c.request;
        EXPECT_EQ(iotest::ReadAll(*member), c.bytes) << c.request;
        // The member carries the name it was asked for, not the one stored in the archive.
        EXPECT_STREQ(member->getFileName(), c.request);
    }
    auto big = reader->openFile("42");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->getSize(), 1000);
    EXPECT_EQ(iotest::ReadAll(*big), std::string(1000, 'q'));
    EXPECT_FALSE(reader->openFile("8.bin"));
}

TEST(ZipReader, TableIsSortedByNumber)
{
    // The last number is above the signed 32-bit maximum, so a signed comparison would sort it to
    // the front.
    auto reader = Reader(Archive({{"30", "c"}, {"10", "a"}, {"20", "b"}, {"4000000000", "d"}}));
    ASSERT_EQ(reader->getFileCount(), 4);
    EXPECT_EQ(reader->getFileInfo(0)->id, 10u);
    EXPECT_EQ(reader->getFileInfo(1)->id, 20u);
    EXPECT_EQ(reader->getFileInfo(2)->id, 30u);
    EXPECT_EQ(reader->getFileInfo(3)->id, 4000000000u);
    // findFile turns a number into a table index, and the -1 it gives for a missing number is
    // refused by openFile, as tested below.
    EXPECT_EQ(reader->findFile(20), 1);
    EXPECT_EQ(reader->findFile(25), -1);
    EXPECT_EQ(reader->getFileInfo(4), nullptr);
    EXPECT_FALSE(reader->openFile(4, "x"));
    EXPECT_FALSE(reader->openFile(-1, "x"));
}

TEST(ZipReader, EmptyArchiveOpensNothingAndLogsNothing)
{
    // The capture has to exist before the reader, whose construction is where table errors would
    // be logged.
    iotest::LogCapture log;
    auto reader = Reader(Archive({}));
    EXPECT_EQ(reader->getFileCount(), 0);
    EXPECT_FALSE(reader->openFile("0"));
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(reader->findFile(0), -1);
}

TEST(ZipReader, NameLengthAtTheLimitIsAccepted)
{
    std::string data;
    auto records = vntools::LayOutZetMembers({{"5", "five"}, {"6", "six"}}, data);
    // One digit and 1022 letters make 1023 characters, one below the length that the damage cases
    // expect to be refused. The length is a separate field and must be set along with the name.
    records[0].name = "5" + std::string(1022, 'x');
    records[0].nameLength = 1023;
    auto reader = Reader(vntools::AssembleZetArchive(data, records));
    EXPECT_EQ(reader->getFileCount(), 2);
    auto five = reader->openFile("5");
    ASSERT_TRUE(five);
    EXPECT_EQ(iotest::ReadAll(*five), "five");
}

// Each case damages a two-member archive (members 5 and 6); `kept` lists the members that
// must still open.
struct Damage {
    char const* what;
    // The records come by value, so a case can edit its own copy. The offsets and sizes in them
    // refer to data.
    std::function<std::string(std::string const& data, std::vector<ZetRecord> records)> build;
    std::vector<char const*> kept;
};

class ZipReaderDamage : public ::testing::TestWithParam<int> {};

std::vector<Damage> const& Damages()
{
    using vntools::AssembleZetArchive;
    // The list is built on the first call and kept, so the instantiation, the case names and the
    // tests all use the same indexes.
    static std::vector<Damage> const damages = {
        {"bad trailer tag",
         [](std::string const& d, std::vector<ZetRecord> r) {
             std::string a = AssembleZetArchive(d, r);
             // This changes the first of the last eight bytes, where the trailer tag lies.
             a[a.size() - 8] = 'X';
             return a;
         },
         {}},
        {"file shorter than the trailer", [](std::string const&, std::vector<ZetRecord>) {
             return std::string("ZET_");
         }, {}},
        {"trailer length of 8", [](std::string const& d, std::vector<ZetRecord> r) {
             // The third argument replaces the entry count and the fourth the trailer length;
             // empty braces leave the count as it is.
             return AssembleZetArchive(d, r, {}, 8);
         }, {}},
        {"negative trailer length", [](std::string const& d, std::vector<ZetRecord> r) {
             return AssembleZetArchive(d, r, {}, -100);
         }, {}},
        {"trailer length past the file start", [](std::string const& d, std::vector<ZetRecord> r) {
             return AssembleZetArchive(d, r, {}, 0x7FFFFFFF);
         }, {}},
        {"truncated table", [](std::string const& d, std::vector<ZetRecord> r) {
             // The table claims three entries but holds two. Both are read before it runs out, so
             // both stay usable and the error is still logged.
             return AssembleZetArchive(d, r, 3);
         }, {"5", "6"}},
        {"huge entry count", [](std::string const& d, std::vector<ZetRecord> r) {
             return AssembleZetArchive(d, r, 0x7FFFFFFF);
         }, {"5", "6"}},
        {"name length 1024", [](std::string const& d, std::vector<ZetRecord> r) {
             r[1].name = std::string(1024, '6');
             r[1].nameLength = 1024;
             return AssembleZetArchive(d, r);
         }, {"5"}},
        {"negative name length", [](std::string const& d, std::vector<ZetRecord> r) {
             // The length of a name decides where the next record starts, so a bad length in the
             // first record loses the second one too.
             r[0].nameLength = -1;
             return AssembleZetArchive(d, r);
         }, {}},
        {"name length past the table", [](std::string const& d, std::vector<ZetRecord> r) {
             r[1].nameLength = 1000;
             return AssembleZetArchive(d, r);
         }, {"5"}},
        {"negative offset", [](std::string const& d, std::vector<ZetRecord> r) {
             // A wrong offset or size leaves the record's own length in the table intact, so only
             // this member is dropped and 6 is still found.
             r[0].offset = -4;
             return AssembleZetArchive(d, r);
         }, {"6"}},
        {"negative size", [](std::string const& d, std::vector<ZetRecord> r) {
             r[1].size = -1;
             return AssembleZetArchive(d, r);
         }, {"5"}},
        {"offset past the file", [](std::string const& d, std::vector<ZetRecord> r) {
             // Adding the 4 bytes of "five" gives 0x7FFFFF04, which still fits in 32 signed bits,
             // so this case tests the file's end and not overflow.
             r[0].offset = 0x7FFFFF00;
             return AssembleZetArchive(d, r);
         }, {"6"}},
        {"size into the table", [](std::string const& d, std::vector<ZetRecord> r) {
             // Member 6 is the last one in the data, so a single extra byte already reaches into
             // the table.
             r[1].size += 1;
             return AssembleZetArchive(d, r);
         }, {"5"}},
        {"offset plus size overflows", [](std::string const& d, std::vector<ZetRecord> r) {
             // With an offset above 0 the sum passes the signed 32-bit maximum, and a wrapped
             // negative sum would slip under a plain end-of-file check.
             r[0].size = 0x7FFFFFFF;
             return AssembleZetArchive(d, r);
         }, {"6"}},
    };
    return damages;
}

TEST_P(ZipReaderDamage, GivesALoggedErrorAndNoMember)
{
    Damage const& damage = Damages()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(damage.what);
    std::string data;
    auto records = vntools::LayOutZetMembers({{"5", "five"}, {"6", "six"}}, data);
    iotest::LogCapture log;
    auto reader = Reader(damage.build(data, records));
    // An error is expected in every case, including those where both members survive.
    EXPECT_FALSE(log.errors().empty());
    EXPECT_EQ(reader->getFileCount(), static_cast<int>(damage.kept.size()));
    for (char const* id : {"5", "6"}) {
        bool kept = false;
        for (char const* k : damage.kept)
            kept = kept || std::strcmp(k, id) == 0;
        auto member = reader->openFile(id);
        EXPECT_EQ(static_cast<bool>(member), kept) << id;
        if (member) {
            EXPECT_EQ(iotest::ReadAll(*member), std::strcmp(id, "5") == 0 ? "five" : "six");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, ZipReaderDamage,
                         ::testing::Range(0, static_cast<int>(Damages().size())),
                         [](auto const& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so each case needs a description of
                             // its own.
                             return vntest::CaseName(Damages()[static_cast<std::size_t>(info.param)].what);
                         });

// Without pooled handles every member is a window over the archive's own handle: opening one
// opens no file (no descriptor is added), and members read at once on several threads each get
// their own bytes.
TEST(ZipReader, PlainMembersShareTheArchiveHandleAcrossThreads)
{
    iotest::DataFolder data;
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 24; ++i)
        members.push_back({std::to_string(i + 1), std::string(1000 + 37 * i, static_cast<char>('a' + i))});
    // A file on disk is needed here because a memory file would use no descriptor to count.
    data.Write("plain.zet", Archive(members));
    boost::intrusive_ptr<CZipReader> reader(
        new CZipReader(lumora::io::createReadFile("plain.zet"), true, true, 0, false));
    ASSERT_EQ(reader->getFileCount(), 24);
    IReadFile* archive = reader->getArchiveFile().get();

    auto openDescriptors = [] {
        // Listing the folder opens a descriptor of its own, which is included in both counts and
        // cancels out.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    std::vector<boost::intrusive_ptr<IReadFile>> open;
    for (ArchiveMember const& m : members) {
        open.push_back(reader->openFile(m.name.c_str()));
        ASSERT_TRUE(open.back());
        EXPECT_EQ(Underlying(open.back()), archive);
    }
    // The count is taken while all 24 members are still held, so a descriptor opened for one of
    // them would show.
    EXPECT_EQ(openDescriptors(), before);
    open.clear();

    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed before the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Threads 0 and 2 take the even indexes and threads 1 and 3 the odd ones. From
                // index 2 on, each member is therefore opened by two threads.
                for (std::size_t i = static_cast<std::size_t>(t); i < members.size(); i += 2) {
                    auto member = reader->openFile(members[i].name.c_str());
                    if (!member || iotest::ReadAll(*member) != members[i].data)
                        ++wrong[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ZipReader, PooledMembersUseMainHandleThenClonesAndReuseThem)
{
    auto reader = Reader(Archive({{"1", "one"}, {"2", "two"}, {"3", "three"}}), 1);
    IReadFile* main = reader->getArchiveFile().get();
    auto a = reader->openFile("1");
    auto b = reader->openFile("2");
    auto c = reader->openFile("3");
    ASSERT_TRUE(a && b && c);
    // The first member takes the archive's own handle; while it is busy, each further member gets
    // a separate clone.
    EXPECT_EQ(Underlying(a), main);
    EXPECT_NE(Underlying(b), main);
    EXPECT_NE(Underlying(c), main);
    EXPECT_NE(Underlying(b), Underlying(c));
    // Interleaved reads through separate handles.
    char x[2] = {};
    ASSERT_EQ(a->read(x, 2), 2);
    ASSERT_EQ(c->read(x, 2), 2);
    EXPECT_EQ(std::string(x, 2), "th");
    // Member a has read "on" and must continue with "e", although c has read from its own handle
    // in between.
    ASSERT_EQ(a->read(x, 1), 1);
    EXPECT_EQ(x[0], 'e');

    std::set<IReadFile*> handles = {Underlying(a), Underlying(b), Underlying(c)};
    c.reset();
    b.reset();
    a.reset();
    auto d = reader->openFile("3");
    auto e = reader->openFile("2");
    auto f = reader->openFile("1");
    ASSERT_TRUE(d && e && f);
    // Comparing sets leaves open which member gets which handle, as long as the same three are
    // used again.
    EXPECT_EQ(handles, (std::set<IReadFile*>{Underlying(d), Underlying(e), Underlying(f)}));
    EXPECT_EQ(iotest::ReadAll(*d), "three");
    EXPECT_EQ(iotest::ReadAll(*e), "two");
    EXPECT_EQ(iotest::ReadAll(*f), "one");
}

TEST(ZipReader, ReleasingPoolHandlesKeepsThoseInUse)
{
    auto reader = Reader(Archive({{"1", "one"}, {"2", "two"}, {"3", "three"}}), 1);
    {
        // Opening three members at once makes the pool grow past the main handle, and the end of
        // the block gives every handle back.
        auto a = reader->openFile("1");
        auto b = reader->openFile("2");
        auto c = reader->openFile("3");
    }
    EXPECT_EQ(reader->releaseUnusedPoolHandles(), 0); // no member open
    auto a = reader->openFile("1");
    auto b = reader->openFile("2");
    EXPECT_EQ(reader->releaseUnusedPoolHandles(), 1);
    // Both members were open during the release, so reading them in full shows that their handles
    // were left alone.
    EXPECT_EQ(iotest::ReadAll(*a), "one");
    EXPECT_EQ(iotest::ReadAll(*b), "two");
    // A third member must still open after the release, whatever handles the pool has kept.
    auto c = reader->openFile("3");
    ASSERT_TRUE(c);
    EXPECT_EQ(iotest::ReadAll(*c), "three");
    b.reset();
    a.reset();
    c.reset();
    EXPECT_EQ(reader->releaseUnusedPoolHandles(), 0);
}

TEST(ZipReader, PooledMemberKeepsItsReaderAlive)
{
    boost::intrusive_ptr<IReadFile> member;
    {
        // The only named reference to the reader ends with this block, so the member itself has to
        // keep the reader and its archive file alive for the read below.
        auto reader = Reader(Archive({{"1", "one"}}), 1);
        member = reader->openFile("1");
    }
    ASSERT_TRUE(member);
    EXPECT_EQ(iotest::ReadAll(*member), "one");
}

TEST(ZipReader, ValidityTestKeepsTheFilePosition)
{
    auto file = iotest::MemoryFile(Archive({{"1", "one"}}));
    // Starting away from 0 makes a forgotten restore visible, since the check has to move to the
    // trailer.
    file->seek(5, false);
    EXPECT_TRUE(CZipReader::isValid(file.get()));
    EXPECT_EQ(file->getPos(), 5);
    auto other = iotest::MemoryFile("PK\3");
    EXPECT_FALSE(CZipReader::isValid(other.get()));
    // Eight bytes are enough to hold a tag, so this one is refused for its content, and a null
    // file simply counts as not valid.
    auto pak = iotest::MemoryFile("PACK....");
    EXPECT_FALSE(CZipReader::isValid(pak.get()));
    EXPECT_FALSE(CZipReader::isValid(static_cast<IReadFile*>(nullptr)));
}

TEST(ZipReader, StoredNamesWithLeadingZerosOrExtensionsAreFoundByNumber)
{
    for (char const* stored : {"7", "007", "7.png"}) {
        // The neighbour 70 begins with the same digit, so a lookup that compared only the start of
        // the name could return the wrong member.
        auto reader = Reader(Archive({{stored, "seven"}, {"70", "seventy"}}));
        auto member = reader->openFile("data/7.bin");
        ASSERT_TRUE(member) << stored;
        EXPECT_EQ(iotest::ReadAll(*member), "seven") << stored;
    }
}

// Members are file objects of their own: one thread may open them while another reads and
// drops them, and the reader's handle pool must stay whole.
TEST(ZipReader, PooledMembersOpenedOnOneThreadAndDroppedOnAnother)
{
    std::vector<ArchiveMember> members;
    for (int i = 1; i <= 8; ++i)
        members.push_back({std::to_string(i), "member " + std::to_string(i)});
    auto reader = Reader(Archive(members), 1);

    // The mutex guards handedOver and finished. The counter wrong belongs to the dropper thread
    // and is read only after the join. All of these are declared before the thread, which captures
    // them by reference.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<int, boost::intrusive_ptr<IReadFile>>> handedOver;
    bool finished = false;
    int wrong = 0;
    std::thread dropper([&] {
        for (;;) {
            std::unique_lock<std::mutex> guard(lock);
            // The wait also ends on finished, but the thread returns only once the queue is empty,
            // so members handed over last are still read.
            changed.wait(guard, [&] { return finished || !handedOver.empty(); });
            if (handedOver.empty())
                return;
            auto [id, member] = std::move(handedOver.front());
            handedOver.pop_front();
            // Unlocking first lets the main thread open members while this one reads. The member
            // is then destroyed at the end of the pass, outside the lock, so its handle goes back
            // to the pool at the same time as others are taken.
            guard.unlock();
            if (iotest::ReadAll(*member) != "member " + std::to_string(id))
                ++wrong;
        }
    });
    for (int round = 0; round < 3000; ++round) {
        int const id = round % 8 + 1;
        auto member = reader->openFile(std::to_string(id).c_str());
        ASSERT_TRUE(member);
        std::lock_guard<std::mutex> guard(lock);
        // Moving leaves the main thread without a reference, so the last release happens on the
        // dropper thread.
        handedOver.emplace_back(id, std::move(member));
        changed.notify_one();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        changed.notify_one();
    }
    dropper.join();
    EXPECT_EQ(wrong, 0);
    // Every member is gone, so no pool handle is in use.
    auto first = reader->openFile("1");
    ASSERT_TRUE(first);
    // A free pool gives out the archive's own handle first; one still marked as in use would make
    // this member read through a clone.
    EXPECT_EQ(Underlying(first), reader->getArchiveFile().get());
}
