"""Builds every model into content/models/*.glb.

    blender -b --factory-startup --python tools/models/build_all.py [-- GROUP...]

GROUP is one of: vehicles people world (default: all)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import people  # noqa: E402
import vehicles  # noqa: E402
import world  # noqa: E402

GROUPS = {"vehicles": vehicles.build, "people": people.build, "world": world.build}
args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
for g in (args or list(GROUPS)):
    GROUPS[g]()
