#!/usr/bin/env python3
"""Regenerates the gameplay content: content/levels/*.json, content/prefabs/tuktuk.json and
content/scenes/{gameplay,splash,menu,loading}.json and the destination pictures
content/sprites/dest_*.png and the road graph content/world/roads.json.

The town, the level data (pick-up and drop-off points, routes, fares, times) and the UI layout
live in these scripts; the JSON they write is what the game loads and what
`tuktuk --validate content/` checks. Edit the scripts and run this again rather than editing
the generated files by hand.

usage: content/generator/generate.py
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
content = os.path.dirname(here)
# The road graph first: the level plan reads it.
steps = [("gen_roads.py", "world"), ("gen_levels.py", "levels"), ("gen_tuktuk.py", "prefabs"),
         ("gen_scene.py", "scenes"), ("gen_menus.py", "scenes"), ("gen_sprites.py", "sprites"),
]
for script, out in steps:
    os.makedirs(os.path.join(content, out), exist_ok=True)
    subprocess.run([sys.executable, os.path.join(here, script), os.path.join(content, out)],
                   cwd=here, check=True)
