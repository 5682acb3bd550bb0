#!/usr/bin/python3
"""The wizard as a screen reader meets it, from outside the process.

Runs inside the lab (the demo's devices), on a private session bus and an
Xvfb display: starts the wizard with Qt's AT-SPI bridge on, listens to the
focus, name and caret events a screen reader hears, and walks by keyboard
alone from the welcome page through the discovery, network settings, port
selection and scenario pages to the summary. On every page change it
checks what is announced (the window's name follows the page title, the
page is a pane named after its title with the title as a heading) and
where the focus goes (straight to the page, never through the button row);
on the way it checks the device list's warning, the port list's ticks and
description editor, the description's "More..." link, the report's caret,
and that no control of a hidden page reports the focus.

Usage: atspi_walk.py ZVCFGWIZ
"""

import os
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PRODUCT = "Zuvo Device Setup Wizard"
MAC_KX8 = "02:00:00:11:22:33"  # Termora KX 8, 8 ports
MAC_KX2 = "02:00:00:11:22:39"  # Termora KX 2, firmware to update
UPDATE_FIRMWARE = "Please update the firmware of this device to the latest version."
BUTTON_ROW = {"< Back", "Next >", "Finish", "Skip >>", "Cancel", "Help", "About..."}
# The walk's own limits, inside the test's: waits end by DEADLINE, and a
# call that hangs past HARD_LIMIT ends the walk with what it saw.
DEADLINE = time.monotonic() + 100
HARD_LIMIT = 120

KEY = {
    "Return": 0xFF0D, "Down": 0xFF54, "End": 0xFF57, "space": 0x20, "F2": 0xFFBF,
    "s": 0x73,
}
# Modifiers go by key code; Alt_L's in Xvfb's keymap.
KEYCODE_ALT_L = 64

failures = []
events = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, flush=True)


def check(condition, text):
    if not condition:
        fail(text)
    return condition


def say(text):
    print(text, flush=True)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def settle(quiet=0.5, longest=10):
    """Pumps until no event came for quiet seconds (or longest ran out), so
    that what a key does is told apart from what came before it."""
    end = min(time.monotonic() + longest, DEADLINE)
    seen, still = len(events), time.monotonic()
    while time.monotonic() < end:
        pump(0.05)
        if len(events) != seen:
            seen, still = len(events), time.monotonic()
        elif time.monotonic() - still >= quiet:
            return


def wait_for(predicate, seconds, what):
    end = min(time.monotonic() + seconds, DEADLINE)
    while time.monotonic() < end:
        pump(0.1)
        try:
            value = predicate()
        except Exception:  # objects come and go while pages change
            value = None
        if value:
            return value
    fail("timed out waiting for " + what)
    return None


def name(acc):
    try:
        return (acc.name or "").strip()
    except Exception:
        return ""


def role(acc):
    try:
        return acc.getRole()
    except Exception:
        return None


def has(acc, state):
    try:
        return bool(acc.getState().contains(state))
    except Exception:
        return False


def describe(acc):
    try:
        return "%s %r" % (acc.getRoleName(), name(acc))
    except Exception:
        return "<gone>"


def on_event(event):
    try:
        kind = str(event.type)
        if kind.startswith("object:state-changed:focused") and not event.detail1:
            return
        source = event.source
        entry = {"type": kind, "source": source, "role": role(source), "name": name(source)}
        if kind.startswith("focus") or kind.startswith("object:state-changed:focused"):
            # Where it was when it got the focus; it may be gone by the check.
            entry["within"] = [name(up) for up in ancestors(source)]
        events.append(entry)
    except Exception:
        pass


