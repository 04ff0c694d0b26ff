#pragma once

#include "Platform/UI/TextField.h"

namespace platform {

// Several lines of editable text, wrapped at words: a text field that shows all of its text.
// It edits, types and tells its delegate as a text field does.
class TextView : public TextField {
public:
    static std::shared_ptr<TextView> create(const Rect& frame = {});
    explicit TextView(const Rect& frame = {});

    void drawRect(BitmapContext& context, const Rect& rect) override;
};

}
