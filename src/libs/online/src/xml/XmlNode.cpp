/*
 * Implements the tree node: it owns its attributes and children through raw pointers, finds them
 * by name and prints itself as indented text. Deleting a node deletes its whole subtree, because
 * clearChild runs each child's destructor. Writing recurses the same way, with writeNode and
 * writeChildNodes calling each other one level deeper each time.
 */
#include "online/xml/XmlNode.h"

#include <cstring>

namespace slim {

XmlNode::XmlNode(NodeType type, XmlNode* parent) : m_nodeType(type), m_parent(parent) {}

XmlNode::~XmlNode()
{
    clearAttribute();
    clearChild();
}

XmlNode* XmlNode::addChild(char const* name, NodeType type)
{
    // A document can only be a root, so asking for one as a child gives null.
    if (type != ELEMENT && type != COMMENT)
        return nullptr;
    auto* child = new XmlNode(type, this);
    if (name)
        child->m_name = name;
    m_children.push_back(child);
    return child;
}

XmlAttribute* XmlNode::addAttribute(char const* name, char const* value)
{
    auto* attribute = new XmlAttribute;
    if (name)
        attribute->setName(name);
    if (value)
        attribute->setValue(value);
    m_attributes.push_back(attribute);
    return attribute;
}

XmlAttribute* XmlNode::findAttribute(char const* name) const
{
    for (XmlAttribute* a : m_attributes)
        if (name && a->getName() == name)
            return a;
    return nullptr;
}

XmlNode* XmlNode::findChild(char const* name) const
{
    iterator it;
    return findFirstChild(name, it);
}

// Starts a walk over the children of one name; findNextChild continues it with the same iterator.
// Without a match, or with a null name, the iterator rests at the end.
XmlNode* XmlNode::findFirstChild(char const* name, iterator& it) const
{
    for (it = m_children.begin(); it != m_children.end(); ++it)
        if (name && (*it)->m_name == name)
            return *it;
    return nullptr;
}

XmlNode* XmlNode::findNextChild(char const* name, iterator& it) const
{
    // Stepping past the end would be undefined, so a finished walk keeps answering null. Otherwise
    // the step comes before the comparison, or the last match would be found again.
    if (it == m_children.end())
        return nullptr;
    for (++it; it != m_children.end(); ++it)
        if (name && (*it)->m_name == name)
            return *it;
    return nullptr;
}

void XmlNode::clearAttribute()
{
    for (XmlAttribute* a : m_attributes)
        delete a;
    m_attributes.clear();
}

void XmlNode::clearChild()
{
    for (XmlNode* child : m_children)
        delete child;
    m_children.clear();
}

void XmlNode::writeNode(std::string& out, int depth) const
{
    if (depth < 0) {
        writeChildNodes(out, depth);
        return;
    }
    out.append(static_cast<std::size_t>(depth), '\t');
    if (m_nodeType == COMMENT) {
        out += "<!--" + m_name + "-->\r\n";
        return;
    }
    out += '<';
    out += m_name;
    for (XmlAttribute const* a : m_attributes)
        out += ' ' + a->getName() + "=\"" + a->getValue() + '"';
    // Children take precedence over a value: an element with both prints only its children. One
    // with neither closes itself.
    if (!m_children.empty()) {
        out += ">\r\n";
        writeChildNodes(out, depth);
        out.append(static_cast<std::size_t>(depth), '\t');
        out += "</" + m_name + ">\r\n";
    } else if (!m_value.empty()) {
        out += '>' + m_value + "</" + m_name + ">\r\n";
    } else {
        out += "/>\r\n";
    }
}

void XmlNode::writeChildNodes(std::string& out, int depth) const
{
    for (XmlNode const* child : m_children)
        child->writeNode(out, depth + 1);
}

} // namespace slim
