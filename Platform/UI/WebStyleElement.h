#pragma once

// el_style.h needs what litehtml.h declares before it.
#include <litehtml/litehtml.h>

#include <litehtml/el_style.h>

#include <string_view>

namespace platform {

// A <style> of a page. litehtml parses each block of a style sheet inside the parse of the block
// around it, copying the rest of the sheet at every level, so a sheet of blocks nested thousands
// deep takes memory without bound and a stack without end: such a sheet is left out, as a linked
// or imported one is (WebDocumentContainer::import_css).
class WebStyleElement final : public litehtml::el_style {
public:
    static bool isStyle(const litehtml::tchar_t* tag);
    // Whether litehtml may parse the sheet: its blocks go no deeper than the container allows.
    static bool isShallowEnough(std::string_view sheet);

    explicit WebStyleElement(const std::shared_ptr<litehtml::document>& document);

    bool appendChild(const ptr& element) override;
    void parse_attributes() override;

private:
    litehtml::elements_vector text_;
};

}
