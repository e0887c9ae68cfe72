/*
 * Sets the look of views and buttons directly, and forwards alerts, notices and progress overlays
 * to the current screen host, which is looked up anew on each call.
 */
#include "sdk/core/QXWidgetLayerDesigner.h"

#include "sdk/core/SdkTexts.h"
#include "sdk/core/VZControl.h"

namespace sdk {

QXWidgetLayerDesigner& QXWidgetLayerDesigner::GetInstance()
{
    static QXWidgetLayerDesigner instance;
    return instance;
}

void QXWidgetLayerDesigner::setWidget(View& view, double cornerRadius, bool maskToBounds,
                                      std::optional<Color> borderColor, double borderWidth)
{
    view.cornerRadius = cornerRadius;
    view.clipsToBounds = maskToBounds;
    view.borderColor = borderColor;
    view.borderWidth = borderWidth;
}

void QXWidgetLayerDesigner::setButton(Button& button, const Color& bgColor, ControlState state)
{
    // A button's background is an image per state, so the colour is made into one first.
    button.setBackgroundImage(createImageWithColor(bgColor), state);
}

ImagePtr QXWidgetLayerDesigner::createImageWithColor(const Color& color) { return VZControl::createImageWithColor(color); }

void QXWidgetLayerDesigner::SimpleDialog(const std::string& text)
{
    if (auto host = screenHost())
        host->showAlert({tr("温馨提示"), text, {tr("确定")}, {}});
}

void QXWidgetLayerDesigner::showAlertViewMessage(const std::string& text, const View* view)
{
    if (auto host = screenHost())
        host->showOverlay(view, text, false, kNoticeMs);
}

// Returns null when there is no screen host, so callers must test the overlay before using it.
OverlayPtr QXWidgetLayerDesigner::showMessage(const std::string& text, const View* view)
{
    auto host = screenHost();
    return host ? host->showOverlay(view, text, true, kProgressMs) : nullptr;
}

// The second argument is ignored, and the result is true even when no host was there to hide
// anything.
bool QXWidgetLayerDesigner::hideHUDForView(const View* view, bool)
{
    if (auto host = screenHost())
        host->hideOverlays(view);
    return true;
}

} // namespace sdk
