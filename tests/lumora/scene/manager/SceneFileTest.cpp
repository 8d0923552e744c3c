// Scene files: a saved scene loads into a fresh scene manager as the same tree; unknown node
// types and elements are logged and skipped with what they hold; debug objects are left out;
// the root's attributes apply to the scene; user data goes through a serializer; damaged files
// load what they can, log, and never crash.
#include "SceneManagerTestSupport.h"

#include "lumora/core/stringConversions.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/node/ISceneNodeFactory.h"
#include "lumora/scene/node/ISceneUserDataSerializer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace scenetest;

namespace {

// Builds small scenes, saves them to a data folder or feeds scene text from memory, and checks
// what a scene manager makes of them on loading. A test gets managers from makeManager, fills them
// through add or load, and compares trees as text through childrenOf. All managers of one test
// share the fixture's Driver and Fs, so a saved tree can be read back by a manager that has seen
// none of its nodes. Tests that put nodes in a manager call clear() on it before they end. The
// damaged-file table at the end reuses the same fixture and looks only at how many nodes land
// directly under the root.
class SceneFiles : public ::testing::Test {
protected:
    // Every call gives a separate manager with its own root node, so loading into a second one
    // cannot pick up nodes left from the first. The file system is passed in because the tests
    // load and save by path.
    boost::intrusive_ptr<CSceneManager> makeManager()
    {
        return boost::intrusive_ptr<CSceneManager>(
            new CSceneManager(Driver, Fs, new CSceneGraphCuller(), nullptr, nullptr, nullptr));
    }

    std::string path(const char* name) const { return Data.Path() + "/" + name; }

    // Wraps text as a readable file without touching the disk. The reader is handed a pointer to
    // the bytes and their length, so the text must stay in place for as long as the file may be
    // read; Kept sees to that.
    boost::intrusive_ptr<io::IReadFile> memoryFile(const std::string& text)
    {
        // Take the address only after the push: the pointer must lead into the stored copy, not
        // into the caller's string, which is often a temporary.
        Kept.push_back(text);
        std::string& bytes = Kept.back();
        return boost::intrusive_ptr<io::IReadFile>(
            new io::CMemoryReadFile(bytes.data(), static_cast<long>(bytes.size()), "scene.xml", false, false));
    }

    // Passes on what loadScene answers. That answer is true even for scenes with unknown nodes or
    // elements, so tests look at the tree and the log as well.
    bool load(CSceneManager& manager, const std::string& text, ISceneUserDataSerializer* serializer = nullptr)
    {
        return manager.loadScene(memoryFile(text), serializer);
    }

    // One line per node: depth, type code, name, id.
    static std::string describe(const ISceneNode* node, int depth = 0)
    {
        std::ostringstream out;
        const core::vector3df p = node->getPosition();
        // The hex setting sticks to the stream, so it is switched back before the id; otherwise an
        // id of 42 would print as 2a. Position and a "hidden" mark close the line, which makes a
        // lost transform or visibility flag show up in a comparison.
        out << depth << " " << std::hex << node->getType() << std::dec << " " << node->getName() << " "
            << node->getID() << " " << p.X << "," << p.Y << "," << p.Z << (node->isVisible() ? "" : " hidden")
            << "\n";
        // Children follow their parent's line in list order with the depth one higher, so a
        // changed parent or a changed sibling order changes the text.
        for (const ISceneNode& child : node->getChildren())
            out << describe(&child, depth + 1);
        return out.str();
    }

    // Leaves the root's own line out and starts its children at depth 1, so two trees can match
    // while their roots differ in name or id. Tests check root values separately.
    static std::string childrenOf(ISceneNode* root)
    {
        std::string out;
        for (const ISceneNode& child : root->getChildren())
            out += describe(&child, 1);
        return out;
    }

