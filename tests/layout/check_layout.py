#!/usr/bin/env python3
"""The layout check: every screen of the game, at several screen sizes, laid out by the
headless game (`print layout`) and looked over for what a player would see as broken:

  - two buttons that overlap where both can be reached (neither is covered by a layer above),
    or a reachable button over a panel or a text it does not belong to;
  - a text whose drawn glyphs run out of its box;
  - two texts whose glyphs overlap, where neither is covered;
  - a button or a text that runs off the screen.

Each screen is reached by a short scripted session (SCREENS below). A screen that cannot be
reached (the session fails, or its panel is not up) is named with the reason. The language is a
parameter (the game's --lang): every language, and the 40 %-longer pseudo-language, is checked
the same way.

usage: check_layout.py TUKTUK [--lang L] [--sizes 1280x720,...] [--only NAME,...] [--keep DIR]
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

SIZES = [(1280, 720), (1024, 768), (1920, 800)]
TOLERANCE = 1.0  # pixels: rounding of glyph positions

# Sessions that leave the game on a screen; `up` is the object that must be shown there.
CONSENTED = ["prefs set consent 1"]
MENU = CONSENTED + ["scene 1", "wait 0.5"]
# Online, with every simulated format filling, so each ad screen is there to be laid out.
FILLED = [f"ads fill {f} on" for f in ("banner", "mrec", "interstitial", "rewarded", "appopen")]
ONLINE_MENU = FILLED + ["device internet on", "scene 0", "wait 0.2",
               "press /Canvas/ConsentForm/Box/AgreeButton", "wait 7"]
GAME = CONSENTED + ["prefs set FirstTimeGameplay 0", "scene 3", "wait 2.5"]


def screens():
    s = {}
    s["splash_consent"] = (["scene 0", "wait 0.3"], "/Canvas/ConsentForm")
    s["splash"] = (CONSENTED + ["scene 0", "wait 1"], "/Canvas/LoadingBar")
    s["menu"] = (MENU, "/Canvas/MainPanel")
    s["settings"] = (MENU + ["press /Canvas/MainPanel/SettingsButton", "wait 0.5"],
                     "/Canvas/SettingsPanel")
    s["store"] = (MENU + ["press /Canvas/MainPanel/StoreButton", "wait 0.5"],
                  "/Canvas/StorePanel")
    s["store_popup"] = (ONLINE_MENU + ["press /Canvas/MainPanel/StoreButton", "wait 0.5",
                                       "press /Canvas/StorePanel/Box/Content/Gold1/WatchButton",
                                       "ads finish", "ads close", "wait 0.5"],
                        "/Canvas/RewardedPopup")
    s["quit"] = (MENU + ["press /Canvas/MainPanel/QuitButton", "wait 0.5"], "/Canvas/QuitPanel")
    s["rate"] = (MENU + ["call MainManager._OnCustomRateUs", "wait 0.5"],
                 "/Canvas/CustomRateUsPanel")
    s["rate_thanks"] = (MENU + ["call MainManager._OnCustomRateUs",
                                "press /Canvas/CustomRateUsPanel/Box/Stars/Star_3", "wait 0.5"],
                        "/Canvas/CustomRateUsPanelThanks")
    s["daily"] = (MENU + ["press /Canvas/ServicesBar/Buttons/DailyButton", "wait 0.5"],
                  "/Canvas/DailyRewardsPanel")
    s["wheel"] = (MENU + ["press /Canvas/ServicesBar/Buttons/WheelButton", "wait 0.5"],
                  "/Canvas/PrizeWheelPanel")
    s["garage"] = (MENU + ["press /Canvas/MainPanel/PlayButton", "wait 1"], "/Canvas/GaragePanel")
    s["garage_locked"] = (MENU + ["press /Canvas/MainPanel/PlayButton", "wait 0.5",
                                  "press /Canvas/GaragePanel/NextVehicle", "wait 0.5"],
                          "/Canvas/GaragePanel/Vehicle_2/Lock")
    s["not_enough_coins"] = (MENU + ["press /Canvas/MainPanel/PlayButton", "wait 0.5",
                                     "press /Canvas/GaragePanel/NextVehicle",
                                     "press /Canvas/GaragePanel/Vehicle_2/Lock/BuyButton",
                                     "wait 0.5"], "/Canvas/NotEnoughCoinsPanel")
    s["modes"] = (MENU + ["press /Canvas/MainPanel/PlayButton",
                          "press /Canvas/GaragePanel/Vehicle_1/Select", "wait 2.5"],
                  "/Canvas/ModesPanel")
    s["modes_unlocked"] = (["prefs set UnlockedLevels 2"] + s["modes"][0], "/Canvas/ModesPanel")
    s["levels_classic"] = (["prefs set UnlockedLevels 4"] + MENU +
                           ["press /Canvas/MainPanel/PlayButton",
                            "press /Canvas/GaragePanel/Vehicle_1/Select", "wait 2.5",
                            "press /Canvas/ModesPanel/ClassicButton", "wait 2"],
                           "/Canvas/LevelsPanel/ClassicLevels")
    s["levels_time"] = (["prefs set UnlockedLevels 2", "prefs set TimeUnlockedLevels 13"] + MENU +
                        ["press /Canvas/MainPanel/PlayButton",
                         "press /Canvas/GaragePanel/Vehicle_1/Select", "wait 2.5",
                         "press /Canvas/ModesPanel/TimeButton", "wait 2"],
                        "/Canvas/LevelsPanel/TimeLevels")
    s["menu_loading"] = (s["levels_classic"][0] +
                         ["press /Canvas/LevelsPanel/ClassicLevels/Chapter_1/Level_1",
                          "wait 0.2"], "/Canvas/LoadingPanel")
    s["loading"] = (CONSENTED + ["scene 2", "wait 1"], "/Canvas/Bar")
    s["hud"] = (GAME, "/Canvas/GameplayPanel")
    s["tutorial"] = (CONSENTED + ["scene 3", "wait 2.5"], "/Canvas/TutorialInfoPanel")
    s["bargaining"] = (GAME + ["teleport /Player/TukTuk 0 0.6 -93 0", "wait 1"],
                       "/Canvas/FareMiniGame/SliderBackground")
    s["fare_decided"] = (s["bargaining"][0] + ["press /Canvas/FareMiniGame/OfferPriceButton",
                                               "wait 1.2"], "/Canvas/FareDecided")
    s["pause"] = (GAME + ["call LevelManager.Pause", "wait 0.5"], "/Canvas/PausePanel")
    s["clear"] = (GAME + ["set LevelManager.TodaysPayments 100", "call LevelManager.LevelClear",
                          "wait 3.5"], "/Canvas/LevelClearPanel")
    s["clear_first_time"] = (CONSENTED + ["scene 3", "wait 2.5",
                                          "press /Canvas/TutorialInfoPanel/CloseButton",
                                          "set LevelManager.TodaysPayments 100",
                                          "call LevelManager.LevelClear", "wait 3.5"],
                             "/Canvas/LevelClearPanel/FirstTimePanel")
    s["clear_bonus"] = (ONLINE_MENU +
                        ["prefs set FirstTimeGameplay 0", "scene 3", "wait 2.5",
                         "set LevelManager.TodaysPayments 100", "call LevelManager.LevelClear",
                         "wait 3.5", "ads close", "wait 0.5",
                         "press /Canvas/LevelClearPanel/rewardPanel/DoubleRewardButton",
                         "ads finish", "ads close", "wait 0.5"],
                        "/Canvas/LevelClearPanel/DoubleRewardReceivedPanel")
    s["fail"] = (["prefs set Mode 2"] + GAME + ["call LevelManager.LevelFailed", "wait 0.5"],
                 "/Canvas/LevelFailPanel")
    s["time_hud"] = (["prefs set Mode 2"] + GAME + ["teleport /Player/TukTuk -100 0.6 -53 0",
                                                    "wait 0.5",
                                                    "press /Canvas/FareMiniGame/OfferPriceButton",
                                                    "wait 4"], "/Canvas/GameplayPanel/StopWatch")
    for fmt, op in (("banner", "ShowSmallBanner"), ("mrec", "ShowLargeBanner"),
                    ("interstitial", "ShowInterstitial"), ("rewarded", "ShowRewardedAd"),
                    ("appopen", "ShowAppOpen"), ("debugger", "testDebugger")):
        s["ad_" + fmt] = (ONLINE_MENU + ["wait 12", "ads close", "wait 1", f"call AdsManager.{op}",
                                         "wait 0.5"],
                          "/SimulatedAds/Debugger" if fmt == "debugger" else None)
    s["ad_banners_in_game"] = (ONLINE_MENU + ["prefs set FirstTimeGameplay 0", "scene 3",
                                              "wait 3", "ads close",
                                              "call AdsManager.ShowSmallBanner",
                                              "call AdsManager.ShowLargeBanner", "wait 0.5"],
                               "/Canvas/GameplayPanel")
    return s


def session(lines, up, w, h):
    out = [f"device screen {w} {h} 96"] + lines
    if up:
        out.append(f"expect {up} in_hierarchy true")
    out.append("print ads")
    out.append("print layout")
    return "\n".join(out) + "\n"


def run(exe, name, lines, up, size, lang, keep):
    w, h = size
    data = tempfile.mkdtemp(prefix="layout-")
    try:
        env = dict(os.environ)
        env.pop("XDG_DATA_HOME", None)
        p = subprocess.run([exe, "--headless", "--data-dir", data, "--seed", "1", "--lang", lang,
                            "--script", "-"],
                           input=session(lines, up, w, h), capture_output=True, text=True,
                           env=env, timeout=240)
    finally:
        shutil.rmtree(data, ignore_errors=True)
    if p.returncode != 0:
        why = (p.stderr.strip().splitlines() or ["no message"])[-1]
        return None, f"cannot be reached (exit {p.returncode}): {why}"
    layout = ads = None
    for line in p.stdout.splitlines():
        if line.startswith('{"ref":"layout"'):
            layout = json.loads(line)
        elif line.startswith('{"ref":"ads"'):
            ads = json.loads(line)
    if layout is None:
        return None, "cannot be reached: the session printed no layout"
    if up is None and name.startswith("ad_") and not (ads or {}).get("shown"):
        return None, "cannot be reached: no ad is on screen (" + json.dumps(ads)[:200] + ")"
    if keep:
        with open(os.path.join(keep, f"{name}_{w}x{h}.json"), "w") as fh:
            json.dump(layout, fh, indent=1)
    return layout, None


def area(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return max(0.0, x1 - x0) * max(0.0, y1 - y0)


def inside(inner, outer, tol=TOLERANCE):
    return (inner[0] >= outer[0] - tol and inner[1] >= outer[1] - tol and
            inner[0] + inner[2] <= outer[0] + outer[2] + tol and
            inner[1] + inner[3] <= outer[1] + outer[3] + tol)


def related(a, b):
    pa, pb = a["path"], b["path"]
    return pa == pb or pa.startswith(pb + "/") or pb.startswith(pa + "/")


def overlap_rect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return [x0, y0, max(0.0, x1 - x0), max(0.0, y1 - y0)]


def box(e):
    return e["text_rect"] if e["kind"] == "text" else e["rect"]


def problems(layout):
    """What is wrong with one laid-out screen, as readable lines."""
    w, h = layout["screen"]
    screen = [0, 0, w, h]
    els = layout["elements"]
    index = {id(e): i for i, e in enumerate(els)}
    by_path = {e["path"]: e for e in els}

    def ancestors(e):
        parts = e["path"].split("/")
        return [by_path[p] for p in ("/".join(parts[:k]) for k in range(2, len(parts)))
                if p in by_path]

    def layered(a, b):
        """Whether one of the two lies under a layer of the other: a panel or image that holds
        the other, is drawn after it and covers where they meet (a pop-up over the screen)."""
        meet = overlap_rect(box(a), box(b))
        for lower, upper in ((a, b), (b, a)):
            for layer in ancestors(upper):
                if (layer["kind"] in ("panel", "image") and index[id(layer)] > index[id(lower)]
                        and not related(layer, lower) and inside(meet, layer["rect"])):
                    return True
        return False

    out = []
    buttons = [e for e in els if e["kind"] == "button" and not e["blocked"]]
    texts = [e for e in els if e.get("text_rect") and e["text_rect"][2] > 0]
    panels = [e for e in els if e["kind"] == "panel" and not e["blocked"]]
    for i, a in enumerate(buttons):
        for b in buttons[i + 1:]:
            if not related(a, b) and area(a["rect"], b["rect"]) > TOLERANCE:
                out.append(f"buttons overlap: {a['path']} and {b['path']}")
    for b in buttons:
        for p in panels:
            if not related(b, p) and area(b["rect"], p["rect"]) > TOLERANCE and not layered(b, p):
                out.append(f"button overlaps a panel: {b['path']} and {p['path']}")
        for t in texts:
            if (not related(b, t) and area(b["rect"], t["text_rect"]) > TOLERANCE
                    and not layered(b, t)):
                out.append(f"button and text overlap: {b['path']} and {t['path']} {t['text']!r}")
    for t in texts:
        if not inside(t["text_rect"], t["rect"]):
            out.append(f"text runs out of its box: {t['path']} {t['text']!r} "
                       f"(glyphs {fmt(t['text_rect'])} in box {fmt(t['rect'])})")
    for i, a in enumerate(texts):
        for b in texts[i + 1:]:
            if (not related(a, b) and area(a["text_rect"], b["text_rect"]) > TOLERANCE
                    and not layered(a, b)):
                out.append(f"texts overlap: {a['path']} {a['text']!r} and {b['path']} {b['text']!r}")
    for e in buttons:
        if not inside(e["rect"], screen):
            out.append(f"button runs off the screen: {e['path']} {fmt(e['rect'])}")
    for t in texts:
        if not t["blocked"] and not inside(t["text_rect"], screen):
            out.append(f"text runs off the screen: {t['path']} {t['text']!r} {fmt(t['text_rect'])}")
    return out


def fmt(r):
    return "[" + ", ".join(f"{v:g}" for v in r) + "]"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tuktuk")
    ap.add_argument("--lang", default="en")
    ap.add_argument("--sizes", default=",".join(f"{w}x{h}" for w, h in SIZES))
    ap.add_argument("--only", default="")
    ap.add_argument("--keep", default="")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    sizes = [tuple(int(v) for v in s.split("x")) for s in args.sizes.split(",")]
    table = screens()
    names = [n for n in table if not args.only or n in args.only.split(",")]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for n in names:
            for size in sizes:
                lines, up = table[n]
                jobs[(n, size)] = pool.submit(run, args.tuktuk, n, lines, up, size, args.lang,
                                              args.keep)
    failed = 0
    for (n, (w, h)), job in jobs.items():
        layout, err = job.result()
        label = f"{n} at {w}x{h} ({args.lang})"
        found = [err] if err else problems(layout)
        if found:
            failed += 1
            print(f"FAIL {label}")
            for f in found:
                print(f"  {f}")
        else:
            print(f"ok   {label}: {len(layout['elements'])} elements")
    print(f"{len(jobs) - failed} of {len(jobs)} screens laid out cleanly")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
