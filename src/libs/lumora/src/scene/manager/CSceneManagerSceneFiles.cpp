// Scene creation by type name and the scene files of the scene manager: XML with the root
// element "lumora_scene" for the root node and one "node" element per node, nested like the
// tree. A scene file is outside input: whatever it holds, loading logs and goes on or stops,
// and never reads past what the reader delivers.
#include "lumora/scene/manager/CSceneManager.h"

#include "lumora/core/stringConversions.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/IReadFile.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/io/IXMLWriter.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/manager/CSceneManagerRootNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/node/ISceneNodeFactory.h"
#include "lumora/scene/node/ISceneUserDataSerializer.h"

#include <cwchar>
#include <string>

namespace lumora::scene {

namespace {

// writeSceneNode() writes these names and the reading methods match them, so changing one makes
// existing scene files unreadable in that part.
const wchar_t* const kSceneTag = L"lumora_scene";
const wchar_t* const kNodeTag = L"node";
const wchar_t* const kTypeTag = L"type";
const wchar_t* const kAttributesTag = L"attributes";
const wchar_t* const kMaterialsTag = L"materials";
const wchar_t* const kUserDataTag = L"userData";

// Elements nest one call deep each; past this depth a file's elements are skipped whole, so a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// The comparison is exact and case-sensitive; an absent node name matches nothing.
bool named(const io::IXMLReader* reader, const wchar_t* name)
{
    const wchar_t* n = reader->getNodeName();
    return n && std::wcscmp(n, name) == 0;
}

// Reads past the end of the element the reader stands on, without recursion. The reader
// reports a self-closing element as an element and its end, so every start has an end.
void skipElement(io::IXMLReader* reader)
{
    // Starts at 1 for the element the reader stands on. With one self-closing child the depth goes
    // 1, 2, 1, 0, and the loop stops on the outer end. It also stops if the document runs out
    // first.
    int depth = 1;
    while (depth > 0 && reader->read()) {
        if (reader->getNodeType() == io::EXNK_ELEMENT)
            ++depth;
        else if (reader->getNodeType() == io::EXNK_ELEMENT_END)
            --depth;
    }
}

} // namespace

// ---- factories ----

void CSceneManager::registerSceneNodeFactory(const boost::intrusive_ptr<ISceneNodeFactory>& factory)
{
    // Later factories take precedence, because creation and type names are looked up from the back
    // of this list.
    if (factory)
        Factories.push_back(factory);
}

ISceneNodeFactory* CSceneManager::getSceneNodeFactory(unsigned index) const
{
    // An index past the end gives null, so a caller can count up until it meets one.
    return index < Factories.size() ? Factories[index].get() : nullptr;
}

const char* CSceneManager::getSceneNodeTypeName(E_SCENE_NODE_TYPE type) const
{
    // The test-then-decrement form is needed because i is unsigned: with two factories it visits 1
    // and 0 and then stops without wrapping round. The newest factory that knows the type supplies
    // the name.
    for (std::size_t i = Factories.size(); i-- > 0;)
        if (const char* name = Factories[i]->getCreateableSceneNodeTypeName(type))
            return name;
    return nullptr;
}

// A null parent means the root. Factories are asked from the newest to the oldest, and the first
// one to return a node ends the search, so a later factory can replace a type of the default one.
boost::intrusive_ptr<ISceneNode> CSceneManager::addSceneNode(const char* typeName, ISceneNode* parent)
{
    if (!parent)
        parent = RootNode.get();
    for (std::size_t i = Factories.size(); i-- > 0;)
        if (boost::intrusive_ptr<ISceneNode> node = Factories[i]->addSceneNode(typeName, parent))
            return node;
    return nullptr;
}

// ---- scene attributes ----

void CSceneManager::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    if (!out)
        return;
    // Reads the root's values one by one instead of calling its serializeAttributes(), which
    // forwards to this method and would recurse without end.
    out->addString("Name", RootNode->getName());
    out->addInt("Id", RootNode->getID());
    out->addColorf("AmbientLight", AmbientLight);
}

