// The controller of one text field: keeps its frame, colours, font, keyboard
// settings and editing flags, builds the text view, and turns the return key
// into a finished text for the callback.
#pragma once

#include "platform/text/TextView.h"

#include <functional>
#include <memory>
#include <string>

struct RECT_IOS {
    int x = 0, y = 0, width = 0, height = 0; // pixels
};

class CGUIText final : public platform::TextViewDelegate {
public:
    CGUIText(const RECT_IOS& rect, double scale);
    ~CGUIText();

    // Makes the view (from the text-view factory) and applies every setting.
    void creatTextFrame();
    // Takes an already made view instead (null: none).
    void creatTextFrame(std::unique_ptr<platform::TextView> view);

    void setM_OnTxtDone(std::function<void(const wchar_t*)> onDone) { m_OnTxtDone = std::move(onDone); }
    void setClearOnBeginEditing(bool v) { m_clearOnBeginEditing = v; }
    void setClearOnEndEditing(bool v) { m_clearOnEndEditing = v; }
    void setFontSize(int size);
    void setFontName(const std::string& name);
    void setFontColor(float r, float g, float b, float a);
    void setBackGroundColor(float r, float g, float b, float a);
    void setvisible(bool visible);
    void setEditAble(bool editable);
    void setScrollEnable(bool enabled);
    void setKeyboardAppearance(long long v);
    void setTextReturnKeyType(long long v);
    void setTextUIKeyboardType(long long v);
    void setTextAlignment(long long v);
    // A new frame for a view made later; an existing view stays where it is.
    void setposition(const RECT_IOS& rect);
    void setText(const std::string& utf8);
    std::string getText() const;
    void becomeFirstResponder();
    void resignFirstResponder();

    const platform::RectF& frame() const { return m_rect; }
    const std::string& lastText() const { return _txt; }
    bool hasView() const { return _textView != nullptr; }

    // TextViewDelegate
    void textViewDidBeginEditing() override;
    bool shouldChangeText(const std::string& replacement) override;

private:
    std::unique_ptr<platform::TextView> _textView;
    platform::RectF m_rect;
    platform::ColorF m_color{1, 1, 1, 1};
    platform::ColorF m_txtColor{0, 0, 0, 1};
    std::string m_txtFontName = "Arial";
    int m_fontSize = 18;
    long long m_textAlignment = 0;
    long long m_keyboardType = 0;
    long long m_returnkeyType = 9;
    long long m_keyboardAppearance = 0;
    bool m_clearOnBeginEditing = true;
    bool m_clearOnEndEditing = false;
    bool m_editAble = true;
    double _scale;
    bool m_scrollEnable = false;
    std::string _txt;
    std::function<void(const wchar_t*)> m_OnTxtDone;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
