"""The keypad as a screen reader meets it, through AT-SPI: the tree, the names,
roles and descriptions, Press on keys and Dial, the error box, the focus.
Prints PASS lines; exits 1 at the first failure. Run by a11y_test.sh."""
import sys
import time

import pyatspi


def fail(what):
    print("FAIL: " + what, flush=True)
    sys.exit(1)


def find(root, pred, depth=0):
    if root is None or depth > 12:
        return None
    try:
        if pred(root):
            return root
        for i in range(root.childCount):
            hit = find(root.getChildAtIndex(i), pred, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        return None
    return None


def named(root, name, role=None):
    return find(root, lambda a: a.name == name and (role is None or a.getRole() == role))


def wait_for(what, get, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        hit = get()
        if hit is not None:
            return hit
        time.sleep(0.1)
    fail(what)


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click"):
            action.doAction(i)
            return action.getKeyBinding(i)
    fail("%s has no press action" % acc.name)


desktop = pyatspi.Registry.getDesktop(0)
app = wait_for("no application pelorin on the bus",
               lambda: next((a for a in desktop if a is not None and a.name.lower().startswith("pelorin")), None))
window = wait_for("no dialog Pelorin", lambda: named(app, "Pelorin", pyatspi.ROLE_DIALOG))
edit = named(window, "Dial string")
dial = named(window, "Dial", pyatspi.ROLE_PUSH_BUTTON)
keypad = named(window, "Keypad")
if edit is None or dial is None or keypad is None:
    fail("the tree lacks the dial box, Dial or the keypad")
if edit.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
    fail("the dial box is a %s" % edit.getRoleName())
keys = {"one": "", "two": "ABC", "three": "DEF", "four": "GHI", "five": "JKL", "six": "MNO", "seven": "PQRS",
        "eight": "TUV", "nine": "WXYZ", "zero": "OPR", "star": "", "pound": ""}
for name, letters in keys.items():
    key = named(keypad, name, pyatspi.ROLE_PUSH_BUTTON)
    if key is None:
        fail("no key named %s" % name)
    if key.description != letters:
        fail("%s is described as '%s', not '%s'" % (name, key.description, letters))
    # A reader says a labelled-by label before the name: "JKL five" instead of "five, JKL".
    if any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in key.getRelationSet()):
        fail("%s is labelled by its letters, which a reader would say first" % name)
print("PASS: twelve keys named, each with its letters as description, none labelled by them", flush=True)

# six is pressed while five plays: like a click, it waits for five to end.
press(named(keypad, "five", pyatspi.ROLE_PUSH_BUTTON))
press(named(keypad, "six", pyatspi.ROLE_PUSH_BUTTON))
time.sleep(0.8)
edit.queryEditableText().setTextContents("12#")
binding = press(dial)
if "return" not in binding.lower() and "enter" not in binding.lower():
    fail("Dial's Press is bound to '%s', not Enter" % binding)
if not dial.getState().contains(pyatspi.STATE_IS_DEFAULT):
    fail("Dial is not announced as the default button")
time.sleep(1.0)
print("PASS: Press on five and six, and on Dial (default, Press bound to %s) with 12# in the dial box" % binding, flush=True)

# seven has no tone file: the error box.
press(named(keypad, "seven", pyatspi.ROLE_PUSH_BUTTON))
box = wait_for("no error box", lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_ALERT))
message = find(box, lambda a: a.getRole() == pyatspi.ROLE_LABEL and "7.WAV" in a.name)
if message is None or not message.name.endswith("."):
    fail("the box holds no message naming 7.WAV and ending in a full stop")
if box.description:
    fail("the box's description '%s' would have its message read twice" % box.description)
if not box.getState().contains(pyatspi.STATE_MODAL):
    fail("the error box is not modal")
print("PASS: the modal error box holds its message once: %s" % message.name, flush=True)
press(named(keypad, "four", pyatspi.ROLE_PUSH_BUTTON))  # refused behind the box
time.sleep(0.6)
ok = wait_for("no OK on the box", lambda: find(box, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON))
press(ok)
time.sleep(0.8)
if not edit.getState().contains(pyatspi.STATE_FOCUSED):
    fail("after OK the dial box does not have the focus back")
print("PASS: after OK the focus is back in the dial box", flush=True)
