/*
 * Fills a feed object from a parsed XML tree and turns HTML-flavoured text into plain text.
 * Reading runs downwards: rss creates a channel per "channel" node, and each channel creates an
 * item per "item" node. Values are kept as text, sizes and counts included.
 */
#include "online/feed/Rss.h"

#include "online/xml/XmlNode.h"

#include <string_view>

namespace {

// A missing child leaves the text as it was, so an absent field keeps its earlier value.
void Take(slim::XmlNode const* node, char const* name, std::string& text)
{
    if (slim::XmlNode const* child = node->findChild(name))
        text = child->getValue();
}

} // namespace

void item::read(slim::XmlNode const* node)
{
    if (!node)
        return;
    Take(node, "id", m_id);
    Take(node, "title", m_title);
    Take(node, "description", m_description);
    Take(node, "link", m_link);
    Take(node, "attachment_id", m_attachmentId);
    Take(node, "fileType", m_fileType);
    Take(node, "fileSize", m_fileSize);
    Take(node, "width", m_width);
    Take(node, "height", m_height);
    Take(node, "times", m_times);
    Take(node, "button_left", m_buttonLeft);
    Take(node, "button_right", m_buttonRight);
}

void channel::read(slim::XmlNode const* node)
{
    if (!node)
        return;
    Take(node, "title", m_title);
    Take(node, "link", m_link);
    Take(node, "description", m_description);
    // The iterator carries the position from findFirstChild to findNextChild, so both calls need
    // the same one and the same name.
    slim::XmlNode::iterator it;
    for (slim::XmlNode const* child = node->findFirstChild("item", it); child;
         child = node->findNextChild("item", it)) {
        // Items are appended without clearing m_items first. Through rss::read each channel is
        // new, so its list starts with nothing left over from an earlier feed.
        m_items.emplace_back();
        m_items.back().read(child);
    }
}

void rss::read(slim::XmlNode const* node)
{
    // Cleared before the null check, so a missing document leaves an empty feed and not the
    // previous one.
    m_channels.clear();
    if (!node)
        return;
    slim::XmlNode::iterator it;
    for (slim::XmlNode const* child = node->findFirstChild("channel", it); child;
         child = node->findNextChild("channel", it)) {
        m_channels.emplace_back();
        m_channels.back().read(child);
    }
}

// Entities are decoded before tags are cut, so "&lt;b&gt;Hi" becomes "<b>Hi" and then "Hi".
// "&amp;" comes after "&lt;" in the table, so "&amp;lt;" ends as the literal text "&lt;" and not
// as a tag.
std::string trimHTMLstr(std::string text)
{
    static char const* const kEntities[5] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
    static char const kDecoded[5] = {'<', '>', '&', '"', '\''};
    for (int e = 0; e < 5; ++e) {
        std::string_view const from = kEntities[e];
        // One pass per entity: a match leaves its decoded character in place of its last byte
        // and the scan goes on from there, so "&amp;amp;" still becomes one "&".
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, from.size(), from) == 0) {
                // For "&lt;" at 0 this moves i to 3, the ';', which is overwritten with '<'. The
                // text is a by-value copy, so the caller's string is not touched.
                i += from.size() - 1;
                text[i] = kDecoded[e];
                continue;
            }
            out += text[i++];
        }
        text.swap(out);
    }
    // Tags go, through their ">" or through the end of the text.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t const open = text.find('<', i);
        out.append(text, i, open == std::string::npos ? std::string::npos : open - i);
        if (open == std::string::npos)
            break;
        std::size_t const close = text.find('>', open + 1);
        i = close == std::string::npos ? text.size() : close + 1;
    }
    return out;
}