void CSceneManager::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    // Sets the root's fields directly for the same reason as in serializeAttributes(): the root's
    // own method leads back here.
    RootNode->setName(in->getString("Name").c_str());
    RootNode->setID(in->getInt("Id"));
    AmbientLight = in->getColorf("AmbientLight");
    // The root stays where the scene starts, whatever the file said about it.
    RootNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    RootNode->setRotation(core::quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    RootNode->setScale(core::vector3df(1.0f, 1.0f, 1.0f));
    RootNode->setVisible(true);
    RootNode->setAutomaticCulling(EAC_OFF);
    RootNode->setIsDebugObject(false);
    // Has to follow the setters above, so that the absolute position is worked out from the reset
    // values.
    RootNode->updateAbsolutePosition(false);
}

// ---- saving ----

bool CSceneManager::saveScene(const char* fileName, ISceneUserDataSerializer* serializer)
{
    if (!FileSystem || !fileName)
        return false;
    const boost::intrusive_ptr<io::IWriteFile> file = FileSystem->createAndWriteFile(fileName, false, false);
    if (!file)
        return false;
    return saveScene(file, serializer);
}

// Writes the header and then the whole tree from the root. False means that the file, the file
// system or the writer was missing, or that a write failed.
bool CSceneManager::saveScene(const boost::intrusive_ptr<io::IWriteFile>& file, ISceneUserDataSerializer* serializer)
{
    if (!file || !FileSystem)
        return false;
    const boost::intrusive_ptr<io::IXMLWriter> writer = FileSystem->createXMLWriter(file);
    if (!writer)
        return false;
    writer->writeXMLHeader();
    // The writer's answers stay false once a write failed, so the last one tells.
    return writeSceneNode(writer.get(), RootNode.get(), serializer);
}

// Writes one node as an element with its children nested inside, calling itself for each child. A
// debug object is left out together with everything below it, and that counts as success.
bool CSceneManager::writeSceneNode(io::IXMLWriter* writer, ISceneNode* node, ISceneUserDataSerializer* serializer)
{
    if (!node || node->isDebugObject())
        return true;
    const bool isRoot = node == RootNode.get();
    const wchar_t* tag = isRoot ? kSceneTag : kNodeTag;
    if (isRoot) {
        writer->writeElement(kSceneTag, false);
    } else {
        const std::wstring type = core::stringc2stringw(getSceneNodeTypeName(node->getType()));
        writer->writeElement(kNodeTag, false, kTypeTag, type.c_str());
    }
    writer->writeLineBreak();
    writer->writeLineBreak();

    const boost::intrusive_ptr<io::IAttributes> attributes = FileSystem->createEmptyAttributes(Driver);
    if (attributes) {
        // For the root this call reaches the manager's own serializeAttributes() through
        // CSceneManagerRootNode, so the scene's ambient light lands in the root element.
        node->serializeAttributes(attributes.get(), nullptr);
        // An empty set writes no block at all.
        if (attributes->getAttributeCount() != 0) {
            // The file has its header already; a block's own would land mid-document.
            io::CXMLAttributesWriter out(writer, false, nullptr);
            out.write(attributes.get());
            writer->writeLineBreak();
        }
    }

    // Materials are not kept in scene files: the element only says the node had some.
    if (node->getMaterialCount() != 0 && Driver) {
        writer->writeElement(kMaterialsTag, false);
        writer->writeLineBreak();
        writer->writeClosingTag(kMaterialsTag);
        writer->writeLineBreak();
    }

    // User data is written ahead of the children, so on loading it is delivered before any child
    // of the node is made. A null answer from the serializer leaves the element out.
    if (serializer) {
        if (const boost::intrusive_ptr<io::IAttributes> userData = serializer->getUserDataToSave(node)) {
            writer->writeLineBreak();
            writer->writeElement(kUserDataTag, false);
            writer->writeLineBreak();
            io::CXMLAttributesWriter out(writer, false, nullptr);
            out.write(userData.get());
            writer->writeClosingTag(kUserDataTag);
            writer->writeLineBreak();
            writer->writeLineBreak();
        }
    }

    // A child may remove itself while it is written; walk a snapshot.
    std::vector<boost::intrusive_ptr<ISceneNode>> children;
    for (const ISceneNode& child : node->getChildren())
        children.emplace_back(const_cast<ISceneNode*>(&child));
    // Children are written before the closing tag, which gives the file the shape of the tree.
    // Their results can be dropped, because a failed write still shows in the answer returned at
    // the end.
    for (const boost::intrusive_ptr<ISceneNode>& child : children)
        writeSceneNode(writer, child.get(), serializer);

    writer->writeClosingTag(tag);
    writer->writeLineBreak();
    return writer->writeLineBreak();
}

