#!/usr/bin/env python3
"""The HUD played end to end: the real cubeclient against the local test peer
with the roles of scripts/play, in the X display of $DISPLAY (1280 x 720
window), driven with injected X input (xdotool). The player starts on the
newbie task: the guide's card lies clear of the side bar, a drag that begins
on it leaves the view alone, and it hides under a window. An apple picked on
the hotbar is eaten with the left button held on the world (the eat bar
shows, the peer takes the apple and raises hunger). Every panel's key, then
Esc three times: the first Esc closes the panel alone, the second opens the
exit dialog, the third closes it, and the HUD (side bar, jump button,
hotbar) is whole after each; N in the main world runs the return bar and then
only brings the HUD back. One window at a time: H and O open nothing over the chat window, whose
one Esc closes it alone; Esc closes the options' help page without an exit
dialog; 继续游戏 leaves the side bar as Esc does; the SDK's floating button
stands aside over the store; a click on the hotbar's arrow places nothing.
The home screen's id field takes the typed keys (J and O too), Esc
leaves it before the next closes the screen, and it opens again empty. F
hides the open chat window with the HUD and F brings it back. The way home
(J, 返回家园) and N back to the main world each end with the HUD whole. The
SDK's floating button dropped on the hotbar comes to rest beside it. Then
切换账号 in the world (the floating button, 主页, 切换账号, 确定): the program
starts again in its own process under its own name, keeping its data folder
while a second program is started on it every 0.1 s and once each time the
restart is held (as its old window closes, and after its exec), a second account is
registered on its sign-in and enters its own world. A screenshot of each
stage is kept in the output folder.

    hud_e2e.py --program BIN --resources DIR --out DIR --part panels|more_panels|windows|switch

Exit status 0 on success, 1 on a failed stage, 77 when the world cannot start
in this build (the program has no fight module)."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_e2e import (EXIT_QUIT, PEER, QUICK_LOGIN_AREA, QUICK_ORANGE, SKIP, START, Events, Failure,  # noqa: E402
                      Screen, bounding_box, near, seed_options, served, server_list_check, wait_for, white,
                      write_sdk_config)

# The peer's bag: planks in the first hotbar cell, apples in the second.
APPLE = 6101
BAG = "[[0, 5, 20], [1, %d, 5], [2, 5002, 1, 60], [10, 4, 64]]" % APPLE
# The hotbar's second cell at 1280 x 720.
APPLE_CELL = (570, 660)
# The eat bar: the return-home bar's pictures above the hotbar, in the middle,
# its amber fill shrinking as the apple is eaten.
EAT_BAR = (457, 575, 366, 30)
EAT_FILL = (0xF2, 0xB2, 0x33)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def side_first_row(shot):
    """The slate of the side bar's first row of buttons (upper right)."""
    return shot.count((625, 15, 640, 60), near((0x2E, 0x3E, 0x51), 12))


def side_second_row(shot):
    return shot.count((625, 98, 640, 60), near((0x2E, 0x3E, 0x51), 12))


def hotbar(shot):
    return shot.count((440, 625, 400, 70), near((0x2B, 0x3A, 0x4A), 30))


def jump_button(shot):
    """The white arrow of the jump button (lower right)."""
    return shot.count((1110, 550, 100, 100), white)


def exit_dialog(shot):
    """The exit dialog's red quit button (in the middle) with the side bar's
    second row that opens with it."""
    red = shot.count(EXIT_QUIT, lambda p: p[0] > 180 and p[1] < 120 and p[2] < 120)
    return red > 8000 and side_second_row(shot) > 3000


def hud_as(shot, full):
    """The side bar's first row and the hotbar as they were in the world before
    any panel opened (full: those counts); a panel over them changes both."""
    return all(0.8 * full[k] < n < 1.25 * full[k] for k, n in (("side", side_first_row(shot)),
                                                                ("hotbar", hotbar(shot)),
                                                                ("jump", jump_button(shot))))


def hud_whole(shot, full):
    """The HUD as it was, the side bar's second row folded, no exit dialog."""
    return hud_as(shot, full) and not exit_dialog(shot) and side_second_row(shot) < 500


