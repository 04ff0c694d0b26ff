#pragma once

#include "Platform/UI/TextField.h"

namespace platform {

// Several lines of editable text, wrapped at words: a text field that shows all of its text.
// It edits, types and tells its delegate as a text field does, but for Return, which starts a new
// line (its screen ends the editing with a Done button of its own).
class TextView : public TextField {
public:
    static std::shared_ptr<TextView> create(const Rect& frame = {});
    explicit TextView(const Rect& frame = {});

    void pressReturn() override;

    void drawRect(BitmapContext& context, const Rect& rect) override;
};

}