// ---- loading ----

bool CSceneManager::loadScene(const char* fileName, ISceneUserDataSerializer* serializer)
{
    // A missing file system or a null name ends up as a null file, so these cases share the log
    // entry and the false result with a failed open.
    const boost::intrusive_ptr<io::IReadFile> file =
        FileSystem && fileName ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file) {
        os::Printer::log("Unable to open scene file", fileName ? fileName : "", ELL_ERROR);
        return false;
    }
    return loadScene(file, serializer);
}

// Adds the file's nodes to the tree as it stands; nothing is removed first, so a caller that wants
// to replace the scene has to call clear() beforehand. The result is true once an XML reader
// exists, even if some elements could not be turned into nodes.
bool CSceneManager::loadScene(const boost::intrusive_ptr<io::IReadFile>& file, ISceneUserDataSerializer* serializer)
{
    if (!file || !FileSystem) {
        os::Printer::log("Unable to open scene file", ELL_ERROR);
        return false;
    }
    const boost::intrusive_ptr<io::IXMLReader> reader = FileSystem->createXMLReader(file);
    if (!reader) {
        os::Printer::log("Scene is not a valid XML file", file->getFileName(), ELL_ERROR);
        return false;
    }
    // Elements met at this level are passed on without a parent, which is how readSceneNode()
    // knows to expect the scene element.
    while (reader->read())
        if (reader->getNodeType() == io::EXNK_ELEMENT)
            readSceneNode(reader.get(), nullptr, serializer, 0);
    return true;
}

