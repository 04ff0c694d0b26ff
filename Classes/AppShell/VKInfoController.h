/*
 * Declares the information screen's controller, which is both a view controller and the delegate
 * of its own web view, so the loads it starts report back to it through the four web view
 * callbacks. Its views and buttons are held as shared pointers and handed out by const reference,
 * so callers see the very objects it lays out. Private helpers build the content and the bottom
 * bar separately and switch among the three tabs of `Tab`.
 */
#pragma once

#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
// Forward declarations are enough here: this header only names these types inside shared_ptr
// members and by reference.
class Button;
class ImageView;
class Label;
class ScrollView;
class URL;
}

// The information screen: Help (a long help picture), About (the about picture with the
// service notice and version) and More (the maker's product page, at the `ProductPageURL`
// setting), chosen on a bar at the bottom. It opens on More. A link followed inside the product
// page replaces the bar with a back button; a link into the platform's store is handed to the
// system instead of loading here.
class VKInfoController : public platform::ViewController, public platform::WebViewDelegate {
public:
    // The host whose links belong to the platform's store.
    static constexpr std::string_view storeHost = "apps.store.invalid";

    ~VKInfoController() override;

    // Each accessor returns a reference to the member itself, which stays valid only while the
    // controller lives; copying the shared_ptr gives the caller shared ownership.
    const std::shared_ptr<platform::ScrollView>& mContainerView() const { return mContainerView_; }
    const std::shared_ptr<platform::ImageView>& mHelpImageView() const { return mHelpImageView_; }
    const std::shared_ptr<platform::ScrollView>& mAboutContainerView() const { return mAboutContainerView_; }
    const std::shared_ptr<platform::ImageView>& mAboutPageImageView() const { return mAboutPageImageView_; }
    const std::shared_ptr<platform::View>& mMoreContainerView() const { return mMoreContainerView_; }
    const std::shared_ptr<platform::WebView>& mAdvertisementView() const { return mAdvertisementView_; }
    const std::shared_ptr<platform::View>& mAboutMoreContainerView() const { return mAboutMoreContainerView_; }
    const std::shared_ptr<platform::ImageView>& mHelpTabDisplayView() const { return mHelpTabDisplayView_; }
    const std::shared_ptr<platform::ImageView>& mAboutDisplayView() const { return mAboutDisplayView_; }
    const std::shared_ptr<platform::ImageView>& mMoreDisplayView() const { return mMoreDisplayView_; }
    const std::shared_ptr<platform::Button>& mHelpTabButton() const { return mHelpTabButton_; }
    const std::shared_ptr<platform::Button>& mAboutTabButton() const { return mAboutTabButton_; }
    const std::shared_ptr<platform::Button>& mMoreTabButton() const { return mMoreTabButton_; }
    const std::shared_ptr<platform::Button>& mBackButton() const { return mBackButton_; }
    const std::shared_ptr<platform::Button>& mDoneButton() const { return mDoneButton_; }
    const std::shared_ptr<platform::Label>& mAboutCopyrightInfo() const { return mAboutCopyrightInfo_; }
    const std::shared_ptr<platform::Label>& mAppVersionLabel() const { return mAppVersionLabel_; }
    // Reads the flag kept by the controller; it is false on every newly made controller, as set by
    // the member's initialiser.
    bool mIsRequestLoaded() const { return mIsRequestLoaded_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void showHelp();
    void showAbout();
    void showMore();
    void showInfo();
    void displayBackButton(bool show);
    void takeMeBack();
    void done();

    bool webViewShouldStartLoadWithRequestNavigationType(
        platform::WebView& webView, const platform::URLRequest& request, platform::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::URLError& error) override;

private:
    // The three screens of the bottom bar; selectTab and setTabImages each take one of these.
    enum class Tab { Help, About, More };

    // Returns shared ownership of this controller instead of a raw this.
    std::shared_ptr<VKInfoController> self();

    void buildContent(platform::View& root);
    void buildTabBar(platform::View& root);
    // Makes one bottom-bar button at horizontal position `x` whose action is a member function of
    // this controller taking no arguments, the shape of showHelp, showAbout and showMore.
    std::shared_ptr<platform::Button> tabButton(const std::string& label, double x, void (VKInfoController::*action)());
    void selectTab(Tab tab);
    void setTabImages(Tab tab);
    void moveDoneButton(double y);
    // Static, so it reads no member state; an empty optional means there is no product page
    // address to load.
    static std::optional<platform::URL> productPage();

    std::shared_ptr<platform::ScrollView> mContainerView_;
    std::shared_ptr<platform::ImageView> mHelpImageView_;
    std::shared_ptr<platform::ScrollView> mAboutContainerView_;
    std::shared_ptr<platform::ImageView> mAboutPageImageView_;
    std::shared_ptr<platform::View> mMoreContainerView_;
    std::shared_ptr<platform::WebView> mAdvertisementView_;
    std::shared_ptr<platform::View> mAboutMoreContainerView_;
    std::shared_ptr<platform::ImageView> mHelpTabDisplayView_;
    std::shared_ptr<platform::ImageView> mAboutDisplayView_;
    std::shared_ptr<platform::ImageView> mMoreDisplayView_;
    std::shared_ptr<platform::Button> mHelpTabButton_;
    std::shared_ptr<platform::Button> mAboutTabButton_;
    std::shared_ptr<platform::Button> mMoreTabButton_;
    std::shared_ptr<platform::Button> mBackButton_;
    std::shared_ptr<platform::Button> mDoneButton_;
    std::shared_ptr<platform::Label> mAboutCopyrightInfo_;
    std::shared_ptr<platform::Label> mAppVersionLabel_;
    bool mIsRequestLoaded_ = false;
};
