/*
 * Reads an XML document with libxml2 into a tree of XMLNode values that own their data, then frees
 * libxml's tree. parse() guards the size, silences libxml's messages, reads with network access
 * off and hands the root to build(). build() recurses through the elements up to a fixed depth.
 * The lookups walk the copied tree by name, with children matched by local name.
 */
#include "Clients/XMLNode.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

namespace {

// Lets unique_ptr free the parsed document on every return from parse().
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// A null pointer reads as an empty string.
std::string textOf(const xmlChar* text)
{
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string nameOf(const xmlNode* element)
{
    std::string name = textOf(element->name);
    if (element->ns && element->ns->prefix)
        return textOf(element->ns->prefix) + ":" + name;
    return name;
}

// Deep documents are no answer of a service; the limit keeps the recursion bounded.
constexpr int maximumDepth = 64;

// The root is depth 0, so up to 65 nested levels are kept, and one level deeper fails the whole
// build. The text is the element's direct text and CDATA children joined in order, even when
// elements split them. Comments, processing instructions and unexpanded entity references add
// nothing.
std::optional<XMLNode> build(const xmlNode* element, int depth)
{
    if (depth > maximumDepth)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> attributes;
    for (auto attribute = element->properties; attribute; attribute = attribute->next) {
        // An attribute's value is the content of its child nodes. xmlNodeGetContent allocates it,
        // hence the xmlFree. Attribute names keep no namespace prefix, unlike element names.
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
        attributes.emplace_back(textOf(attribute->name), textOf(value));
        xmlFree(value);
    }
    std::string text;
    std::vector<XMLNode> children;
    for (auto child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            auto node = build(child, depth + 1);
            if (!node)
                return std::nullopt;
            children.push_back(std::move(*node));
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += textOf(child->content);
        }
    }
    return XMLNode(nameOf(element), std::move(attributes), std::move(text), std::move(children));
}

// Swallows libxml's generic error output, so malformed answers print nothing.
void ignoreMessage(void*, const char*, ...)
{
}

}

XMLNode::XMLNode(std::string name, std::vector<std::pair<std::string, std::string>> attributes, std::string text,
    std::vector<XMLNode> children)
    : name_(std::move(name))
    , attributes_(std::move(attributes))
    , text_(std::move(text))
    , children_(std::move(children))
{
}

std::optional<XMLNode> XMLNode::parse(std::string_view document, std::string* error)
{
    auto fail = [error](const char* why) -> std::optional<XMLNode> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // xmlReadMemory takes an int length, so anything larger cannot be passed.
    if (document.size() > INT_MAX)
        return fail("The answer is too large.");
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
    // No XML_PARSE_NOENT and no DTD options: entities stay unexpanded and nothing is fetched.
    std::unique_ptr<xmlDoc, DocumentDeleter> parsed(xmlReadMemory(document.data(), static_cast<int>(document.size()),
        nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!parsed)
        return fail("The answer is not well-formed XML.");
    const xmlNode* root = xmlDocGetRootElement(parsed.get());
    if (!root)
        return fail("The answer has no element.");
    // build() fails only on depth.
    auto node = build(root, 0);
    if (!node)
        return fail("The answer is nested too deeply.");
    return node;
}

// Everything after the first colon; an unprefixed name is returned whole.
std::string_view XMLNode::localName() const
{
    std::string_view name = name_;
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string> XMLNode::attribute(std::string_view name) const
{
    for (const auto& [key, value] : attributes_) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

const XMLNode* XMLNode::child(std::string_view localName) const
{
    for (const auto& node : children_) {
        if (node.localName() == localName)
            return &node;
    }
    return nullptr;
}

// The pointers point into children_ and stay valid as long as this node does.
std::vector<const XMLNode*> XMLNode::childrenNamed(std::string_view localName) const
{
    std::vector<const XMLNode*> found;
    for (const auto& node : children_) {
        if (node.localName() == localName)
            found.push_back(&node);
    }
    return found;
}

// Each step but the last must be a child. The last may be a child, whose text is returned, or,
// when no child matches, an attribute. Example: on <rsp><err code="5"/></rsp>, "err.code" finds
// the child err, finds no child code with the path spent, and returns "5". An empty path returns
// this element's own text.
std::optional<std::string> XMLNode::valueForKeyPath(std::string_view path) const
{
    const XMLNode* node = this;
    while (!path.empty()) {
        auto dot = path.find('.');
        std::string_view step = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        if (const XMLNode* next = node->child(step)) {
            node = next;
            continue;
        }
        if (path.empty())
            return node->attribute(step);
        return std::nullopt;
    }
    return node->text();
}
