// `BestViewController`: the base of every sign-in screen: the shared looks
// (rounded panels and buttons, the blue pressed state), the progress overlay,
// the two alert styles, underlined texts, moving between screens of the
// sign-in container and the end of a sign-in (the hand-back): the container
// goes first, then the login delegate hears code 3 with exactly "token" and
// "accountID". Main thread only.
#pragma once

#include "sdk/core/Screens.h"

#include <optional>
#include <string>

namespace sdk {

class BGViewController;

class BestViewController : public ViewController {
public:
    // Panel grey, button blue.
    static Color panelGrey() { return Color::rgb255(220, 220, 220); }
    static Color buttonBlue() { return {0.f, 110 / 255.f, 180 / 255.f, 1.f}; }
    static Color systemBlue() { return {0.f, 0.f, 1.f, 1.f}; }

    static void setMyButtonLayer(View& v);
    static void setMyViewLayer(View& v);
    static void setMyLabLayer(View& v);
    static void setMyTextFidLayer(View& v) { setMyLabLayer(v); }
    static void setMyCellLayer(View& v);
    static void setMybackGroundColor(View&) {}
    static void createBlueButton(Button& b, double radius);
    static ImagePtr createImageWithColor(const Color& c);
    static bool isNil(const std::optional<std::string>& s) { return !s || s->empty(); }
    static void addButtonUnderline(Button& b, const std::string& text);
    static void addLabelUnderline(Label& l, const std::string& text);
    static void addOriginY(View& v, double value) { v.frame.y += value; }

    void SimpleDialog(const std::string& message);
    void ErrorDialog(const std::string& message);

    // The progress overlay of the screen: "加载中..." until hideHUD; the
    // failure notice and a text notice each hide after a second.
    void showHUD();
    void hideHUD();
    void showFail();
    void showOnlyText(const std::string& text);
    // The overlay the screen owns now, or null.
    OverlayPtr HUD() const;

    // Pops the top screen of the sign-in stack (never its first screen).
    void back();
    void hideKeyBoard();
    // Instantiates the DODEV scene and pushes it without animation; the new
    // screen joins this screen's container. Null when there is no such scene.
    ViewControllerPtr pushScreen(const std::string& identifier);

    // Ends the sign-in: dismisses the container (or this screen's stack when
    // it has none) and, once it is gone, sends code 3 with the account.
    void endSignIn(const std::string& token, const std::string& accountId, bool animated);
    // The stored current account's token and id.
    static std::pair<std::string, std::string> currentAccount();

    // The container this screen is shown in; null outside one.
    std::shared_ptr<BGViewController> container() const { return container_.lock(); }
    void setContainer(std::weak_ptr<BGViewController> c) { container_ = std::move(c); }

    void keyboardWillShow(double height) override;
    void keyboardWillHide() override;

protected:
    I_ScreenHost* anyHost() const;

private:
    std::weak_ptr<BGViewController> container_;
    OverlayPtr hud_;
};

} // namespace sdk
