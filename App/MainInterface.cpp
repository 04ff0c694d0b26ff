#include "App/MainInterface.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"

std::shared_ptr<PelmoAppDelegate> MainInterface::load()
{
    const auto screen = platform::Screen::mainScreen().bounds();
    auto delegate = PelmoAppDelegate::create();
    delegate->setWindow(platform::Window::create(screen));
    delegate->setMRootViewController(RootViewController::create());
    // Without a GL driver the application still runs; the browser screens then have nothing to
    // draw in.
    delegate->setMGLView(EAGLView::create(screen));
    platform::Application::shared().setDelegate(delegate);
    return delegate;
}
