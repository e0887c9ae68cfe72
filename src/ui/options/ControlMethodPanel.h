// The control-method choice as one of the screen's panels: opened after a
// registration or at the server's request, it applies the stored method or,
// with none stored, asks the player.
#pragma once

#include "ui/I_HudPanel.h"
#include "ui/controls/ControlMethod.h"

class ControlMethodPanel : public I_HudPanel {
public:
    ControlMethod method;

    bool eventTouch(bool down, float x, float y) override
    {
        return method.visible() && method.onTouch(down, x, y);
    }
    bool isOpen() override { return method.visible(); }
    void open() override { method.applySavedMethod(); }
    void close() override
    {
        if (method.visible())
            method.setVisible(false);
    }
};
