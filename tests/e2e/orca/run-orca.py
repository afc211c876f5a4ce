"""Orca, started as /usr/bin/orca starts it, with what it says written to
stderr line by line (its SPEECH OUTPUT lines), but without that launcher's
one-Orca-per-user rule: /usr/bin/orca names itself "orca", will not start
while another "orca" of the same user runs, and is killed by another one's
--replace. This Orca has buses of its own and meets no other; under its own
process name neither it nor any other Orca on the machine stops the other."""
import sys

from orca import debug

# SPEECH OUTPUT lines are at the info level; stderr is line-buffered.
debug.debugLevel = debug.LEVEL_INFO

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
