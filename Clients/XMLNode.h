#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One element of a service's XML answer, read whole: its name as written (prefix included), its
// attributes, the text directly inside it and its child elements. Answers come from outside, so
// reading never touches the network, loads no DTD and expands no entity.
class XMLNode {
public:
    // Nothing when the document is not well-formed; `error` then says why.
    static std::optional<XMLNode> parse(std::string_view document, std::string* error = nullptr);

    const std::string& name() const { return name_; }
    // The name without its namespace prefix ("entry" for "atom:entry").
    std::string_view localName() const;
    const std::string& text() const { return text_; }
    const std::vector<XMLNode>& children() const { return children_; }
    std::optional<std::string> attribute(std::string_view name) const;

    // The first child with this local name.
    const XMLNode* child(std::string_view localName) const;
    std::vector<const XMLNode*> childrenNamed(std::string_view localName) const;
    // "auth.user.username": children by local name from this element's own children; the last
    // step may name an attribute of the element reached. The text found, or nothing.
    std::optional<std::string> valueForKeyPath(std::string_view path) const;

    XMLNode(std::string name, std::vector<std::pair<std::string, std::string>> attributes, std::string text,
        std::vector<XMLNode> children);

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::string text_;
    std::vector<XMLNode> children_;
};