boost::intrusive_ptr<ISceneNode> CSceneManager::readSceneNode(io::IXMLReader* reader, ISceneNode* parent,
                                                              ISceneUserDataSerializer* serializer, int depth)
{
    // The root is read at depth 0, so nodes are made down to 255 levels below it, and an element
    // at depth 256 is passed over with all it contains. The reader then stands at that element's
    // end, as after a normal read, so the caller can go on with the next sibling.
    if (depth >= kMaxDepth) {
        os::Printer::log("Scene file nests too deep; the element is skipped", ELL_WARNING);
        skipElement(reader);
        return nullptr;
    }
    boost::intrusive_ptr<ISceneNode> node;
    if (parent) {
        if (named(reader, kNodeTag)) {
            const std::string typeName = core::stringw2stringc(reader->getAttributeValueSafe(kTypeTag));
            // The newest factory is asked first, as in addSceneNode(), and the loop ends as soon
            // as one has made the node under its parent.
            for (std::size_t i = Factories.size(); i-- > 0 && !node;)
                node = Factories[i]->addSceneNode(typeName.c_str(), parent);
            if (!node)
                os::Printer::log("Could not create scene node of unknown type", typeName.c_str(), ELL_INFORMATION);
        }
    } else if (named(reader, kSceneTag)) {
        // The scene element creates nothing: it stands for the root that already exists, and its
        // attributes are applied to that.
        node = RootNode;
    }

    {
        // The attribute reader takes a counted pointer. Because the count lives in the object
        // itself, a second pointer made from the bare one shares ownership with the caller's.
        const boost::intrusive_ptr<io::IXMLReader> held(reader);
        while (reader->read()) {
            const io::E_XML_NODE_KIND kind = reader->getNodeType();
            // Ends of other elements are passed over. Nested nodes have their ends consumed by the
            // recursive call or by skipElement(), so a node or scene end seen here closes the
            // element being read.
            if (kind == io::EXNK_ELEMENT_END) {
                if (named(reader, kNodeTag) || named(reader, kSceneTag))
                    break;
                continue;
            }
            if (kind != io::EXNK_ELEMENT)
                continue;
            if (named(reader, kAttributesTag)) {
                const boost::intrusive_ptr<io::IAttributes> attributes = FileSystem->createEmptyAttributes(Driver);
                io::CXMLAttributesReader in(held, true, nullptr);
                if (attributes) {
                    // The block is read even when no node was made, so that the reader moves past
                    // it; the values are then dropped.
                    in.read(attributes.get());
                    if (node)
                        node->deserializeAttributes(attributes.get(), nullptr);
                } else {
                    skipElement(reader);
                }
            } else if (named(reader, kMaterialsTag)) {
                readMaterials(reader);
            } else if (named(reader, kUserDataTag)) {
                readUserData(reader, node.get(), serializer);
            } else if (named(reader, kNodeTag) || named(reader, kSceneTag)) {
                // Without a node here, nothing below is made either.
                if (node)
                    readSceneNode(reader, node.get(), serializer, depth + 1);
                else
                    skipElement(reader);
            } else {
                os::Printer::log("Found unknown element in lumora scene file",
                                 core::stringw2stringc(reader->getNodeName()).c_str(), ELL_INFORMATION);
            }
        }
    }

    // Called after the children have been read, so a serializer hears of children before their
    // parent, and of the root last.
    if (node && serializer)
        serializer->onNodeLoaded(node.get());
    return node;
}

void CSceneManager::readMaterials(io::IXMLReader* reader)
{
    const boost::intrusive_ptr<io::IXMLReader> held(reader);
    // Ends at the closing materials tag, or when the reader has nothing more to deliver. The empty
    // element that writeSceneNode() produces returns at once.
    while (reader->read()) {
        if (reader->getNodeType() == io::EXNK_ELEMENT_END && named(reader, kMaterialsTag))
            return;
        if (reader->getNodeType() == io::EXNK_ELEMENT && named(reader, kAttributesTag)) {
            // Materials are not restored from scene files: read and let go.
            if (const boost::intrusive_ptr<io::IAttributes> attributes = FileSystem->createEmptyAttributes(Driver)) {
                io::CXMLAttributesReader in(held, true, nullptr);
                in.read(attributes.get());
            } else {
                skipElement(reader);
            }
        }
    }
}

// Hands each attribute block inside the element to the serializer, so several blocks give several
// calls. This happens before onNodeLoaded() for the same node.
void CSceneManager::readUserData(io::IXMLReader* reader, ISceneNode* node, ISceneUserDataSerializer* serializer)
{
    const boost::intrusive_ptr<io::IXMLReader> held(reader);
    while (reader->read()) {
        if (reader->getNodeType() == io::EXNK_ELEMENT_END && named(reader, kUserDataTag))
            return;
        if (reader->getNodeType() == io::EXNK_ELEMENT && named(reader, kAttributesTag)) {
            const boost::intrusive_ptr<io::IAttributes> attributes = FileSystem->createEmptyAttributes(Driver);
            if (!attributes) {
                // Skipping the block moves the reader to its end, so the loop goes on behind it
                // instead of inside it.
                skipElement(reader);
                continue;
            }
            io::CXMLAttributesReader in(held, true, nullptr);
            in.read(attributes.get());
            // Without a node or a serializer the block has still been read, which keeps the reader
            // in step with the document.
            if (node && serializer)
                serializer->onReadUserData(node, attributes.get());
        }
    }
}

} // namespace lumora::scene
