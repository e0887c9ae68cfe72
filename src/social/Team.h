// The team screen (I_Team): five type tabs, the team list of the chosen type
// (teams with room first, fuller first), found, join, leave and the leader's
// kick, the player's own team with the leader first; the HUD label of the own
// team; and the dungeon-entry vote dialog, shown whether or not the screen is.
// The screen's widgets live only while it is open; the label and the dialog
// outlive it.
#pragma once

#include "contracts/I_Team.h"
#include "social/ContactRecords.h"

#include "engine/gui/Rect2D.h"

#include <memory>
#include <string>
#include <vector>

class I_gEngine;
class I_GUIBase;
class I_GUIImage;
class I_NetClient;
class I_Text;
class LightButton;
class SelectButton;
class UIButton;

class Team : public I_Team {
public:
    Team();
    ~Team() override;

    // I_HudPanel: open while the screen or the vote dialog is shown (both
    // are modal); closing closes the screen, the vote waits for an answer.
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_ || voteDialog_ != nullptr; }
    bool waitsForAnswer() override { return !open_ && voteDialog_ != nullptr; }
    void open() override;
    void close() override;
    void eventKey(const xEvent::xKeyInput& key) override;

    // I_Team
    void start() override;
    void setPlayerId(int id) override { myPlayerId_ = id; }
    void setLabelVisible(bool visible) override;

    bool screenOpen() const { return open_; }
    void CreateMainBg();
    void closePanel();
    void ReListOfTeam();
    void RefMyTeam(const contacts::TeamData& data);
    void showTeamLabel(const contacts::TeamData* data);
    void clearTeamList();
    void clearMyTeam();
    void CreateTSBg();
    void closeVoteDialog();

    // ---- state, for the owner and the checks
    const std::vector<contacts::TeamData>& teams() const { return teams_; }
    int teamType() const { return teamType_; }
    int myLeaderId() const { return myLeaderId_; }
    I_GUIImage* mainFrame() const { return mainFrame_; }
    I_GUIImage* listArea() const { return listArea_; }
    I_GUIImage* myTeamArea() const { return myTeamArea_; }
    UIButton* leaveButton() const { return leaveButton_; }
    I_GUIImage* voteDialog() const { return voteDialog_; }
    I_Text* voteText() const { return voteText_; }
    I_Text* teamLabel() const { return teamLabel_; }
    const std::vector<std::unique_ptr<LightButton>>& typeButtons() const { return typeButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& fixedButtons() const { return fixedButtons_; }
    const std::vector<std::unique_ptr<SelectButton>>& joinButtons() const { return joinButtons_; }
    const std::vector<std::unique_ptr<SelectButton>>& kickButtons() const { return kickButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& voteButtons() const { return voteButtons_; }
    const std::vector<I_GUIImage*>& rowBars() const { return rowBars_; }
    // The member rows of the own team, top to bottom.
    const std::vector<I_GUIImage*>& myRows() const { return myRows_; }
    std::vector<std::wstring> textsUnder(I_GUIImage* parent) const;

private:
    void openScreen();
    void closeScreen();
    void onAllTeams(const void* data, int len);
    void onOneTeam(const void* data, int len);
    void onTeamState(const void* data, int len);
    void onVoteState(const void* data, int len);
    void onDecline(const void* data, int len);
    void dragTeamList(bool down, float x, float y);
    void moveRows(int dy);

    // The join button: "add_to_team", with a tip when the team is listed full.
    void join(int leaderId);
    void sendInt(const wchar_t* name, int value);
    void sendNone(const wchar_t* name);
    void requestTeams(int type, bool find = true);
    void tip(const wchar_t* key);
    void tipText(const std::wstring& text);
    std::wstring localText(const wchar_t* key) const;
    Rect2D scaled(const Rect2D& design) const;
    I_GUIImage* image(const std::wstring& file, const Rect2D& design, I_GUIImage* parent);
    I_Text* text(const std::wstring& text, const Rect2D& design, I_GUIBase* parent, int fontSize);
    std::unique_ptr<UIButton> makeButton(const std::wstring& normal, const std::wstring& pressed,
                                         const Rect2D& design, I_GUIImage* parent, std::function<void()> action);
    std::function<void(bool)> deferred(std::function<void()> action);
    bool runPending();

    I_gEngine* engine_ = nullptr;
    I_NetClient* net_ = nullptr;
    bool started_ = false;
    float scale_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;

    bool open_ = false;
    int selectedTeamId_ = 0, selectedMemberId_ = 0;
    int myLeaderId_ = 0, myPlayerId_ = 0, teamType_ = 0;
    std::vector<contacts::TeamData> teams_;
    bool labelShown_ = true;

    I_GUIImage* mainFrame_ = nullptr;
    I_GUIImage* listArea_ = nullptr;
    I_GUIImage* myTeamArea_ = nullptr;
    I_Text* teamLabel_ = nullptr;
    I_GUIImage* voteDialog_ = nullptr;
    I_Text* voteText_ = nullptr;
    std::vector<std::unique_ptr<UIButton>> voteButtons_;
    std::vector<std::unique_ptr<SelectButton>> joinButtons_, kickButtons_;
    std::vector<std::unique_ptr<LightButton>> typeButtons_;
    std::vector<std::unique_ptr<UIButton>> fixedButtons_;
    UIButton* leaveButton_ = nullptr; // the own team's, among the fixed buttons while it shows
    std::vector<I_GUIImage*> rowBars_, myRows_;
    std::vector<I_Text*> listTexts_, myTexts_; // removed before the rows that hold them

    bool dragging_ = false;
    int lastY_ = 0, rowTop_ = 0, rowBottom_ = 0;

    std::function<void()> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
