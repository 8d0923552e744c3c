#pragma once
// A small XML tree over 8-bit text: elements and comments with attributes, as the player
// service's feeds use them. Nothing is validated or decoded: names, values and comment texts are
// kept as the bytes stood.
#include <list>
#include <string>

namespace slim {

class XmlBase {
public:
    std::string const& getName() const { return m_name; }
    std::string const& getValue() const { return m_value; }
    void setName(std::string name) { m_name = std::move(name); }
    void setValue(std::string value) { m_value = std::move(value); }

protected:
    std::string m_name;
    std::string m_value;
};

class XmlAttribute : public XmlBase {};

enum NodeType { DOCUMENT = 0, ELEMENT = 1, COMMENT = 2 };

class XmlNode : public XmlBase {
public:
    using AttributeList = std::list<XmlAttribute*>;
    using NodeList = std::list<XmlNode*>;
    using iterator = NodeList::const_iterator;

    XmlNode(NodeType type, XmlNode* parent);
    ~XmlNode();
    XmlNode(XmlNode const&) = delete;
    XmlNode& operator=(XmlNode const&) = delete;

    NodeType getType() const { return m_nodeType; }
    XmlNode* getParent() const { return m_parent; }
    AttributeList const& getAttributes() const { return m_attributes; }
    NodeList const& getChildren() const { return m_children; }

    // Elements and comments only; null for any other type.
    XmlNode* addChild(char const* name, NodeType type);
    XmlAttribute* addAttribute(char const* name, char const* value);
    XmlAttribute* findAttribute(char const* name) const;
    // The first child whose name is exactly name.
    XmlNode* findChild(char const* name) const;
    XmlNode* findFirstChild(char const* name, iterator& it) const;
    // From the child after it; null when it is at the end or nothing further matches.
    XmlNode* findNextChild(char const* name, iterator& it) const;
    void clearAttribute();
    void clearChild();

    // Appends the node as indented text; a negative depth writes only the children.
    void writeNode(std::string& out, int depth) const;
    void writeChildNodes(std::string& out, int depth) const;

protected:
    NodeType m_nodeType;
    AttributeList m_attributes;
    XmlNode* m_parent;
    NodeList m_children;
};

} // namespace slim