    // Makes a node by type name and sets the three values that describe prints. A null parent puts
    // the node under the root. The result may be dropped by the caller, since the parent keeps the
    // node alive.
    boost::intrusive_ptr<ISceneNode> add(CSceneManager& manager, const char* type, ISceneNode* parent, const char* name,
                                         int id, core::vector3df position)
    {
        boost::intrusive_ptr<ISceneNode> node = manager.addSceneNode(type, parent);
        // A fatal ASSERT needs a function returning void, so the failure is only recorded here and
        // the test below guards the null pointer.
        EXPECT_TRUE(node) << type;
        if (node) {
            node->setName(name);
            node->setID(id);
            node->setPosition(position);
        }
        return node;
    }

    // Must stay declared ahead of Fs: members are initialised in declaration order, and Fs is
    // built from Data.
    iotest::DataFolder Data;
    boost::intrusive_ptr<io::IFileSystem> Fs{new io::CVnfFileSystem(Data.Fs())};
    boost::intrusive_ptr<videotest::TestDriver> Driver{videotest::makeDriver()};
    // Texts behind the files from memoryFile. A list never moves its elements as it grows, so
    // pointers to earlier texts stay good; a vector could move short strings, whose characters lie
    // inside the string object.
    std::list<std::string> Kept;
};

TEST_F(SceneFiles, SavedSceneLoadsIntoAFreshManagerAsTheSameTree)
{
    boost::intrusive_ptr<CSceneManager> source = makeManager();
    ISceneNode* root = source->getRootSceneNode();
    // The tree has two levels, siblings at both, a negative coordinate and a hidden node, so
    // depth, order, position and visibility all have something to lose on the way through the
    // file.
    auto group = add(*source, "empty", root, "group", 5, {1, 2, 3});
    add(*source, "empty", group.get(), "first", 6, {0, 1, 0});
    auto second = add(*source, "empty", group.get(), "second", 7, {0, 0, -4});
    second->setVisible(false);
    add(*source, "empty", root, "beside", 8, {9, 0, 0});
    source->setAmbientLight(video::SColorf(0.25f, 0.5f, 0.75f, 1.0f));
    root->setName("Level One");
    ASSERT_TRUE(source->saveScene(path("level.scene").c_str()));

    boost::intrusive_ptr<CSceneManager> target = makeManager();
    // Collecting starts after the save, so only lines logged while loading can fail the check for
    // an empty log.
    videotest::LogLines log;
    ASSERT_TRUE(target->loadScene(path("level.scene").c_str()));
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    EXPECT_EQ(childrenOf(target->getRootSceneNode()), childrenOf(root));
    EXPECT_STREQ(target->getRootSceneNode()->getName(), "Level One");
    EXPECT_FLOAT_EQ(target->getAmbientLight().g, 0.5f);
    EXPECT_FLOAT_EQ(target->getAmbientLight().b, 0.75f);
    source->clear();
    target->clear();
}

TEST_F(SceneFiles, FileNamesEachNodeByItsFactoryTypeName)
{
    boost::intrusive_ptr<CSceneManager> manager = makeManager();
    add(*manager, "mesh", nullptr, "a", 1, {});
    add(*manager, "light", nullptr, "b", 2, {});
    // The cube brings a material from its shape while the bare mesh has none, which is why the
    // expected list holds a single "materials" element, after the last node.
    add(*manager, "cube", nullptr, "c", 3, {});
    ASSERT_TRUE(manager->saveScene(path("types.scene").c_str()));
    boost::intrusive_ptr<io::IXMLReader> reader = Fs->createXMLReader(path("types.scene").c_str());
    ASSERT_TRUE(reader);
    std::vector<std::string> elements;
    while (reader->read())
        if (reader->getNodeType() == io::EXNK_ELEMENT) {
            std::string name = lumora::core::stringw2stringc(reader->getNodeName());
            if (name == "node")
                name += "=" + lumora::core::stringw2stringc(reader->getAttributeValueSafe(L"type"));
            // Drops the attribute blocks and the entries in them, which carry a name of their own,
            // such as a string entry with name="Name". What remains is the structure: scene, nodes
            // and material blocks.
            if (name != "attributes" && reader->getAttributeValue(L"name") == nullptr)
                elements.push_back(name);
        }
    // One XML header, at the start: the attribute blocks bring none of their own.
    std::ifstream raw(path("types.scene"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // "<?xml" stored as four bytes per character, low byte first: 5 characters make 20 bytes. The
    // length is given because the text holds zero bytes, and a plain C string would end after the
    // "<".
    const std::string header("<\0\0\0?\0\0\0x\0\0\0m\0\0\0l\0\0\0", 20);
    EXPECT_EQ(bytes.find(header), 4u);
    // Searching from byte 5 steps past the header found at byte 4, so any hit would be a second
    // one.
    EXPECT_EQ(bytes.find(header, 5), std::string::npos);
    // A cube is a mesh node: it is saved, and loads, as a plain mesh.
    EXPECT_EQ(elements, (std::vector<std::string>{"lumora_scene", "node=mesh", "node=light", "node=mesh",
                                                  "materials"}));
    manager->clear();
}

TEST_F(SceneFiles, UnknownTypeIsLoggedAndItsSubtreeSkipped)
{
    boost::intrusive_ptr<CSceneManager> manager = makeManager();
    videotest::LogLines log;
    // Three ways to be skipped: a type no factory knows, an empty type, and an element the loader
    // does not know. The empty nodes inside the first two are valid by themselves but go with
    // their parent. The load still answers true.
    EXPECT_TRUE(load(*manager, R"(<?xml version="1.0"?>
<lumora_scene>
  <node type="teapot"><node type="empty"><attributes><string name="Name" value="lost"/></attributes></node></node>
  <node type=""><node type="empty"/></node>
  <node type="empty"><attributes><string name="Name" value="kept"/></attributes></node>
  <mystery/>
</lumora_scene>)"));
    EXPECT_TRUE(log.contains("Could not create scene node of unknown type: teapot", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("Could not create scene node of unknown type: ", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("Found unknown element in lumora scene file: mystery", ELL_INFORMATION));
    ISceneNode* root = manager->getRootSceneNode();
    // Fatal on purpose: front() below must not be called on an empty list.
    ASSERT_EQ(std::distance(root->getChildren().begin(), root->getChildren().end()), 1);
    EXPECT_STREQ(root->getChildren().front().getName(), "kept");
    manager->clear();
}

TEST_F(SceneFiles, NodeOutsideTheSceneElementMakesNothing)
{
    boost::intrusive_ptr<CSceneManager> manager = makeManager();
    EXPECT_TRUE(load(*manager, R"(<node type="empty"><node type="empty"/></node>)"));
    EXPECT_TRUE(manager->getRootSceneNode()->getChildren().empty());
    manager->clear();
}

TEST_F(SceneFiles, DebugObjectsAreLeftOutWithTheirSubtrees)
{
    boost::intrusive_ptr<CSceneManager> source = makeManager();
    auto debug = add(*source, "empty", nullptr, "debug", 1, {});
    add(*source, "empty", debug.get(), "under", 2, {});
    add(*source, "empty", nullptr, "plain", 3, {});
    // Only the parent is flagged. Its child "under" is a normal node and is left out because the
    // whole branch is skipped.
    debug->setIsDebugObject(true);
    ASSERT_TRUE(source->saveScene(path("debug.scene").c_str()));
    boost::intrusive_ptr<CSceneManager> target = makeManager();
    ASSERT_TRUE(target->loadScene(path("debug.scene").c_str()));
    // Reads as depth 1, the type code of an empty node in hex, the name, id 3, and the position.
    EXPECT_EQ(childrenOf(target->getRootSceneNode()), "1 79746d65 plain 3 0,0,0\n");
    source->clear();
    target->clear();
}

TEST_F(SceneFiles, LoadingAddsBesideExistingNodesAndResetsTheRootTransform)
{
    boost::intrusive_ptr<CSceneManager> manager = makeManager();
    add(*manager, "empty", nullptr, "existing", 1, {});
    ISceneNode* root = manager->getRootSceneNode();
    // Moved and scaled beforehand, and the file asks for position 7, 7, 7 as well. Neither
    // survives: the root ends at position 0 and scale 1, while its name, id and ambient light do
    // come from the file.
    root->setPosition(core::vector3df(5, 5, 5));
    root->setScale(core::vector3df(2, 2, 2));
    EXPECT_TRUE(load(*manager, R"(<lumora_scene><attributes>
<string name="Name" value="From File"/><int name="Id" value="42"/>
<colorf name="AmbientLight" value="0.1, 0.2, 0.3, 1.0"/>
<vector3d name="Position" value="7, 7, 7"/>
</attributes><node type="empty"><attributes><string name="Name" value="loaded"/></attributes></node>
</lumora_scene>)"));
    EXPECT_STREQ(root->getName(), "From File");
    EXPECT_EQ(root->getID(), 42);
    EXPECT_NEAR(manager->getAmbientLight().r, 0.1f, 1e-6);
    EXPECT_NEAR(manager->getAmbientLight().b, 0.3f, 1e-6);
    EXPECT_EQ(root->getPosition(), core::vector3df(0, 0, 0));
    EXPECT_EQ(root->getScale(), core::vector3df(1, 1, 1));
    std::vector<std::string> names;
    for (const ISceneNode& child : root->getChildren())
        names.emplace_back(child.getName());
    // Loaded nodes go behind those already there, and the existing ones are kept.
    EXPECT_EQ(names, (std::vector<std::string>{"existing", "loaded"}));
    manager->clear();
}

// Keeps one string per node and records what comes back.
class NoteSerializer : public ISceneUserDataSerializer {
public:
    explicit NoteSerializer(io::IFileSystem* fs) : Fs(fs) {}
    void onNodeLoaded(ISceneNode* node) override { Loaded.emplace_back(node->getName()); }
    void onReadUserData(ISceneNode* node, io::IAttributes* data) override
    {
        Read.push_back(std::string(node->getName()) + "=" + data->getString("note"));
    }
    // A null answer means the node has nothing to save. Only "noted" gets data, so after loading,
    // Read must hold exactly one entry.
    boost::intrusive_ptr<io::IAttributes> getUserDataToSave(ISceneNode* node) override
    {
        if (std::string(node->getName()) != "noted")
            return nullptr;
        boost::intrusive_ptr<io::IAttributes> a = Fs->createEmptyAttributes(nullptr);
        a->addString("note", "remember me");
        return a;
    }
    // Borrowed from the fixture, which outlives the serializers made inside a test.
    io::IFileSystem* Fs;
    std::vector<std::string> Loaded;
    std::vector<std::string> Read;
};

TEST_F(SceneFiles, UserDataTravelsOnlyThroughASerializer)
{
    boost::intrusive_ptr<CSceneManager> source = makeManager();
    add(*source, "empty", nullptr, "noted", 1, {});
    add(*source, "empty", nullptr, "quiet", 2, {});
    NoteSerializer writer(Fs.get());
    // The same scene is saved twice, with and without the writer, so the two files differ only in
    // the user data.
    ASSERT_TRUE(source->saveScene(path("notes.scene").c_str(), &writer));
    ASSERT_TRUE(source->saveScene(path("plain.scene").c_str()));

    NoteSerializer reader(Fs.get());
    boost::intrusive_ptr<CSceneManager> target = makeManager();
    ASSERT_TRUE(target->loadScene(path("notes.scene").c_str(), &reader));
    EXPECT_EQ(reader.Read, (std::vector<std::string>{"noted=remember me"}));
    // Each node once its element is read whole: the root last.
    EXPECT_EQ(reader.Loaded, (std::vector<std::string>{"noted", "quiet", "Scene Manager Root"}));

    // A serializer on the loading side cannot bring back what was never written: the file saved
    // without one gives no user data.
    NoteSerializer plainReader(Fs.get());
    boost::intrusive_ptr<CSceneManager> other = makeManager();
    ASSERT_TRUE(other->loadScene(path("plain.scene").c_str(), &plainReader));
    EXPECT_TRUE(plainReader.Read.empty());
    // Without a serializer the user data is read past.
    boost::intrusive_ptr<CSceneManager> third = makeManager();
    ASSERT_TRUE(third->loadScene(path("notes.scene").c_str()));
    EXPECT_EQ(childrenOf(third->getRootSceneNode()), childrenOf(source->getRootSceneNode()));
    for (auto* m : {source.get(), target.get(), other.get(), third.get()})
        m->clear();
}

TEST_F(SceneFiles, MissingFilesAreLoggedAndRefused)
{
    boost::intrusive_ptr<CSceneManager> manager = makeManager();
    videotest::LogLines log;
    EXPECT_FALSE(manager->loadScene(path("absent.scene").c_str()));
    EXPECT_TRUE(log.contains("Unable to open scene file: " + path("absent.scene"), ELL_ERROR));
    // A null file is refused just like a missing path, and saving to a null file or into a folder
    // that does not exist answers false.
    EXPECT_FALSE(manager->loadScene(boost::intrusive_ptr<io::IReadFile>()));
    EXPECT_TRUE(log.contains("Unable to open scene file", ELL_ERROR));
    EXPECT_FALSE(manager->saveScene(boost::intrusive_ptr<io::IWriteFile>()));
    EXPECT_FALSE(manager->saveScene((Data.Path() + "/no/such/folder/x.scene").c_str()));
}

struct DamagedCase {
    const char* name;
    // A std::string, so that a text may contain zero bytes.
    std::string text;
    int children; // nodes under the root afterwards
};

class DamagedSceneFiles : public SceneFiles, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedSceneFiles, LoadWhatTheyCanWithoutHarm)
{
    const DamagedCase& c = GetParam();
    boost::intrusive_ptr<CSceneManager> manager = makeManager();
    videotest::LogLines log;
    // The answer of the load is not checked: for damaged text only the number of surviving nodes
    // counts, together with reaching the end of the test.
    load(*manager, c.text);
    ISceneNode* root = manager->getRootSceneNode();
    EXPECT_EQ(std::distance(root->getChildren().begin(), root->getChildren().end()), c.children);
    manager->clear();
}

// Opens depth nodes inside each other and closes none, so the text is both very deep and cut
// short.
std::string nested(int depth)
{
    std::string s = "<lumora_scene>";
    for (int i = 0; i < depth; ++i)
        s += "<node type=\"empty\">";
    return s;
}

// A node counts as soon as its start tag is read, so text cut inside its attributes still leaves
// 1. Only direct children of the root are counted, which is why 5000 nested nodes also give 1. In
// the last case the node sits inside userData within materials, where no nodes are made, hence 0.
// The binary text states its length of 6 because it starts with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedSceneFiles,
    ::testing::Values(DamagedCase{"Empty", "", 0}, DamagedCase{"Binary", std::string("\x00\xff\x10<<\x01", 6), 0},
                      DamagedCase{"TruncatedInsideANode", "<lumora_scene><node type=\"empty\"><attri", 1},
                      DamagedCase{"TruncatedAttributes",
                                  "<lumora_scene><node type=\"empty\"><attributes><string name=\"Name\" value=", 1},
                      DamagedCase{"EmptyAttributesElement",
                                  "<lumora_scene><node type=\"empty\"><attributes/></node><node type=\"empty\"/></lumora_scene>",
                                  2},
                      DamagedCase{"EmptyMaterialsAndUserData",
                                  "<lumora_scene><node type=\"empty\"><materials/><userData/></node><node type=\"empty\"/>"
                                  "</lumora_scene>",
                                  2},
                      DamagedCase{"StrayEndTags", "</node></lumora_scene><lumora_scene><node type=\"empty\"/></lumora_scene>", 1},
                      DamagedCase{"DeepNestingIsCut", nested(5000), 1},
                      DamagedCase{"UnclosedElementsEverywhere", "<lumora_scene><materials><userData><node type=\"empty\">", 0}),
    ByName());

} // namespace
