// The ranking boards (I_rankingList): three boards kept by the server, their
// rows with a visit button on every row but the player's own, the player's
// own rank and accumulated value, and the drag scrolling of the rows. The
// board records and what a board reply makes of them are plain functions
// (ranking::), so the rows and the own rank can be checked without a screen.
#pragma once

#include "contracts/I_rankingList.h"

#include "engine/gui/Rect2D.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_gEngine;
class I_GUIImage;
class I_NetClient;
class I_Text;
class LightButton;
class SelectButtonWithTxt;
class UIButton;

namespace ranking {

// One board entry as the server sends it (44 bytes, little-endian).
struct RankEntry {
    std::int32_t id = 0;    // a player id (home board) or a family id (family boards)
    std::string name;       // GBK, without the terminator
    std::int32_t level = 0;
    std::int32_t value = 0; // likes or merit accumulated
    static constexpr int kSize = 44;
};

// n = len / 44 entries; trailing bytes ignored.
std::vector<RankEntry> readEntries(const void* data, int len);

// What a board reply shows: the listed entries (value not 0; an empty name
// becomes the id in decimal) and the player's rank, counted over every entry
// received, listed or not (0: not on the board).
struct Board {
    std::vector<RankEntry> rows;
    int ownRank = 0;
};
Board makeBoard(const std::vector<RankEntry>& received, int ownId);

// The boards: 0 home likes, 1 family likes, 2 family merit.
enum BoardKind : int { HomeLikes = 0, FamilyLikes = 1, FamilyMerit = 2 };

} // namespace ranking

class rankingList : public I_rankingList {
public:
    rankingList();
    ~rankingList() override;

    // I_HudPanel: open is the X key's opening, on the home-likes board.
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return isOpen_; }
    void open() override
    {
        openPanel();
        showHomeLikeRank();
    }
    void close() override { closePanel(); }

    // I_rankingList
    void start() override;
    void openPanel() override;
    void closePanel() override;
    void showHomeLikeRank() override;
    void showFamilyMeritRank() override;
    void setMyPlayerId(int id) override { myPlayerId_ = id; }
    void setMyFamilyId(int id) override { myFamilyId_ = id; }

    // Board selection of a tab or of the two operations above; a tab of the
    // board shown does nothing unless `always`.
    void selectBoard(int board, bool always);

    // State, for the checks.
    int board() const { return board_; }
    int visitKind() const { return visitKind_; }
    const std::wstring& myRankText() const { return myRankText_; }
    const std::wstring& myValueText() const { return myValueText_; }
    int selfId() const { return selfId_; }
    const std::vector<ranking::RankEntry>& entries() const { return entries_; }
    I_GUIImage* panel() const { return panel_; }
    I_GUIImage* listArea() const { return listArea_; }
    I_Text* rankText() const { return rankText_; }
    I_Text* valueText() const { return valueText_; }
    UIButton* closeButton() const { return closeButton_.get(); }
    const std::vector<std::unique_ptr<LightButton>>& tabs() const { return tabs_; }
    struct Row {
        std::unique_ptr<SelectButtonWithTxt> button;
        int id = 0;
        bool visit = false; // the row's visit button, else the row itself
    };
    const std::vector<Row>& rows() const { return rows_; }
    // The texts inside row `i` (name, level, value, rank), for the checks.
    std::vector<std::wstring> rowTexts(std::size_t i) const;

private:
    void onBoard(int kind, const void* data, int len);
    void onOwnHomeLikes(const void* data, int len);
    void showValue(const std::wstring& text);
    void createBoardPanel();
    void creatRankButton();
    void creatRanklist();
    void clearRows();
    void visit(int id);
    void sendFamilyVisit(int id);
    bool dragRows(bool down, float x, float y);
    void moveRows(int dy);
    Rect2D scaled(const Rect2D& design) const;
    std::wstring localText(const wchar_t* key) const;
    std::wstring image(const std::wstring& file) const;

    I_gEngine* engine_ = nullptr;
    I_NetClient* net_ = nullptr;
    bool started_ = false;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    bool isOpen_ = false;
    int board_ = 0;
    int visitKind_ = 0;
    std::wstring myRankText_, myValueText_;
    int myPlayerId_ = 0, myFamilyId_ = 0;
    int selfId_ = 0;
    std::vector<ranking::RankEntry> entries_;
    I_GUIImage* panel_ = nullptr;
    I_GUIImage* listArea_ = nullptr;
    I_Text* rankText_ = nullptr;
    I_Text* valueText_ = nullptr;
    std::unique_ptr<UIButton> closeButton_;
    std::vector<std::unique_ptr<LightButton>> tabs_;
    std::vector<Row> rows_;
    bool dragging_ = false;
    int lastY_ = 0;
    int rowTop_ = 0, rowBottom_ = 0;
    // A click only records its action; it runs once the widget is done with
    // the touch, since closing the screen deletes that widget.
    std::function<void()> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
