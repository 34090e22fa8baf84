#!/usr/bin/env python3
"""Tells the headless demo ride (scripts/demo.tts) in plain words, from its printed lines on
stdin: who was picked up and where to, the fare offered, how long the ride took and the day's
takings against the target."""
import json
import sys

# The ride's destination number, as the game's Destinations list orders them.
PLACES = ["the big bazaar", "the farm", "the hospital", "the mini bazaar", "the mosque",
          "the school", "the big tree"]


def main():
    lines = [json.loads(l) for l in sys.stdin if l.strip().startswith("{")]
    by = {}
    for j in lines:
        by.setdefault(j["ref"], []).append(j)
    try:
        ride = by["RideManager.CurrentRide"][0]
        passengers = int(by["/Canvas/FareMiniGame/Info/Passengers"][0]["text"])
        fare = by["RideManager.PriceOffered"][0]["value"]
        clocks = [j["value"] for j in by["LevelManager.timeTookFloat"]]
        takings = by["LevelManager.LevelTargetText"][0]["text"].split(": ", 1)[1]
        delivered = by["RideManager.CurrentRide"][-1].get("HasEndOnce", False)
    except (KeyError, IndexError, ValueError) as e:
        print(f"play: the demo ride did not print what was expected ({e})", file=sys.stderr)
        return 1
    d = ride.get("destination", -1)
    place = PLACES[d] if 0 <= d < len(PLACES) else f"destination {d}"
    who = "1 passenger" if passengers == 1 else f"{passengers} passengers"
    print(f"Picked up {who} for {place}, offered {fare}.")
    if delivered:
        print(f"Delivered in {round(clocks[-1] - clocks[0])} s; takings {takings}.")
    else:
        print(f"Not delivered yet; takings {takings}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
