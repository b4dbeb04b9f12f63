#!/usr/bin/python3
"""Reads the kanapix window as a screen reader does, through AT-SPI.

Usage: atspi_tree.py KANAPIX [DUMP_FILE]

Starts KANAPIX, finds its window on the accessibility bus, prints the tree
(to DUMP_FILE as well when given), types a text through the bus, presses
"↓生成↓" and prints the tree again. Fails when a node that takes the focus
or the user's input, or shows a picture, has no name; when the two colour
buttons share a name; or when the preview's name does not follow the
picture. Run it under a display and a D-Bus session of its own (see
atspi-check.sh); it exits with 77 when pyatspi cannot reach the bus.
"""

import os
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError:
    print("SKIP: pyatspi is not installed (python3-pyatspi)")
    sys.exit(77)

# What a user acts on or reads as content: these must have a name.
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
    "menu item", "check menu item", "radio menu item", "image", "slider", "spin button", "list item",
}


def wait_for(what, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def find_window(process):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        try:
            if app.get_process_id() != process.pid:
                continue
        except Exception:
            continue
        for window in app:
            if window is not None and window.getRoleName() in ("dialog", "frame", "window"):
                return window
    return None


def nodes(root):
    yield root
    for child in root:
        if child is not None:
            yield from nodes(child)


def is_focusable(node):
    return node.getState().contains(pyatspi.STATE_FOCUSABLE)


def describe(node, depth):
    relations = []
    for relation in node.getRelationSet():
        kind = pyatspi.relationToString(relation.getRelationType()).lower()
        targets = [relation.getTarget(i) for i in range(relation.getNTargets())]
        relations.append("%s=%s" % (kind, ",".join(repr(t.name) for t in targets)))
    line = "%s[%s] name=%r" % ("  " * depth, node.getRoleName(), node.name)
    if node.description:
        line += " description=%r" % node.description
    if is_focusable(node):
        line += " focusable"
    if relations:
        line += " " + " ".join(relations)
    return line


def dump(root, out, depth=0):
    out.append(describe(root, depth))
    for child in root:
        if child is not None:
            dump(child, out, depth + 1)


def unnamed(root):
    return [describe(n, 0) for n in nodes(root)
            if not n.name.strip() and (is_focusable(n) or n.getRoleName() in NAMED_ROLES)]


def by_name(root, role, name):
    for n in nodes(root):
        if n.getRoleName() == role and n.name == name:
            return n
    return None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    env.setdefault("QT_QPA_PLATFORM", "xcb")
    failures = []
    lines = []
    # Now and then, when run by ctest, Qt cannot connect to the display that
    # Xvfb has just said it serves (the cause is not known), and kanapix
    # ends saying it cannot open its window: that start is tried again. A
    # window that opens but never reaches the bus is a failure.
    window = None
    for _ in range(3):
        process = subprocess.Popen([sys.argv[1]], env=env)
        window = wait_for(lambda: process.poll() is not None or find_window(process), 20)
        if process.poll() is None:
            break
        window = None
        print("kanapix ended with status %d before its window reached the bus" % process.returncode)
    try:
        if window is None:
            print("FAIL: the window did not appear on the accessibility bus")
            return 1

        lines.append("== at start")
        dump(window, lines)
        failures += ["unnamed at start: " + n for n in unnamed(window)]

        buttons = [n for n in nodes(window) if n.getRoleName() == "push button"]
        colour = [n for n in buttons if n.name not in ("閉じる", "↓生成↓", "既定値に戻す", "保存")]
        if len(colour) != 2:
            failures.append("expected two colour buttons besides the named ones, found %r" % [n.name for n in colour])
        elif colour[0].name == colour[1].name:
            failures.append("the colour buttons share the name %r" % colour[0].name)

        # A picture, made as a user of a screen reader would: the text typed
        # into the edit box, then the generate button pressed.
        edit = next((n for n in nodes(window) if n.getRoleName() == "text" and is_focusable(n)), None)
        generate = by_name(window, "push button", "↓生成↓")
        if edit is None or generate is None:
            failures.append("no edit box or no generate button to make a picture with")
        else:
            edit.queryEditableText().setTextContents("ぽえーん。")
            action = generate.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("Press") if "Press" in names else 0)
            picture = wait_for(lambda: next((n for n in nodes(window)
                                             if n.getRoleName() == "image" and n.name.startswith("生成した画像")), None))
            lines.append("== with a picture")
            dump(window, lines)
            failures += ["unnamed with a picture: " + n for n in unnamed(window)]
            if picture is None:
                failures.append("no image named for the generated picture")
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()

    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w", encoding="utf-8") as f:
            f.write(text)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
