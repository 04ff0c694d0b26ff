#pragma once

#include "Platform/UI/BarStyle.h"
#include "Platform/UI/View.h"

#include <memory>
#include <string>

namespace platform {

class Button;
class SearchBar;
class TextField;

// What a search bar tells the object that watches it, on the main thread.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;

    virtual void searchBarTextDidBeginEditing(SearchBar& /*bar*/) { }
    virtual void searchBarTextDidEndEditing(SearchBar& /*bar*/) { }
    // Typing only, not setText.
    virtual void searchBarTextDidChange(SearchBar& /*bar*/, const std::string& /*text*/) { }
    // The keyboard's search key.
    virtual void searchBarSearchButtonClicked(SearchBar& /*bar*/) { }
    virtual void searchBarCancelButtonClicked(SearchBar& /*bar*/) { }
};

// A bar with a text field for a search and, when asked, a "Cancel" button on its right. The
// keyboard's return key is its search key; it does not hide the keyboard by itself.
class SearchBar : public View {
public:
    static constexpr double cancelButtonWidth = 60.0;

    static std::shared_ptr<SearchBar> create(const Rect& frame = { 0, 0, 320, 44 });
    explicit SearchBar(const Rect& frame);

    const std::string& text() const;
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows);

    // The field the person types in, for the simulator and tests.
    const std::shared_ptr<TextField>& textField() const { return field_; }
    bool isFirstResponder() const;
    bool becomeFirstResponder();
    bool resignFirstResponder();

    void layoutSubviews() override;

private:
    // Puts the field and button in and wires them; needs the bar held by a shared_ptr.
    void connect();
    void updateBackground();
    template <typename Call> void tell(Call call);

    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancelButton_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    BarStyle barStyle_ = BarStyle::Default;
    bool translucent_ = false;
    bool showsCancelButton_ = false;
};

}
