#pragma once
// The player service's news feeds (adverts and promotions) as RSS: channels of items, each text
// taken unchanged from the child element of the same name.
#include <string>
#include <vector>

namespace slim {
class XmlNode;
}

class item {
public:
    // A missing child leaves its text as it was.
    void read(slim::XmlNode const* node);
    void write(slim::XmlNode*) const {}

    std::string m_id;
    std::string m_title;
    std::string m_description;
    std::string m_link;
    std::string m_attachmentId;
    std::string m_fileType;
    std::string m_fileSize;
    std::string m_width;
    std::string m_height;
    std::string m_times;
    std::string m_buttonLeft;
    std::string m_buttonRight;
};

class channel {
public:
    void read(slim::XmlNode const* node);
    void write(slim::XmlNode*) const {}

    std::string m_title;
    std::string m_link;
    std::string m_description;
    std::vector<item> m_items;
};

class rss {
public:
    // Replaces every channel with those of the node, in document order.
    void read(slim::XmlNode const* node);
    void write(slim::XmlNode*) const {}

    std::vector<channel> m_channels;
};

// The text with &lt; &gt; &amp; &quot; &apos; decoded and markup tags removed.
std::string trimHTMLstr(std::string text);