def enter_world(args, run, screen, events, env, data):
    """Signs in through quick login, enters the first server and picks the
    keys scheme: gives the client process once the HUD is over the world."""
    listening = events.find(lambda e: e.get("ev") == "listening")[0]
    client_out = open(os.path.join(run, "client.out"), "wb")
    client = subprocess.Popen([args.program, "--center", "127.0.0.1:%d" % listening["central"],
                               "--announcement", "127.0.0.1:%d" % listening["web"],
                               "--resources", args.resources, "--data", data],
                              stdout=client_out, stderr=subprocess.STDOUT, env=env)

    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    def quick_button():
        alive()
        shot = screen.shot("1_quick_login")
        box = bounding_box(shot, QUICK_LOGIN_AREA, near(QUICK_ORANGE, 30))
        return box if box and box[2] > 100 and box[3] > 20 else None
    box = wait_for("the quick-login screen", quick_button, 120)
    subprocess.run(["xdotool", "mousemove", str(box[0] + box[2] // 2), str(box[1] + box[3] // 2), "click", "1"],
                   check=True)
    wait_for("the server list request", lambda: alive() or events.find(served("server list")), 60)

    wait_for("the server list", server_list_check(screen, "2_server_list", alive, rows=False), 60)
    # The first row selected, then OK.
    subprocess.run(["xdotool", "mousemove", "600", "123", "click", "1", "sleep", "0.3",
                    "mousemove", "638", "664", "click", "1"], check=True)
    wait_for("the map entry and the first chunks", lambda: alive() or events.find(served("chunk")), 120)

    def choice():
        alive()
        shot = screen.shot("3_scheme_choice")
        return (shot.count((360, 150, 70, 200), near((48, 63, 78), 12)) > 10000 and
                shot.count((600, 525, 80, 36), near((93, 170, 60), 20)) > 1500 and shot)
    wait_for("the choice of the control scheme", choice, 90)
    subprocess.run(["xdotool", "mousemove", "760", "452", "click", "1", "sleep", "0.3",
                    "mousemove", "638", "543", "click", "1"], check=True)

    def world():
        alive()
        shot = screen.shot("3_world_hud")
        return (shot.count((360, 150, 70, 200), near((48, 63, 78), 12)) < 1000 and hotbar(shot) > 4000 and
                side_first_row(shot) > 3000 and jump_button(shot) > 1000 and shot)
    shot = wait_for("the HUD and hotbar over the world", world, 120)
    screen.keep()
    return client, alive, shot


# The newbie guide's card at 1280 x 720 (the player starts on the newbie
# task): right of the status panel and its task line, left of the side bar.
GUIDE_CARD = (200, 10, 280, 210)
CARD_SLATE = (42, 57, 73)


def guide_card(screen, events, alive):
    """The guide's card lies clear of the side bar, takes its own clicks (the
    held planks are not placed through it) and hides under a window."""
    def card(shown, name):
        def check():
            alive()
            shot = screen.shot(name)
            n = shot.count(GUIDE_CARD, near(CARD_SLATE, 14))
            return (n > 20000 if shown else n < 5000) and shot
        return check
    shot = wait_for("the guide's card", card(True, "4_guide_card"), 60)
    screen.keep()
    # Below the side bar's row: the card ends well left of where the bar begins.
    box = bounding_box(shot, (180, 95, 480, 165), near(CARD_SLATE, 14))
    if not box or box[0] + box[2] > 600:
        raise Failure("the guide's card reaches under the side bar: %r" % (box,))
    # A drag that begins on the card stays there: the view does not turn (the
    # hills on the horizon stay where they were).
    horizon = (420, 300, 640, 100)
    before = screen.shot("4_guide_before_drag").pixels(*horizon)
    x, y = GUIDE_CARD[0] + GUIDE_CARD[2] // 2, GUIDE_CARD[1] + GUIDE_CARD[3] // 2
    drag = ["mousemove", str(x), str(y), "mousedown", "1"]
    for i in range(1, 11):
        drag += ["mousemove", str(x + 30 * i), str(y), "sleep", "0.05"]
    subprocess.run(["xdotool", *drag, "mouseup", "1"], check=True)
    time.sleep(1.5)  # a check that nothing moves: a turn would show within a few frames
    after = screen.shot("4_guide_after_drag").pixels(*horizon)
    moved = sum(1 for a, b in zip(before, after) if max(abs(p - q) for p, q in zip(a, b)) > 40)
    if moved > len(before) // 5:
        screen.keep()
        raise Failure("a drag on the guide's card turned the view (%d pixels changed)" % moved)
    key("o")
    wait_for("the card under the options", card(False, "4_guide_under_options"), 60)
    key("Escape")
    wait_for("the card back after the options", card(True, "4_guide_back"), 60)
    print("stage: the guide's card")


def eat(screen, events, alive):
    """The apple's cell picked, then the left button held on the world: the eat
    bar runs, and the peer takes the apple and raises hunger."""
    subprocess.run(["xdotool", "mousemove", str(APPLE_CELL[0]), str(APPLE_CELL[1]), "click", "1"], check=True)
    wait_for("the apple held", lambda: alive() or events.find(
        lambda e: e.get("id") == 21 and (e.get("fields") or {}).get("cmdType") == "使用道具"), 60)
    bar_colour = near(EAT_FILL, 30)
    before = screen.shot("4_before_eating").count(EAT_BAR, bar_colour)
    for attempt in range(3):
        subprocess.run(["xdotool", "mousemove", "900", "300", "mousedown", "1"], check=True)
        try:
            def bar():
                alive()
                shot = screen.shot("4_eating")
                return shot.count(EAT_BAR, bar_colour) > before + 300 and shot
            wait_for("the eat bar", bar, 20, step=0.1)
            screen.keep()
            wait_for("the peer to take the apple", lambda: alive() or events.find(
                lambda e: served("eat")(e) and e.get("item") == APPLE), 20)
            break
        except Failure:
            if attempt == 2:
                raise
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
    if events.find(lambda e: e.get("id") in (13, 18) and "fields" in e):
        raise Failure("holding the apple dug the ground")
    print("stage: eaten")


# Each panel's key, the panel's name and the roles it needs from the peer.
PANEL_KEYS = [("e", "inventory"), ("p", "store"), ("o", "options"), ("k", "family"), ("j", "home"),
              ("x", "ranking"), ("y", "events"), ("h", "activities"), ("r", "online rewards"),
              ("u", "sign-in"), ("i", "friends"), ("t", "team")]


def esc_walk(screen, alive, full, panels, with_n):
    """Each of these panels' key, then Esc three times: one thing closes at a
    time; then, with `with_n`, N in the main world."""
    def whole(name):
        def check():
            alive()
            shot = screen.shot("5_" + name)
            return hud_whole(shot, full) and shot
        return check

    for k, name in panels:
        tag = name.replace(" ", "_")
        key(k)

        def opened():
            alive()
            shot = screen.shot("5_%s_open" % tag)
            # A panel hides the HUD, or lies over it.
            return not hud_as(shot, full) and shot
        wait_for("the %s to open on %s" % (name, k.upper()), opened, 60)
        screen.keep()
        key("Escape")
        wait_for("the %s to close on Esc with the HUD whole" % name, whole(tag + "_closed"), 60)
        # The first Esc closed the panel alone: no exit dialog came with it.
        time.sleep(0.5)  # a check that nothing more shows: a late exit dialog would within a few frames
        shot = screen.shot("5_%s_closed" % tag)
        if exit_dialog(shot) or not hud_whole(shot, full):
            screen.keep()
            raise Failure("the Esc that closed the %s did more than that" % name)
        key("Escape")

        def dialog():
            alive()
            shot = screen.shot("5_%s_exit" % tag)
            return exit_dialog(shot) and side_second_row(shot) > 3000 and shot
        wait_for("the exit dialog after the %s" % name, dialog, 60)
        key("Escape")
        wait_for("the exit dialog to close with the HUD whole after the %s" % name, whole(tag + "_exit_closed"), 60)
        print("stage: %s, Esc, Esc, Esc" % name)
    if not with_n:
        return

    # N in the main world: the return bar runs, then only the HUD comes back
    # (no map change); the next Esc is the exit dialog's.
    key("n")

    def bar():
        alive()
        shot = screen.shot("5_n_bar")
        return shot.count(EAT_BAR, near(EAT_FILL, 30)) > 300 and shot
    wait_for("the return bar after N in the main world", bar, 30, step=0.1)
    screen.keep()

    def done():
        alive()
        shot = screen.shot("5_n_done")
        return shot.count(EAT_BAR, near(EAT_FILL, 30)) < 50 and hud_whole(shot, full) and shot
    wait_for("the HUD whole once N's bar has run", done, 60)
    screen.keep()
    key("Escape")
    wait_for("the exit dialog after N", lambda: alive() or exit_dialog(screen.shot("5_n_exit")), 60)
    key("Escape")
    wait_for("the HUD whole after N and Esc, Esc", whole("n_esc"), 60)
    print("stage: N in the main world, Esc, Esc")


# The side bar's chat button, the options' help button and the exit dialog's
# continue button at 1280 x 720.
CHAT_BUTTON = (1134, 46)
HELP_BUTTON = (207, 546)
CONTINUE_BUTTON = (640, 230)
# Where the SDK's floating button rests at the right edge.
FLOAT_BUTTON_AREA = (1150, 200, 130, 300)
# The hotbar's right arrow, and its first cell (the planks).
RIGHT_ARROW = (888, 658)
PLANK_CELL = (476, 660)


def one_window_at_a_time(screen, events, alive, full):
    """One window takes the keys and one Esc closes it; every way of closing
    leaves the same HUD; the SDK's button stands aside over a window; the
    hotbar's arrow is a button of the hotbar."""
    def whole(name):
        def check():
            alive()
            shot = screen.shot(name)
            return hud_whole(shot, full) and shot
        return check

    def covered(name):
        def check():
            alive()
            shot = screen.shot(name)
            return not hud_as(shot, full) and shot
        return check

    def click(x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)

    # The chat window (its field not focused): H and O open nothing over it,
    # and the one Esc closes it alone, with the HUD whole and no exit dialog.
    click(*CHAT_BUTTON)
    wait_for("the chat window", covered("8_chat"), 60)
    screen.keep()
    for k in ("h", "o"):
        key(k)
    time.sleep(1.0)  # a check that nothing opens: a window would show within a few frames
    screen.shot("8_chat_after_h_o")
    screen.keep()
    key("Escape")
    wait_for("the chat to close on one Esc with the HUD whole", whole("8_chat_closed"), 60)
    time.sleep(0.5)  # a check that nothing more shows: a late exit dialog would within a few frames
    shot = screen.shot("8_chat_closed")
    if exit_dialog(shot) or not hud_whole(shot, full):
        screen.keep()
        raise Failure("a window opened over the chat, or its Esc did more than close it")
    print("stage: H and O with the chat open, Esc")

    # The options' help page is the options': Esc closes it, with no exit dialog.
    key("o")
    shot = wait_for("the options", covered("8_options"), 60)
    middle = (240, 120, 800, 480)
    before = shot.pixels(*middle)
    click(*HELP_BUTTON)

    def help_page():
        alive()
        shot = screen.shot("8_help")
        after = shot.pixels(*middle)
        changed = sum(1 for a, b in zip(before, after) if max(abs(p - q) for p, q in zip(a, b)) > 40)
        return changed > len(before) // 4 and shot
    wait_for("the help page", help_page, 60)
    screen.keep()
    key("Escape")
    wait_for("the help page to close on Esc with the HUD whole", whole("8_help_closed"), 60)
    time.sleep(0.5)  # a check that nothing more shows: a late exit dialog would within a few frames
    shot = screen.shot("8_help_closed")
    if exit_dialog(shot):
        screen.keep()
        raise Failure("the Esc on the help page opened the exit dialog")
    print("stage: O, help, Esc")

    # Continue leaves the side bar as Esc does: its second row folded.
    key("Escape")
    wait_for("the exit dialog", lambda: alive() or exit_dialog(screen.shot("8_exit")), 60)
    click(*CONTINUE_BUTTON)
    wait_for("continue to close the dialog with the HUD as Esc leaves it", whole("8_continued"), 60)
    screen.keep()
    print("stage: Esc, continue")

    # The SDK's floating button stands aside while the store is open.
    def float_button(shown):
        def check():
            alive()
            box = bounding_box(screen.shot("8_float_button"), FLOAT_BUTTON_AREA, near(QUICK_ORANGE, 30))
            there = bool(box and box[2] > 20 and box[3] > 20)
            return there == shown
        return check
    wait_for("the floating button at the right edge", float_button(True), 60)
    key("p")
    wait_for("the store", covered("8_store"), 60)
    wait_for("the floating button to stand aside over the store", float_button(False), 30)
    screen.keep()
    key("Escape")
    wait_for("the store to close", whole("8_store_closed"), 60)
    wait_for("the floating button back", float_button(True), 30)
    print("stage: the floating button stands aside over the store")

    # The hotbar's right arrow with the planks held: the strip slides, and
    # nothing is placed in the world through the arrow.
    def picked(e):
        return e.get("id") == 21 and (e.get("fields") or {}).get("cmdType") == "使用道具"
    picks = len(events.find(picked))
    click(*PLANK_CELL)
    wait_for("the planks picked", lambda: alive() or len(events.find(picked)) > picks, 30)
    placed = len(events.find(lambda e: e.get("id") == 12 and "fields" in e))
    click(*RIGHT_ARROW)
    time.sleep(2.0)  # a check that nothing is placed: a placement reaches the peer well within this
    if len(events.find(lambda e: e.get("id") == 12 and "fields" in e)) != placed:
        screen.shot("8_arrow")
        screen.keep()
        raise Failure("a click on the hotbar's arrow placed a cube")
    print("stage: the hotbar's arrow")


# The chat window's middle at 1280 x 720 (the window is 776 x 601, centred).
CHAT_MIDDLE = (300, 120, 680, 480)


def chat_with_hud(screen, alive, full):
    """F hides the HUD and the open chat window with it; F again brings the
    window back as it was, and its one Esc closes it with the HUD whole."""
    def whole(name):
        def check():
            alive()
            shot = screen.shot(name)
            return hud_whole(shot, full) and shot
        return check

    def changed(a, b):
        return sum(1 for p, q in zip(a, b) if max(abs(x - y) for x, y in zip(p, q)) > 40)

    world = wait_for("the HUD whole before the chat", whole("9_before_chat"), 60).pixels(*CHAT_MIDDLE)
    subprocess.run(["xdotool", "mousemove", str(CHAT_BUTTON[0]), str(CHAT_BUTTON[1]), "click", "1"], check=True)

    def chat_shown():
        alive()
        shot = screen.shot("9_chat")
        return not hud_as(shot, full) and changed(world, shot.pixels(*CHAT_MIDDLE)) > len(world) // 4 and shot
    window = wait_for("the chat window", chat_shown, 60).pixels(*CHAT_MIDDLE)
    screen.keep()
    key("f")

    def all_hidden():
        alive()
        shot = screen.shot("9_chat_f")
        middle = shot.pixels(*CHAT_MIDDLE)
        return (side_first_row(shot) < 500 and hotbar(shot) < 1000 and
                changed(window, middle) > len(window) // 4 and changed(world, middle) < len(world) // 10 and shot)
    wait_for("F to hide the chat window with the HUD", all_hidden, 60)
    screen.keep()
    key("f")

    def back():
        alive()
        shot = screen.shot("9_chat_f_f")
        return changed(window, shot.pixels(*CHAT_MIDDLE)) < len(window) // 10 and not hud_as(shot, full) and shot
    wait_for("F again to bring the chat window back over a hidden HUD", back, 60)
    screen.keep()
    key("Escape")
    wait_for("the chat to close on Esc with the HUD whole", whole("9_chat_closed"), 60)
    print("stage: F with the chat open, F, Esc")


# The home screen's way home at 1280 x 720 (its 返回家园 button).
HOME_RETURN_BUTTON = (886, 583)


def guide_card_shown(shot):
    return shot.count(GUIDE_CARD, near(CARD_SLATE, 14)) > 20000


def map_change(screen, events, alive, full):
    """J and the home screen's way home, then N: each way runs the back bar,
    the peer moves the player into the own home and back to the main world,
    and each map is entered with the HUD as it was (side bar, jump button,
    hotbar, the guide's card)."""
    def whole(name):
        def check():
            alive()
            shot = screen.shot(name)
            return hud_whole(shot, full) and guide_card_shown(shot) and shot
        return check

    homes = len(events.find(lambda e: served("home")(e) and e.get("request") == "enter" and e.get("home") != 0))
    key("j")

    def home_screen():
        alive()
        shot = screen.shot("10_home_screen")
        return not hud_as(shot, full) and shot
    wait_for("the home screen", home_screen, 60)
    subprocess.run(["xdotool", "mousemove", str(HOME_RETURN_BUTTON[0]), str(HOME_RETURN_BUTTON[1]), "click", "1"],
                   check=True)
    wait_for("the way home to reach the own home", lambda: alive() or len(events.find(
        lambda e: served("home")(e) and e.get("request") == "enter" and e.get("home") != 0)) > homes, 60)
    wait_for("the HUD whole in the home", whole("10_in_home"), 60)
    screen.keep()
    print("stage: J, the way home, the HUD whole in the home")

    mains = len(events.find(lambda e: served("home")(e) and e.get("request") == "enter" and e.get("home") == 0))
    key("n")
    wait_for("N to lead back to the main world", lambda: alive() or len(events.find(
        lambda e: served("home")(e) and e.get("request") == "enter" and e.get("home") == 0)) > mains, 60)
    wait_for("the HUD whole in the main world", whole("10_back_in_world"), 60)
    screen.keep()
    print("stage: N, the HUD whole in the main world")


# The home screen's id field at 1280 x 720 (its white box), where the typed
# digits show in dark letters.
HOME_FIELD = (486, 183, 196, 34)


def home_field(screen, alive, full):
    """The home screen's id field takes the typed keys (J and O too) while it
    has the keyboard; Esc leaves the field, the next Esc closes the screen, and
    the screen opens again with the field empty."""
    def letters(shot):
        return shot.count(HOME_FIELD, lambda p: max(p) < 110)

    def panel_open(name):
        def check():
            alive()
            shot = screen.shot(name)
            return not hud_as(shot, full) and not exit_dialog(shot) and shot
        return check

    key("j")
    empty = letters(wait_for("the home screen", panel_open("6_home"), 60))
    subprocess.run(["xdotool", "mousemove", str(HOME_FIELD[0] + 90), str(HOME_FIELD[1] + 17), "click", "1",
                    "sleep", "0.5", "type", "--delay", "100", "2001"], check=True)

    def typed(more):
        def check():
            shot = panel_open("6_home_typed")()
            return shot and letters(shot) > more + 40 and shot
        return check
    digits = letters(wait_for("the typed id in the field", typed(empty), 60))
    screen.keep()
    key("j")
    key("o")
    wait_for("J and O typed into the field, the screen kept", typed(digits), 60)
    screen.keep()
    key("Escape")
    time.sleep(0.5)  # a check that nothing closes: a wrong close would show within a few frames
    wait_for("the screen kept after the Esc that left the field", panel_open("6_home_esc"), 60)
    screen.keep()
    key("Escape")

    def closed():
        alive()
        shot = screen.shot("6_home_closed")
        return hud_whole(shot, full) and shot
    wait_for("the home screen to close on the second Esc", closed, 60)
    key("j")

    def reopened():
        shot = panel_open("6_home_again")()
        return shot and letters(shot) < empty + 20 and shot
    wait_for("the home screen again with an empty field", reopened, 60)
    screen.keep()
    key("Escape")
    wait_for("the home screen to close", closed, 60)
    print("stage: the home screen's id field")


# The hotbar with its bars at 1280 x 720.
HOTBAR = (428, 600, 424, 120)


def orange_button(screen, name, rect, alive):
    """A check for `wait_for`: the box of an orange button of the SDK's (the
    floating button, its menu's entries) inside `rect`, on a screenshot kept
    as `name`."""
    def check():
        alive()
        box = bounding_box(screen.shot(name), rect, near(QUICK_ORANGE, 30))
        return box if box and box[2] > 20 and box[3] > 20 else None
    return check


def toolbar_drop(screen, alive):
    """The SDK's floating button dragged onto the hotbar comes to rest beside it."""
    def button(rect):
        return orange_button(screen, "7_toolbar", rect, alive)
    box = wait_for("the floating button at the right edge", button((1150, 200, 130, 300)), 60)
    x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
    drag = ["mousemove", str(x), str(y), "mousedown", "1"]
    for i in range(1, 11):
        drag += ["mousemove", str(x + (640 - x) * i // 10), str(y + (680 - y) * i // 10), "sleep", "0.05"]
    subprocess.run(["xdotool", *drag, "mouseup", "1"], check=True)

    seen = []

    def rested():
        # The same place on two pictures a second apart: at rest.
        box = button((0, 0, 1280, 720))()
        seen.append(box)
        return box if len(seen) > 1 and box and seen[-2] == box else None
    box = wait_for("the floating button to come to rest", rested, 60, step=1.0)
    screen.keep()
    hx, hy, hw, hh = HOTBAR
    if box[0] < hx + hw and hx < box[0] + box[2] and box[1] < hy + hh and hy < box[1] + box[3]:
        raise Failure("the floating button came to rest on the hotbar: %r" % (box,))
    print("stage: the floating button beside the hotbar", box)


# The SDK's pages at 1280 x 720, told apart by where their orange button lies
# (its top): the returning player's "进入游戏", the quick login's "快速游戏", the
# account sign-in's "登录" and the registration's "注册并进入游戏".
SDK_PAGES = {"returning": 337, "quick login": 238, "account sign-in": 414, "registration": 489}
SDK_BLUE = (0, 110, 180)
ALERT = (437, 255, 405, 210)
ALERT_GREY = (246, 246, 246)


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


class SecondStarts:
    """A second program started on the game's data folder every 0.1 s (as a
    launcher retrying, or a double click, does) while the game starts again:
    each must be refused as the folder is in use; one that got past the
    folder's check ends at the window (no display) and is counted. A quick
    restart can be over before a few have started: the starts go on past it
    until `least` have been made, each still refused by the new run."""

    def __init__(self, args, data):
        self.cmd = [args.program, "--resources", args.resources, "--data", data]
        self.env = self.quiet_env()
        self.stop = threading.Event()
        self.runs = []
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    @staticmethod
    def quiet_env():
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def loop(self):
        while not self.stop.wait(0.1):
            if sum(1 for p in self.runs if p.poll() is None) < 8:
                self.runs.append(subprocess.Popen(self.cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                                  env=self.env))

    def end(self, least):
        """How many started, at least `least` unless the deadline passed first;
        raises when one of them took the folder."""
        deadline = time.monotonic() + 60
        while len(self.runs) < least and time.monotonic() < deadline:
            time.sleep(0.05)
        self.stop.set()
        self.thread.join()
        for p in self.runs:
            refused(p)
        return len(self.runs)


def refused(p):
    """Waits for a second program; raises unless the data folder in use sent it away."""
    out = p.communicate(timeout=120)[0].decode("utf-8", "replace")
    if p.returncode != 1 or "another cubeclient is running on it" not in out:
        raise Failure("a second program took the data folder (status %s):\n%s" % (p.returncode, out[-2000:]))


def game_window():
    """The game's window (the one window of the display that bears the
    program's name and holds the 1280 x 720 game), None while there is none."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^cubeclient"], capture_output=True,
                           text=True).stdout.split()
    for w in found:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", w], capture_output=True,
                                  text=True).stdout
        size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if int(size.get("WIDTH", 0)) >= 1280 and int(size.get("HEIGHT", 0)) >= 720:
            return w
    return None


def window_gone(window):
    return subprocess.run(["xwininfo", "-id", window], capture_output=True).returncode != 0


def exec_done(pid):
    """The process runs the program anew: its exec handed the data folder's
    locks over in the new run's environment."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return b"CUBECLIENT_HANDED_LOCKS=" in f.read()
    except OSError:
        return False


def held_start(args, data, client, screen, restarted, name):
    """The game held (SIGSTOP) where it is in its restart; a second program
    started on its data folder meanwhile must be refused, then the game goes
    on. True when the hold came during the restart itself (the new run's
    sign-in not on the screen yet)."""
    os.kill(client.pid, signal.SIGSTOP)
    try:
        def stopped():
            with open("/proc/%d/stat" % client.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] in ("T", "t")
        wait_for("the game held", stopped, 30, 0.01)
        during = not restarted()
        screen.shot("11_held_" + name.replace(" ", "_"))
        screen.keep()
        p = subprocess.Popen([args.program, "--resources", args.resources, "--data", data], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, env=SecondStarts.quiet_env())
        refused(p)
    finally:
        os.kill(client.pid, signal.SIGCONT)
    print("stage: 切换账号 in the world: a second program refused with the game held at %s%s"
          % (name, "" if during else " (the new run's sign-in already up)"))
    return during


def switch_account(args, screen, events, client, alive, full, data):
    """切换账号 in the world through the SDK's floating button, its menu's 主页
    and the user centre: the program starts again in its own process, under
    its own name, on the sign-in; a second account registered there ("账号登录",
    "手机注册", the code the local publisher writes out) gets its own server
    list and enters its own world, with the HUD whole."""
    logins = [e["account"] for e in events.find(served("login"))]

    def button(rect):
        return orange_button(screen, "11_float_button", rect, alive)
    box = wait_for("the floating button", button((0, 0, 1280, 720)), 60)
    click(box[0] + box[2] // 2, box[1] + box[3] // 2)
    home = wait_for("the floating button's menu", button((504, 225, 270, 270)), 30)
    # The menu is a window over the world: the guide's card goes with the HUD.
    wait_for("the guide's card to go under the floating button's menu",
             lambda: alive() or not guide_card_shown(screen.shot("11_float_menu")), 30)
    screen.keep()
    click(home[0] + home[2] // 2, home[1] + home[3] // 2)

    def centre():
        alive()
        shot = screen.shot("11_user_centre")
        return shot.count((295, 60, 690, 72), near(SDK_BLUE, 12)) > 25000 and shot
    wait_for("the user centre", centre, 30)
    screen.keep()
    click(902, 96)  # 切换账号

    def alert():
        alive()
        return screen.shot("11_switch_question").count(ALERT, near(ALERT_GREY, 3)) > 40000
    wait_for("the question whether to switch", alert, 30)
    window = wait_for("the game's window", lambda: alive() or game_window(), 30)

    def page(name):
        def check():
            if client.poll() is not None:
                raise Failure("the client ended with status %s" % client.returncode)
            shot = screen.shot("11_" + name.replace(" ", "_"))
            box = bounding_box(shot, QUICK_LOGIN_AREA, near(QUICK_ORANGE, 30))
            return box and box[2] > 300 and abs(box[1] - SDK_PAGES[name]) <= 8 and shot
        return check
    second = SecondStarts(args, data)
    click(740, 432)  # 确定
    # However quick the restart, it is held twice on its way, each time at
    # what it shows of itself, and a second program is started meanwhile: as
    # the old run's window closes (its exit begun), and once the process runs
    # the program anew (the folder's locks handed over by the exec).
    during = 0
    held = 0
    try:
        restarted = page("returning")
        wait_for("the old run's window to close", lambda: alive() or window_gone(window), 120, 0.005)
        held += held_start(args, data, client, screen, restarted, "its old window closed")
        # Looked for without a pause: the new run is held as early in its
        # start as can be, before it has done much of anything.
        wait_for("the exec into the new run", lambda: alive() or exec_done(client.pid), 120, 0)
        held += held_start(args, data, client, screen, restarted, "its exec done")
        wait_for("the program started again on the returning player's sign-in", restarted, 120)
        during = len(second.runs)
    finally:
        refused = second.end(least=3)
    print("stage: 切换账号 in the world: %d second programs refused, %d of them while it started again, "
          "%d with the game held during its restart" % (refused, during, held))
    if refused < 3:
        raise Failure("only %d second programs were started" % refused)
    if held < 1:
        raise Failure("no second program was started while the game was held during its restart")
    screen.keep()
    with open("/proc/%d/comm" % client.pid) as f:
        name = f.read().strip()
    if name != os.path.basename(args.program)[:15]:
        raise Failure("the program started again is named %r" % name)
    print("stage: 切换账号 in the world: the program started again as %s" % name)

    # The arrow for the stored accounts; the new run may not take a click yet
    # while its sign-in comes up: the click is made again until the list opens.
    def accounts():
        alive()
        return screen.shot("11_accounts").count((400, 364, 480, 60), near((42, 180, 232), 12)) > 20000
    for attempt in range(12):
        click(841, 271)
        try:
            wait_for("the list of stored accounts", accounts, 5)
            break
        except Failure:
            if attempt == 11:
                raise
    click(640, 394)  # 其他登录方式
    wait_for("the quick login", page("quick login"), 30)
    click(640, 355)  # 账号登录
    wait_for("the account sign-in", page("account sign-in"), 30)
    click(512, 522)  # 手机注册
    wait_for("the registration", page("registration"), 30)
    mobile = "13800000%03d" % (len(logins) % 1000)
    subprocess.run(["xdotool", "mousemove", "640", "246", "click", "1", "sleep", "0.3", "type", mobile], check=True)
    click(794, 318)  # 获取验证码
    sms = wait_for("the registration code", lambda: alive() or events.find(
        lambda e: e.get("ev") == "publisher sms" and e.get("mobile") == mobile), 30)[-1]
    wait_for("the code's notice", lambda: alive() or screen.shot("11_code_sent").count(ALERT, near(ALERT_GREY, 3))
             > 40000, 30)
    click(640, 432)  # 确定
    wait_for("the registration again", page("registration"), 30)
    # The code, Tab to the password (the next field drawn), the password, and
    # Return in the last field sends the form as its button does.
    subprocess.run(["xdotool", "mousemove", "546", "318", "click", "1", "sleep", "0.3", "type", "--delay", "50",
                    sms["code"]], check=True)
    subprocess.run(["xdotool", "sleep", "0.3", "key", "Tab", "sleep", "0.3", "type", "--delay", "50", "secret123"],
                   check=True)
    subprocess.run(["xdotool", "sleep", "0.3", "key", "Return"], check=True)

    wait_for("the new account's server list", server_list_check(screen, "11_server_list", alive, rows=False), 60)
    screen.keep()
    subprocess.run(["xdotool", "mousemove", "600", "123", "click", "1", "sleep", "0.3",
                    "mousemove", "638", "664", "click", "1"], check=True)
    login = wait_for("the new account's login at the game server", lambda: alive() or [
        e for e in events.find(served("login")) if e["account"] not in logins], 60)[0]

    def world():
        alive()
        shot = screen.shot("11_new_world")
        return hud_whole(shot, full) and shot
    wait_for("the new account's world with the HUD whole", world, 120)
    screen.keep()
    print("stage: 切换账号 in the world: the new account %s in its own world" % login["account"])


# The stages in parts that run apart, each its own ctest entry with its own
# peer, data folder and screenshots folder (hud_e2e_<part>): panels (the
# guide's card, eating, the first six panels' keys with Esc), more_panels (the
# other six panels' keys with Esc, N in the main world), windows (one window
# at a time, the home screen's field, F over the chat, the map changes) and
# switch (the floating button dropped on the hotbar, then 切换账号).
PARTS = ("panels", "more_panels", "windows", "switch")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--resources", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--part", required=True, choices=PARTS)
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("hud_e2e: no DISPLAY (run it under xvfb-run)")
        return 1
    out = os.path.join(args.out, "hud_e2e_" + args.part)
    os.makedirs(out, exist_ok=True)
    symbols = subprocess.run(["nm", "-C", "--defined-only", args.program], capture_output=True).stdout
    if b"FightBase::" not in symbols:
        print("SKIP: this build has no fight module, so the world does not start")
        return SKIP
    run = tempfile.mkdtemp(prefix="cubeclient-hud-")
    data = os.path.join(run, "data")
    os.makedirs(data)
    events_path = os.path.join(run, "events.jsonl")
    procs = []
    screen = Screen(out)
    try:
        seed_options(args.resources, data)
        with open(events_path, "wb") as ev_out:
            peer = subprocess.Popen([sys.executable, PEER, "--serve", "--central", "--web", "--publisher",
                                     "--middleware", "--no-stdin", "--bag", BAG, "--natural", "--families",
                                     "--homes", "--friends", "--quests", "102", "--events",
                                     "--log", os.path.join(run, "peer.log"), "--world", "1000", "--bounds",
                                     "--map-type", "0", "--locate", *map(str, START), "--announcement", ""],
                                    stdout=ev_out, stderr=subprocess.DEVNULL)
        procs.append(peer)
        events = Events(events_path)
        listening = wait_for("the peer", lambda: events.find(lambda e: e.get("ev") == "listening"), 30)[0]
        sdk_config = os.path.join(run, "sdk_config.json")
        write_sdk_config(sdk_config, listening["publisher"], listening["middleware"])
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", CUBECLIENT_SDK_CONFIG=sdk_config)
        client, alive, shot = enter_world(args, run, screen, events, env, data)
        procs.append(client)
        full = {"side": side_first_row(shot), "hotbar": hotbar(shot), "jump": jump_button(shot)}
        print("stage: world", full)
        if args.part == "panels":
            guide_card(screen, events, alive)
            eat(screen, events, alive)
            esc_walk(screen, alive, full, PANEL_KEYS[:6], False)
        elif args.part == "more_panels":
            esc_walk(screen, alive, full, PANEL_KEYS[6:], True)
        elif args.part == "windows":
            one_window_at_a_time(screen, events, alive, full)
            home_field(screen, alive, full)
            chat_with_hud(screen, alive, full)
            map_change(screen, events, alive, full)
        else:
            toolbar_drop(screen, alive)
            switch_account(args, screen, events, client, alive, full, data)
        # Kept only when a stage fails, for its files.
        shutil.rmtree(run, ignore_errors=True)
        return 0
    except Failure as e:
        print("FAILED:", e)
        screen.keep()
        print("screenshots in", out, "; client files in", run)
        return 1
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


if __name__ == "__main__":
    sys.exit(main())
