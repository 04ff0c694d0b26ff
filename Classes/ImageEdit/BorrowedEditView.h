#pragma once

#include <memory>

namespace platform {
class View;
}

class EAGLEditView;
class VKImageManager;
struct _Effects;

// The editor's GL view and image manager as a tool borrows them: shown behind the tool's own
// views while the tool is on screen, redrawn with the photo's effect set after each change, and
// handed back without a renderer when the tool goes. Either may be missing; nothing is drawn then.
class BorrowedEditView {
public:
    const std::shared_ptr<VKImageManager>& manager() const { return manager_; }
    void setManager(std::shared_ptr<VKImageManager> manager) { manager_ = std::move(manager); }
    const std::shared_ptr<EAGLEditView>& view() const { return view_; }
    void setView(std::shared_ptr<EAGLEditView> view) { view_ = std::move(view); }

    // Makes the view's context current (the engine's calls need it); false without a view.
    bool activate() const;
    // Behind everything in the tool's view, drawing the manager.
    void showBehind(platform::View& toolView) const;
    void drawEffects(const _Effects& effects) const;
    void giveBack() const;

private:
    std::shared_ptr<VKImageManager> manager_;
    std::shared_ptr<EAGLEditView> view_;
};
