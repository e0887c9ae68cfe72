// The settings dialog: music and sound volume, view range, view speed and the
// control method, and in the game also renaming the player, the start point
// and the help page. Every value is applied at once and kept in the user
// options ("user_option.xml"). The UI owns one (opened with O); the start
// screen keeps its own, reduced, instance. The dialog's elements exist only
// while it is open; the name field and the name live on. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"
#include "ui/options/NameRules.h"
#include "widgets/TextField.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class PanelImg;
class UIButton;
class UITrackBar;

class Options : public I_HudPanel {
public:
    // The rename states; each but Ready and SameName has a message.
    enum RenameState {
        NoState = namerules::NoState,
        EmptyName = namerules::NoName,
        NameTaken = namerules::NameTaken,
        TooLong = namerules::TooLong,
        Renamed = namerules::Accepted,
        Sending = namerules::Sending,
        NoCard = 6,
        Ready = namerules::Ready,
        SameName = 8,
    };
    static constexpr int kRenameCard = 7044;
    // A drag saves the options at most this often; its lift always saves.
    static constexpr int kSaveIntervalMs = 300;

    Options();
    ~Options() override;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // Hooks installed by the owner; each is called only when set.
    std::function<void(int)> onViewSpeed;
    std::function<void(bool)> onShown;
    std::function<bool()> isDead;
    std::function<void(bool)> onHudVisible;
    std::function<void(int itemId)> onBuyItem;
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;
    // Makes the name field (empty: a private "TxtFrame").
    TextField::Maker makeTextField;

    // True in the game; the start screen's dialog leaves it false and shows
    // no name, rename, method, start-point or help controls.
    bool inGame = false;

    // One option into the shared user options, saved at once.
    static void saveOption(const wchar_t* key, int value);
    // Apply a value and keep it; drags save at most every kSaveIntervalMs.
    static void applyMusicVolume(int value);
    static void applySoundVolume(int value);
    static void applyVisibility(int value);
    void applyViewSpeed(int value);
    // Saves what a drag left unsaved.
    static void flushOptions();

    // Applies the stored options (game start, start screen).
    void loadOptions();
    void createOptions();
    void createHomebutton();
    void createHelpbutton();
    void notifyOpen(bool shown);
    void destroy();
    // Registers the rename result with the network client.
    void getNameInfo();
    // The player's name as the server reports it.
    void setName(const wchar_t* name);

    // I_HudPanel: open builds the game's full dialog; close (the help page
    // too) calls no hook. The help page is the dialog's: open while it is up.
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return isOpen_ || helpPage_ != nullptr; }
    void open() override;
    void close() override;

    // The steps the controls take (public for the owner and the tests).
    void onNameDone(const wchar_t* text);
    void onRenameTap();
    void onRenameResult(const void* data, int length);
    void selectMethod(int method);
    void postSetHomeFun(bool pressed);
    void returnToPoint();
    void postHelpButton(bool pressed);
    void closeHelpPage();
    void onCloseButton();

    // State, for the owner's checks and the tests.
    int renameState() const { return renameState_; }
    bool renamePending() const { return renamePending_; }
    const std::wstring& nickName() const { return nickName_; }
    bool operatorMethod() const { return operatorMethod_; }
    I_GUIImage* background() const { return background_; }
    I_Text* nameText() const { return nameText_; }
    I_Text* successText() const { return successText_; }
    I_GUIImage* checkMark() const { return checkMark_; }
    PanelImg* helpPage() const { return helpPage_.get(); }
    UIButton* helpButton() const { return helpButton_.get(); }
    UIButton* closeButton() const { return closeButton_; }
    const std::vector<std::unique_ptr<UIButton>>& buttons() const { return buttons_; }
    const std::vector<std::unique_ptr<UITrackBar>>& trackBars() const { return trackBars_; }
    const std::vector<I_Text*>& texts() const { return texts_; }
    I_TxtFrame* nameField() const { return nameField_.frame(); }

private:
    void checkNewName(const std::wstring& name);
    void submitRename();
    void showRenameMessage();
    UIButton* addButton(const wchar_t* normal, const wchar_t* pressed, int x1, int y1, int x2, int y2, bool shown);
    I_Text* addText(const std::wstring& text, int x1, int y1, int x2, int y2, int fontSize, bool shown);
    void showNameText(const std::wstring& name);

    I_GUIImage* background_ = nullptr;
    std::vector<std::unique_ptr<UITrackBar>> trackBars_;
    std::vector<std::unique_ptr<UIButton>> buttons_;
    std::vector<I_Text*> texts_;
    std::wstring nickName_;
    I_Text* successText_ = nullptr;
    I_Text* nameText_ = nullptr;
    int renameState_ = NoState;
    std::unique_ptr<UIButton> helpButton_;
    UIButton* closeButton_ = nullptr; // one of buttons_
    std::unique_ptr<PanelImg> helpPage_;
    std::vector<std::unique_ptr<PanelImg>> dead_; // removed, freed at the next touch
    I_GUIImage* checkMark_ = nullptr;
    float scale_ = 1.0f;
    bool operatorMethod_ = false;
    bool isOpen_ = false;
    bool renamePending_ = false;
    TextField nameField_;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
