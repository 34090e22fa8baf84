# Writes content/world/roads.json: the road graph the minimap, the autopilot and the content
# checks read (format: platform/roads/README.md).
import os, sys
from common import dump
from town import NET

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
dump(os.path.join(OUT, "roads.json"), NET.to_json())
