// `QXWidgetLayerDesigner`: the SDK's shared looks (rounded, bordered views,
// coloured button backgrounds) and notices through the screen host: the
// "温馨提示" alert, the one-second text notice and the ten-second progress
// overlay. Main thread only; without a screen host the notices go nowhere.
#pragma once

#include "sdk/core/Screens.h"

#include <optional>
#include <string>

namespace sdk {

class QXWidgetLayerDesigner {
public:
    static QXWidgetLayerDesigner& GetInstance();

    void setWidget(View& view, double cornerRadius, bool maskToBounds, std::optional<Color> borderColor,
                   double borderWidth);
    void setButton(Button& button, const Color& bgColor, ControlState state);
    ImagePtr createImageWithColor(const Color& color);
    void SimpleDialog(const std::string& text);
    void hideKeyBoard() {}
    // A notice without spinner on the view (null: the window) for 1 s.
    void showAlertViewMessage(const std::string& text, const View* view);
    // A progress overlay with spinner on the view (null: the window) for 10 s.
    OverlayPtr showMessage(const std::string& text, const View* view);
    void hideHUD() { hideHUDForView(nullptr); }
    void hideHUDForView(const View* view) { hideHUDForView(view, true); }
    bool hideHUDForView(const View* view, bool animated);

    static constexpr int kNoticeMs = 1000;
    static constexpr int kProgressMs = 10000;
};

} // namespace sdk