def descendants(acc, depth=0, showing_only=False):
    if acc is None or depth > 40:
        return
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        if showing_only and not has(child, pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from descendants(child, depth + 1, showing_only)


def ancestors(acc):
    up = acc
    for _ in range(60):
        try:
            up = up.parent
        except Exception:
            return
        if up is None:
            return
        yield up


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and name(app) == "zvcfgwiz":
            return app
    return None


def sheet_window(app):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and name(w).startswith(PRODUCT):
            return w
    return None


def current_page(window):
    """The shown page and its title: the pane around the showing heading."""
    for acc in descendants(window, showing_only=True):
        if role(acc) == pyatspi.ROLE_HEADING:
            title = name(acc)
            for up in ancestors(acc):
                if name(up) == title:
                    return up, title
            return acc.parent, title
    return None


def key(keysym, label):
    say("  key " + label)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pump(0.15)


def alt_key(keysym, label):
    say("  key Alt+" + label)
    pyatspi.Registry.generateKeyboardEvent(KEYCODE_ALT_L, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(KEYCODE_ALT_L, None, pyatspi.KEY_RELEASE)
    pump(0.15)


def type_text(text):
    say("  types %r" % text)
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    pump(0.2)


def focus_events(since):
    return [e for e in events[since:] if e["type"].startswith("focus")
            or e["type"].startswith("object:state-changed:focused")]


def focused_now(since):
    got = focus_events(since)
    return got[-1]["source"] if got else None


def no_hidden_focus(window, where):
    """No control of a page that is not shown says it has the focus."""
    for acc in descendants(window):
        if has(acc, pyatspi.STATE_FOCUSED) and not has(acc, pyatspi.STATE_SHOWING):
            fail("%s: %s reports the focus on a hidden page" % (where, describe(acc)))
            return


def change_page(window, action, expect_title=None):
    """Does action (keys), then checks the page change as a screen reader hears it."""
    before = current_page(window)
    before_title = before[1] if before else None
    settle()
    start = len(events)
    action()

    def arrived():
        page = current_page(window)
        if not page or page[1] == before_title:
            return None
        return page if expect_title is None or page[1] == expect_title else None

    page = wait_for(arrived, 30, "the page %s" % (expect_title or "after " + str(before_title)))
    if not page:
        return None
    pane, title = page
    pump(0.5)
    say("Page: " + title)
    # The window's name follows the page; the change is an event.
    expected = "%s - %s" % (PRODUCT, title)
    check(name(window) == expected, "window name %r, expected %r" % (name(window), expected))
    check(any(e["type"].startswith("object:property-change:accessible-name")
              and e["name"] == expected for e in events[start:]),
          "no name change to %r was announced" % expected)
    check(name(pane) == title, "the page is named %r, not after its title %r" % (name(pane), title))
    say("  announced: %r; page description %r" % (expected, pane.description))
    # Straight to the page: the first focus after the key is on a control
    # of the new page, and nothing of the button row took it on the way.
    got = focus_events(start)
    check(got, "no focus event on the way to %r" % title)
    for e in got:
        check(e["role"] != pyatspi.ROLE_PUSH_BUTTON or e["name"] not in BUTTON_ROW,
              "on the way to %r the focus passed through %r" % (title, e["name"]))
    # A row that a rebuilt list dropped at once leaves a focus event of
    # nothing; the first one with a place counts.
    placed = [e for e in got if e["within"]]
    if placed:
        check(title in placed[0]["within"], "the first focus on %r went to %s %r, outside the page"
              % (title, placed[0]["name"], placed[0]["within"]))
        say("  focus: " + ", ".join(describe(e["source"]) for e in got))
    no_hidden_focus(window, title)
    return pane, title


def find_table(pane):
    kinds = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)
    return next((a for a in descendants(pane) if role(a) in kinds), None)


def row_cells(table, cell):
    """The cells of the row that cell is in."""
    try:
        t = table.queryTable()
        row = t.getRowAtIndex(cell.getIndexInParent())
        return [c for c in (t.getAccessibleAt(row, k) for k in range(t.nColumns)) if c]
    except Exception:
        return [cell]


def discovery_page(pane):
    table = find_table(pane)
    if not check(table is not None, "the device list is not exposed as a table"):
        return False
    check(name(table) != "", "the device list has no name")

    def macs():
        return [name(c) for c in descendants(table) if name(c).startswith("02:00:00:")]

    found = wait_for(lambda: len(macs()) >= 11 and macs(), 30, "the demo's eleven devices")
    if not found:
        return False
    say("  %d devices listed" % len(found))
    for cell in descendants(table):
        if cell.description:
            say("  %s described %r" % (describe(cell), cell.description))
    # A device's warning is read with its row.
    for cell in list(descendants(table)):
        if name(cell) == MAC_KX2:
            check(any(UPDATE_FIRMWARE in ((c.description or "") + name(c))
                      for c in row_cells(table, cell)),
                  "the row of %s does not carry %r" % (MAC_KX2, UPDATE_FIRMWARE))
        elif name(cell) == MAC_KX8:
            check(not any(UPDATE_FIRMWARE in (c.description or "")
                          for c in row_cells(table, cell)),
                  "the row of %s warns though its firmware is current" % MAC_KX8)
    # Down through the rows until the focus is on the KX 8's row.
    for _ in range(16):
        start = len(events)
        key(KEY["Down"], "Down")
        pump(0.2)
        focus = focused_now(start)
        if focus is not None and any(name(c) == MAC_KX8 for c in row_cells(table, focus)):
            say("  focus on the row of %s: %s, described %r" %
                (MAC_KX8, describe(focus), focus.description))
            return True
    fail("Down never reached the row of " + MAC_KX8)
    return False


def port_page(pane):
    table = find_table(pane)
    if not check(table is not None, "the port list is not exposed as a table"):
        return
    start = len(events)
    key(KEY["Down"], "Down")
    key(KEY["space"], "space")
    pump(0.3)
    focus = focused_now(start)
    t = table.queryTable()
    try:
        row = t.getRowAtIndex(focus.getIndexInParent())
    except Exception:
        fail("no focus on a row of the port list")
        return
    tick, other = t.getAccessibleAt(row, 0), t.getAccessibleAt(row + 1, 0)
    check(has(tick, pyatspi.STATE_CHECKED), "the ticked row %d does not say it is checked" % row)
    check(not has(other, pyatspi.STATE_CHECKED),
          "the unticked row %d says it is checked" % (row + 1))
    say("  row %d: %s; row %d: %s" % (row, describe(tick), row + 1, describe(other)))
    # F2 edits the description in an editor that has a name.
    start = len(events)
    key(KEY["F2"], "F2")

    def editor():
        focus = focused_now(start)
        return focus if focus is not None and role(focus) == pyatspi.ROLE_TEXT else None

    edit = wait_for(editor, 5, "the description editor")
    if edit is not None:
        check(name(edit) != "", "the description editor has no name")
        say("  editor: " + describe(edit))
        type_text("bench")
        key(KEY["Return"], "Return")
        pump(0.3)


def scenario_page(pane):
    links = [a for a in descendants(pane) if role(a) == pyatspi.ROLE_LINK]
    check(any(name(a) == "More..." for a in links),
          "the description has no link named 'More...' (links: %s)" %
          [describe(a) for a in links])
    say("  links: " + ", ".join(describe(a) for a in links))


def summary_page(pane):
    report = next((a for a in descendants(pane) if role(a) == pyatspi.ROLE_TEXT
                   and has(a, pyatspi.STATE_FOCUSED)), None)
    if not check(report is not None, "the report does not have the focus"):
        return
    check(not has(report, pyatspi.STATE_EDITABLE), "the report is editable")
    text = report.queryText()
    check(text.characterCount > 0, "the report has no text")
    first = text.caretOffset
    line0 = text.getTextAtOffset(first, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    start = len(events)
    key(KEY["Down"], "Down")
    pump(0.3)
    check([e for e in events[start:] if e["type"].startswith("object:text-caret-moved")],
          "Down in the report moved no caret")
    check(text.caretOffset > first, "the caret stayed at %d" % first)
    line1 = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    check(line1.strip() != "" and line1 != line0, "the report's second line reads %r" % line1)
    say("  report by line: %r, then %r" % (line0.rstrip(), line1.rstrip()))


def dump(acc, depth=0):
    """What the window holds, for a look when the walk cannot find its way."""
    if depth > 6:
        return
    try:
        say("%s%s showing=%s" % ("  " * depth, describe(acc), has(acc, pyatspi.STATE_SHOWING)))
        for i in range(acc.childCount):
            dump(acc.getChildAtIndex(i), depth + 1)
    except Exception:
        pass


def walk(window):
    page = wait_for(lambda: current_page(window), 10, "the welcome page")
    if not page:
        dump(window)
        return
    check(page[1] == "Welcome to the Zuvo Device Setup Wizard", "the first page is %r" % page[1])
    check(name(window) == "%s - %s" % (PRODUCT, page[1]), "the window is named %r" % name(window))
    headings = [a for a in descendants(window, showing_only=True)
                if role(a) == pyatspi.ROLE_HEADING]
    check(len(headings) == 1, "the welcome page shows %d headings" % len(headings))

    step = change_page(window, lambda: key(KEY["Return"], "Return"), "Discover Device")
    if not step or not discovery_page(step[0]):
        return
    step = change_page(window, lambda: key(KEY["Return"], "Return"),
                       "Configure Network Settings")
    seen = set()
    while step and step[1] != "Verify Configuration" and time.monotonic() < DEADLINE:
        title = step[1]
        if title == "Select Serial Ports" and title in seen:
            # Port 1 is set up; the others stay as they are.
            step = change_page(window, lambda: alt_key(KEY["s"], "S"))
            continue
        if title == "Select Serial Ports":
            port_page(step[0])
        elif title == "Select Scenario":
            scenario_page(step[0])
            # The last scenario, Custom Configuration, has no pages of its own.
            key(KEY["End"], "End")
        seen.add(title)
        step = change_page(window, lambda: key(KEY["Return"], "Return"))
    if check(step and step[1] == "Verify Configuration", "the walk did not reach the summary"):
        summary_page(step[0])


def out_of_time(signum, frame):
    fail("the walk did not end within %d s" % HARD_LIMIT)
    say("the last events seen:")
    for e in events[-30:]:
        say("  %s %s %r" % (e["type"], e["role"], e["name"]))
    raise SystemExit(1)


def main():
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(HARD_LIMIT)
    pyatspi.Registry.registerEventListener(
        on_event, "focus:", "object:state-changed:focused",
        "object:property-change:accessible-name", "object:text-caret-moved")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([sys.argv[1]], env=env)
    try:
        app = wait_for(find_app, 20, "the wizard on the accessibility bus")
        window = app and wait_for(lambda: sheet_window(app), 10, "the wizard's window")
        if window:
            walk(window)
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
    if failures:
        say("%d failures" % len(failures))
        return 1
    say("The walk reached the summary; every check passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
