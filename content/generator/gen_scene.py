import sys
from common import *
from levels import LEVELS
from gen_world import world

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
LM = "/GameManagers/LevelManager#LevelManager"
RM = "/GameManagers/RideManager#RideManager"
SM = "/GameManagers/SoundManager#SoundManager"
CM = "/GameManagers/ControlsManager#ControlsManager"
HORN = "/Player/TukTuk#HornSound"
RI = "/GameManagers/RewardIndex#RewardIndex"

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), full=False, pivot=None):
    if full:
        f = dict(anchorMin=[0, 0], anchorMax=[1, 1], anchoredPosition=[0, 0], sizeDelta=[0, 0])
    else:
        f = dict(anchorMin=list(anchor), anchorMax=list(anchor), anchoredPosition=list(pos),
                 sizeDelta=list(size))
    if pivot: f["pivot"] = list(pivot)
    return comp("RectTransform", **f)

def ui(name, anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), full=False, comps=(), children=(),
       shown=None, pivot=None):
    return obj(name, shown=shown, comps=[rect(anchor, pos, size, full, pivot)] + list(comps),
               children=list(children) or None)

# Type scale: titles (56 and up) and button captions are set in the rounded display face,
# everything else in the body font (docs/ui-style.md).
TITLE_SIZE = 56


def text(name, s, anchor=(0.5, 0.5), pos=(0, 0), size=(400, 60), font=36, color="#ffffff",
         align=4, shown=None, extra=(), display=None):
    f = dict(text=s, fontSize=font, color=color, alignment=align)
    if display or (display is None and font >= TITLE_SIZE):
        f["font"] = "display"
    return ui(name, anchor, pos, size, shown=shown, comps=[comp("Text", **f)] + list(extra))

def image(color, sprite=None, **kw):
    f = dict(color=color)
    if sprite: f["sprite"] = sprite
    f.update(kw)
    return comp("Image", **f)

def button(name, label, target, op, arg=None, anchor=(0.5, 0.5), pos=(0, 0), size=(320, 90),
           color="#f2a900", font=34, children=(), shown=None, autofocus=None):
    b = {"target": target, "op": op}
    if arg is not None: b["arg"] = arg
    flags = {"autofocus": True} if autofocus else {}
    return with_icon(ui(name, anchor, pos, size, shown=shown,
                        comps=[image(color, sprite="button"), comp("Button", onClick=[b], **flags)],
                        children=[text("Label", label, size=(size[0], size[1]), font=font,
                                       color="#1b1b1b", display=True)]
                        + list(children)), name, size)

# Icons (content/icons/ui, drawn for the game) on the buttons a player looks for them on, by
# the button's object name. A button whose caption is only a symbol ("II") shows the icon alone.
ICONS = {
    "PlayButton": "icon_play", "ResumeButton": "icon_play", "PauseButton": "icon_pause",
    "StoreButton": "icon_store", "RateButton": "icon_star", "DailyButton": "icon_daily",
    "WheelButton": "icon_wheel", "BackButton": "icon_back", "CloseButton": "icon_close",
    "SoundOnButton": "icon_sound_off", "SoundOffButton": "icon_sound_on",
    "MusicOnButton": "icon_music", "MusicOffButton": "icon_music", "BuyByAdBtn": "icon_video",
    "SkipButton": "icon_video", "VideoSpinButton": "icon_video", "WatchButton": "icon_video",
    "WatchAgainButton": "icon_video", "NextDayButton": "icon_video", "FreeSpinButton": "icon_wheel",
}
SYMBOL_CAPTIONS = {"II"}


def with_icon(b, name, size):
    """Puts the button's icon beside its caption (left of it, the caption shifted right), or in
    place of a caption that is only a symbol."""
    icon = ICONS.get(name)
    if not icon:
        return b
    w, h = size
    s = min(h * 0.62, 72)
    label = next((c for c in b.get("children", []) if c["name"] == "Label"), None)
    alone = label is not None and any(
        c["type"] == "Text" and c["fields"].get("text") in SYMBOL_CAPTIONS for c in label["components"])
    if alone:
        b["children"].remove(label)
        b["children"].insert(0, ui("Icon", (0.5, 0.5), (0, 0), (s, s), comps=[image("#ffffff", sprite=icon)]))
        return b
    pad, gap = h * 0.16, h * 0.08
    b.setdefault("children", []).insert(
        0, ui("Icon", (0, 0.5), (pad + s / 2, 0), (s, s), comps=[image("#ffffff", sprite=icon)]))
    if label is not None:
        for c in label["components"]:
            if c["type"] == "RectTransform":
                c["fields"]["anchoredPosition"] = [(s + gap) / 2, 0]
                c["fields"]["sizeDelta"] = [max(20, w - s - gap - 2 * pad), h]
    return b


def main_action(b):
    """Marks a button as its screen's main action: Enter, Space or the pad's A press it."""
    for c in b["components"]:
        if c["type"] == "Button":
            c["fields"]["submit"] = True
    return b

def not_navigable(b):
    """A button only the pointer presses: the keyboard and pad focus never lands on it."""
    for c in b["components"]:
        if c["type"] == "Button":
            c["fields"]["navigable"] = False
    return b

def panel(name, children, shown=None, color="#000000b0"):
    return ui(name, full=True, shown=shown, comps=[image(color)], children=children)

TOP, TL, TR, BL, BR, BOTTOM = (0.5, 1), (0, 1), (1, 1), (0, 0), (1, 0), (0.5, 0)

gameplay_panel = ui("GameplayPanel", full=True, children=[
    text("CurrentLevelText", "LVL: 1", TL, (170, -60), (300, 70), font=40, align=3),
    ui("TargetBar", TOP, (0, -60), (620, 64), comps=[image("#00000099", sprite="rounded")], children=[
        ui("Fill", pivot=(0, 0.5), anchor=(0, 0.5), pos=(0, 0), size=(620, 64),
           comps=[image("#3fbf5f", filled=True, fillMethod=0, fillAmount=0)]),
        ui("Dollar", (0, 0.5), (-40, 0), (70, 70),
           comps=[image("#ffd21f", sprite="coin"),
                  comp("LeftRightMove", enabled=False, delta=6, Xspeed=0, Yspeed=14)]),
        text("LevelTargetText", "TARGET: 0/0", size=(600, 64), font=34),
    ]),
    text("ClockCaption", "TIME", TR, (-300, -112), (220, 34), font=22, align=5,
         color="#ffd21f"),
    text("Clock", "0 s", TR, (-300, -60), (220, 70), font=40, align=5),
    # Esc, Start or a click pause; the keys' focus never lands here, so a Space or Enter meant
    # for the fare offer cannot pause.
    not_navigable(button("PauseButton", "II", LM, "Pause", anchor=TR, pos=(-90, -60),
                         size=(100, 100), font=44)),
    ui("StopWatch", TOP, (0, -150), (300, 80), shown=False, comps=[image("#00000099")], children=[
        ui("Fill", full=True, comps=[image("#e74c3c", filled=True, fillMethod=0, fillAmount=1)]),
        text("Timer", "00:00:00", size=(300, 80), font=40),
    ]),
])

driving_canvas = ui("DrivingCanvas", full=True, children=[
    # The front end draws the arrow buttons or the wheel (by the package's control mode) while
    # this canvas is shown; the group below only marks where they go.
    ui("ControllerButtons", full=True, children=[
        text("Hint", "", BOTTOM, (0, 40), (600, 40), font=24)]),
    not_navigable(button("HornButton", "HORN", HORN, "PlayHorn", anchor=BR, pos=(-520, 110),
                         size=(180, 110), color="#ffd21f")),  # H and the pad's X sound it
    # The speed over the ground, small, in the top row left of the target (clear of the offer
    # button, which comes up at the bottom while the driving canvas is still shown); the words
    # round the number are the scene's ("{0}" is the number), so they are translated with the
    # rest of the scene.
    text("Speed", "0 km/h", TOP, (-450, -60), (220, 64), font=30, extra=[comp(
        "SpeedReadout", vehicle="/Player/TukTuk#VehicleController",
        text="/Canvas/DrivingCanvas/Speed#Text", format="{0} km/h")]),
])

fare_game = ui("FareMiniGame", full=True, shown=False, children=[
    # The slider, its title and value sit on their backdrop, so the offer (which hides the
    # backdrop) takes the whole swinging display away at once.
    ui("SliderBackground", BOTTOM, (0, 330), (900, 260), comps=[image("#000000b0", sprite="panel")],
       children=[
        text("Title", "OFFER YOUR PRICE", (0.5, 0.5), (0, 90), (800, 60), font=40, color="#ffd21f"),
        ui("FareSlider", (0.5, 0.5), (0, 0), (760, 50), comps=[
            image("#ffffff40"),
            comp("Slider", minValue=0, maxValue=100, value=0, interactable=False)], children=[
            ui("Handle", (0, 0.5), (0, 0), (50, 70), comps=[image("#ffd21f")])]),
        text("FareValue", "0", (0.5, 0.5), (0, -70), (300, 70), font=56, color="#ffffff")]),
    main_action(button("OfferPriceButton", "OFFER", RM, "OfferPrice", anchor=BOTTOM,
                       pos=(0, 130), size=(360, 110), color="#3fbf5f", font=44, autofocus=True)),
    ui("Info", TR, (-230, -300), (380, 260), comps=[image("#000000a0", sprite="panel")], children=[
        ui("Destination", TOP, (0, -70), (120, 120), comps=[image("#ffffff", sprite="dest_bigbazaar")]),
        # Two columns that never meet, however long their words grow.
        text("PassengersCaption", "PASSENGERS", (0, 0), (100, 92), (170, 30), font=20, align=3,
             color="#ffd21f"),
        text("Passengers", "0", (0, 0), (100, 50), (170, 50), font=32, align=3),
        text("DistanceCaption", "DISTANCE", (1, 0), (-100, 92), (170, 30), font=20, align=5,
             color="#ffd21f"),
        text("Distance", "0m", (1, 0), (-100, 50), (170, 50), font=32, align=5),
    ]),
])

C = "/Canvas"
fare_decided = ui("FareDecided", TOP, (0, -260), (520, 160), shown=False,
                  comps=[image("#000000c0", sprite="panel"),
                         comp("DisableMe", panel=C + "/FareDecided", time=4)], children=[
    text("Caption", "FARE DECIDED", TOP, (0, -40), (500, 60), font=34, color="#ffd21f"),
    text("Amount", "0", BOTTOM, (0, 45), (400, 70), font=52,
         extra=[comp("CountUpText", targetText="/Canvas/FareDecided/Amount#Text", duration=1,
                     startValue=0, endValue=0)]),
])

fare_received = ui("FareRecieved", (0.5, 0.5), (0, 200), (560, 180), shown=False,
                   comps=[image("#3fbf5fd0", sprite="panel")], children=[
    text("Caption", "FARE RECEIVED", TOP, (0, -50), (540, 70), font=44),
    # The ride writes the fare here when it pays.
    text("Amount", "+0", BOTTOM, (0, 50), (400, 70), font=52, color="#ffd21f")])

# The controls named for the input in use; the front end switches them as the player does.
TUTORIAL_KEYS = dict(
    keyboard="W or Up: drive    S or Down: brake    A/D or Left/Right: steer\n"
             "Space or Enter: OFFER    Esc: pause    H: horn    M: map zoom",
    pad="Right trigger: drive    Left trigger: brake    Left stick: steer\n"
        "A: OFFER    Start: pause    X: horn    Y: map zoom",
    touch="Green arrow: drive    Red arrow: brake    Arrows or wheel: steer\n"
          "Tap OFFER    II: pause    HORN: horn    Tap the map: zoom")

def back_too(b):
    """Esc and the pad's B press it as well."""
    for c in b["components"]:
        if c["type"] == "Button":
            c["fields"]["back"] = True
    return b

tutorial = panel("TutorialInfoPanel", shown=False, children=[
    text("Title", "HOW TO PLAY", TOP, (0, -200), (900, 80), font=56, color="#ffd21f"),
    text("Body", "Drive slowly into a waiting passenger's spot.\nTap OFFER while the fare is high.\n"
         "Drive to the marked destination to get paid.\nReach the day's target to clear the level.",
         pos=(0, 70), size=(1300, 230), font=38),
    text("Keys", TUTORIAL_KEYS["keyboard"], pos=(0, -130), size=(1500, 110), font=30,
         color="#ffd21f", extra=[comp("DeviceText", **TUTORIAL_KEYS)]),
    back_too(main_action(button("CloseButton", "GOT IT", LM, "DisableTutorialInfoPanel",
                                anchor=BOTTOM, pos=(0, 200)))),
])

congratulations = ui("CongratulationsPanel", (0.5, 0.5), (0, 250), (900, 160), shown=False,
                     children=[text("Caption", "CONGRATULATIONS!", size=(900, 160), font=80,
                                    color="#ffd21f")])

COVER = "#22303cff"  # the world is not drawn behind these (far plane 1)

# Laid out from the top for the shortest screen (929 canvas units high at 1920 x 800): the
# takings, then the bonus choice under them, one NEXT and HOME at the bottom, and the first-time
# hint between.
level_clear = panel("LevelClearPanel", shown=False, color=COVER, children=[
    text("Title", "LEVEL CLEAR", TOP, (0, -110), (900, 90), font=72, color="#ffd21f"),
    text("LevelCaption", "LEVEL", TOP, (-110, -190), (200, 60), font=36, align=5),
    text("LevelNumber", "1", TOP, (110, -190), (200, 60), font=44, align=3),
    text("RewardCaption", "TODAY'S TAKINGS", TOP, (0, -260), (700, 50), font=36),
    # Counts up to the takings (and on to the bonus) as the panel opens.
    text("RewardText", "0", TOP, (0, -330), (600, 80), font=64,
         extra=[comp("CountUpText", targetText=C + "/LevelClearPanel/RewardText#Text",
                     duration=1, startValue=0, endValue=0)]),
    ui("rewardPanel", TOP, (0, -470), (700, 200), children=[
        # The bonus multiplier (RewardIndex) and its video: pays the multiplier x 200 coins.
        button("Index2", "x2", RI, "Index2", anchor=TOP, pos=(-150, -40), size=(130, 70),
               color="#cccccc"),
        button("Index3", "x3", RI, "Index3", anchor=TOP, pos=(0, -40), size=(130, 70),
               color="#cccccc"),
        button("Index4", "x4", RI, "Index4", anchor=TOP, pos=(150, -40), size=(130, 70),
               color="#cccccc"),
        button("DoubleRewardButton", "GET REWARD  400", RI, "updateReward", anchor=BOTTOM,
               pos=(0, 55), size=(460, 110), color="#3fbf5f")]),
    ui("DoubleRewardReceivedPanel", TOP, (0, -470), (700, 200), shown=False,
       comps=[image("#000000c0", sprite="panel")], children=[
        text("Caption", "BONUS RECEIVED", TOP, (0, -45), (600, 60), font=36, color="#ffd21f"),
        text("Amount", "+0", BOTTOM, (0, 60), (600, 80), font=52)]),
    ui("FirstTimePanel", BOTTOM, (0, 250), (1100, 60), shown=False, children=[
        text("Hint", "Your takings are saved as coins. Spend them in the garage!",
             size=(1100, 60), font=32, color="#ffd21f")]),
    button("NextButton", "NEXT", LM, "NextLevel", anchor=BOTTOM, pos=(200, 130)),
    button("HomeButton", "HOME", LM, "Home", anchor=BOTTOM, pos=(-200, 130), color="#cccccc"),
])

level_fail = panel("LevelFailPanel", shown=False, color=COVER, children=[
    text("Title", "TIME UP!", TOP, (0, -180), (900, 90), font=72, color="#e74c3c"),
    text("LevelCaption", "LEVEL", TOP, (-110, -270), (200, 60), font=36, align=5),
    text("LevelNumber", "1", TOP, (110, -270), (200, 60), font=44, align=3),
    button("SkipButton", "SKIP LEVEL (VIDEO)", LM, "SkipLevel", pos=(0, 40), size=(520, 110),
           color="#3fbf5f"),
    main_action(button("RestartButton", "RESTART", LM, "Restart", anchor=BOTTOM, pos=(200, 160))),
    button("HomeButton", "HOME", LM, "Home", anchor=BOTTOM, pos=(-200, 160), color="#cccccc"),
])

def toggle(name, label, op, arg, pos):
    return button(name, label, SM, op, arg=arg, anchor=(0.5, 0.5), pos=pos, size=(240, 80), font=28)

def slider_with_value(name, op, pos, value):
    path = f"{C}/PausePanel/Sound/{name}"
    return ui(name, (0.5, 0.5), pos, (520, 40), comps=[
        image("#ffffff40"),
        comp("Slider", minValue=0, maxValue=10, wholeNumbers=True, value=value,
             onValueChanged=[{"target": SM, "op": op}]),
        # The button lets the keys and the pad focus the slider (left and right move it).
        comp("Button", onClick=[])], children=[
        text("Value", str(value), (1, 0.5), (55, 0), (80, 50), font=30, align=3,
             extra=[comp("SliderValueText", slider=path + "#Slider", valueText=path + "/Value#Text")])])

# Laid out round the middle for the shortest screen (929 canvas units high at 1920 x 800).
pause_panel = panel("PausePanel", color=COVER, children=[
    text("Title", "PAUSED", (0.5, 0.5), (0, 384), (600, 90), font=72, color="#ffd21f"),
    text("LevelCaption", "LEVEL", (0.5, 0.5), (-110, 304), (200, 60), font=36, align=5),
    text("LevelNumber", "1", (0.5, 0.5), (110, 304), (200, 60), font=44, align=3),
    main_action(button("ResumeButton", "RESUME", LM, "Resume", pos=(0, 214), size=(380, 100))),
    ui("TapToHomePanel", (0.5, 0.5), (-220, 94), (380, 100), children=[
        button("HomeButton", "HOME", LM, "Home", size=(360, 100), color="#cccccc")]),
    ui("TapToRestartPanel", (0.5, 0.5), (220, 94), (380, 100), children=[
        button("RestartButton", "RESTART", LM, "Restart", size=(360, 100), color="#cccccc")]),
    ui("Controls", (0.5, 0.5), (0, -60), (800, 120), children=[
        text("Caption", "CONTROLS", (0.5, 1), (0, 10), (400, 40), font=28),
        button("SteeringButton", "WHEEL", CM, "SetControls", arg=1, pos=(-180, -20), size=(300, 80),
               children=[ui("Selected", (0.5, 0), (0, -12), (300, 10), shown=False,
                            comps=[image("#3fbf5f")])]),
        button("ArrowsButton", "ARROWS", CM, "SetControls", arg=2, pos=(180, -20), size=(300, 80),
               children=[ui("Selected", (0.5, 0), (0, -12), (300, 10), shown=False,
                            comps=[image("#3fbf5f")])]),
    ]),
    # The same words as the menu's settings: each switch says the state it is in.
    ui("Sound", (0.5, 0.5), (0, -226), (1000, 200), children=[
        toggle("SoundOnButton", "SOUND: OFF", "SetSound", 1, (-360, 40)),
        toggle("SoundOffButton", "SOUND: ON", "SetSound", 0, (-360, 40)),
        toggle("MusicOnButton", "MUSIC: OFF", "SetMusic", 1, (-360, -60)),
        toggle("MusicOffButton", "MUSIC: ON", "SetMusic", 0, (-360, -60)),
        slider_with_value("SoundVolume", "SetSoundVolume", (90, 40), 10),
        slider_with_value("MusicVolume", "SetMusicVolume", (90, -60), 4),
    ]),
    button("RateButton", "RATE US", LM, "_OnCustomRate", anchor=(0.5, 0.5), pos=(0, -405),
           size=(300, 80), color="#cccccc", font=28),
])

in_loading = panel("InLoadingPanel", color="#1b1b1bff", children=[
    text("Caption", "TUK-TUK TOWN", (0.5, 0.5), (0, 60), (1000, 120), font=90, color="#ffd21f"),
    text("Loading", "LOADING...", (0.5, 0.5), (0, -60), (600, 60), font=40)])
loading = panel("LoadingPanel", shown=False, color="#1b1b1bff", children=[
    text("Caption", "LOADING...", size=(800, 80), font=56)])
loading_ad = panel("LoadingAd_Panel", shown=False, color="#000000e0", children=[
    text("Caption", "", size=(800, 80), font=56)])
black_fade = ui("BlackFade", full=True, shown=False, comps=[image([0, 0, 0, 0])])

canvas = obj("Canvas", layer=5, comps=[
    comp("Canvas", sortingOrder=0),
    comp("CanvasScaler", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5),
    rect(full=True)], children=[
    gameplay_panel, driving_canvas, fare_game, fare_decided, fare_received, tutorial,
    congratulations, level_clear, level_fail, pause_panel, in_loading, loading, loading_ad,
    black_fade])
# The HUD (the gameplay panel, the driving controls, the fare game) is the base; over it the
# level's screens, and the tutorial over everything but an ad.
mark_layers(canvas, {"TutorialInfoPanel": "popup", "LevelClearPanel": "panel",
                     "LevelFailPanel": "panel", "PausePanel": "panel", "InLoadingPanel": "panel",
                     "LoadingPanel": "panel", "LoadingAd_Panel": "panel"})

# --- Levels ------------------------------------------------------------------------------
level_objs = []
tables = {"Classic": {}, "Time": {}}
for name, level in LEVELS.items():
    mode = "Classic" if name.startswith("classic") else "Time"
    root = name.capitalize()
    level_objs.append(obj(root, include=f"levels/{name}.json", shown=False))
    t = tables[mode]
    t.setdefault("Levels", []).append(f"/Levels/{root}")
    t.setdefault("LevelsSpawnPoints", []).append(f"/Levels/{root}/SpawnPoint")
    t.setdefault("LevelsRidesParent", []).append(f"/Levels/{root}/Rides")
    t.setdefault("LevelsFareTarget", []).append(level["target"])

lm_fields = {}
for mode, t in tables.items():
    for k, v in t.items():
        lm_fields[mode + k] = v
C = "/Canvas"
lm_fields.update(
    FirstTimePanels=[C + "/LevelClearPanel/FirstTimePanel"],
    NextButtons=[C + "/LevelClearPanel/NextButton"],
    currentLevels=[C + "/PausePanel/LevelNumber#Text", C + "/LevelClearPanel/LevelNumber#Text",
                   C + "/LevelFailPanel/LevelNumber#Text"],
    TapToRestartPanel=C + "/PausePanel/TapToRestartPanel",
    TapToHomePanel=C + "/PausePanel/TapToHomePanel",
    DoubleRewardReceivedPanel=C + "/LevelClearPanel/DoubleRewardReceivedPanel",
    CongratulationsPanel=C + "/CongratulationsPanel",
    LevelClearPanel=C + "/LevelClearPanel",
    GameplayPanel=C + "/GameplayPanel",
    LevelFailPanel=C + "/LevelFailPanel",
    LoadingPanel=C + "/LoadingPanel",
    PausePanel=C + "/PausePanel",
    InLoadingPanel=C + "/InLoadingPanel",
    rewardPanel=C + "/LevelClearPanel/rewardPanel",
    DrivingCanvas=C + "/DrivingCanvas",
    Canvas=C,
    SoundAndMusic="/GameManagers/SoundManager/SoundAndMusic",
    ControllerButtons=C + "/DrivingCanvas/ControllerButtons",
    Props="/World/TownDetail/Props",
    FareDecided=C + "/FareDecided",
    FareRecieved=C + "/FareRecieved",
    VehicleAudioRoot=None,
    TutorialInfoPanel=C + "/TutorialInfoPanel",
    timeTook=C + "/GameplayPanel/Clock#Text",
    LC_RewardText=C + "/LevelClearPanel/RewardText#Text",
    doubleRewardPanelText=C + "/LevelClearPanel/DoubleRewardReceivedPanel/Amount#Text",
    LevelTargetText=C + "/GameplayPanel/TargetBar/LevelTargetText#Text",
    CurrentLevelText=C + "/GameplayPanel/CurrentLevelText#Text",
    DoubleLevelbutton=C + "/LevelClearPanel/rewardPanel/DoubleRewardButton#Button",
    Player_Transform="/Player/TukTuk",
    pauseBtn=C + "/GameplayPanel/PauseButton",
    LevelTargetFillBar=C + "/GameplayPanel/TargetBar/Fill#Image",
    BlackFade=C + "/BlackFade#Image",
    PlayerController="/Player/TukTuk#VehicleController",
    DollarLeftRightMove=C + "/GameplayPanel/TargetBar/Dollar#LeftRightMove",
    vehicleCam="/Player/ChaseRig/MainCamera#Camera",
    LoadingAd_Panel=C + "/LoadingAd_Panel",
    LoadingAd_PanelText=C + "/LoadingAd_Panel/Caption#Text",
)
lm_fields = {k: v for k, v in lm_fields.items() if v is not None}

rm_fields = dict(
    FareSliderText=C + "/FareMiniGame/SliderBackground/FareValue#Text",
    PassengerCount=C + "/FareMiniGame/Info/Passengers#Text",
    DistanceCount=C + "/FareMiniGame/Info/Distance#Text",
    Timer=C + "/GameplayPanel/StopWatch/Timer#Text",
    StopWatch=C + "/GameplayPanel/StopWatch",
    OfferPriceButton=C + "/FareMiniGame/OfferPriceButton",
    SliderBackground=C + "/FareMiniGame/SliderBackground",
    FareMiniGame=C + "/FareMiniGame",
    Reward_CountUpText=C + "/FareDecided/Amount#CountUpText",
    ChaseCam="/Player/ChaseRig#ChaseCamera",
    ChaseCamMain="/Player/ChaseRig/MainCamera#Camera",
    FareSlider=C + "/FareMiniGame/SliderBackground/FareSlider#Slider",
    StopWatchFillBar=C + "/GameplayPanel/StopWatch/Fill#Image",
    DestinationImage=C + "/FareMiniGame/Info/Destination#Image",
    PassengerSittingPositionParent="/Player/TukTuk/PassengerSittingPositionParent",
    DestinationSprites=["dest_bigbazaar", "dest_farm", "dest_hospital", "dest_minibazaar",
                        "dest_mosque", "dest_school", "dest_tree"],
)

P = C + "/PausePanel/Sound"
sm_fields = dict(
    # 8..10: the animals' bump sounds (MovingObjectCollider.soundIndex).
    audioClips=["payment", "click", "click", "click", "click", "click", "offer", "close",
                "moo", "bleat", "cluck"],
    sceneAudioSource="/GameManagers/SoundManager/SoundAndMusic/Effects#AudioSource",
    soundVolumeSlider=P + "/SoundVolume#Slider",
    musicVolumeSlider=P + "/MusicVolume#Slider",
    SoundOnButton=P + "/SoundOnButton", SoundOffButton=P + "/SoundOffButton",
    MusicOnButton=P + "/MusicOnButton", MusicOffButton=P + "/MusicOffButton",
    SoundAndMusicParent="/GameManagers/SoundManager/SoundAndMusic",
    Music="/GameManagers/SoundManager/SoundAndMusic/Music",
    allaudioSources=["/GameManagers/SoundManager/SoundAndMusic/Effects", "/Player/TukTuk/Horn"]
    + [f"/Levels/{name.capitalize()}/Rides/Ride_{i + 1}/Voice"
       for name, level in LEVELS.items() for i in range(len(level["rides"]))],
)

managers = obj("GameManagers", children=[
    obj("LevelManager", comps=[comp("LevelManager", **lm_fields)]),
    obj("RideManager", comps=[comp("RideManager", **rm_fields)]),
    obj("SoundManager", comps=[comp("SoundManager", **sm_fields)], children=[
        obj("SoundAndMusic", children=[
            obj("Effects", comps=[comp("AudioSource")]),
            obj("Music", comps=[comp("AudioSource", clip="music_gameplay", loop=True, playOnAwake=True, volume=0.2,
                                             fadeIn=1.5, fadeOut=2.5)])])]),
    obj("ControlsManager", comps=[comp("ControlsManager",
        Arrows_Selected=C + "/PausePanel/Controls/ArrowsButton/Selected",
        Steering_Selected=C + "/PausePanel/Controls/SteeringButton/Selected")]),
    obj("RewardIndex", comps=[comp("RewardIndex", RewardValue=2,
        RewardText=C + "/LevelClearPanel/rewardPanel/DoubleRewardButton/Label#Text")]),
])

doc = {"comment": "Gameplay (build index 3): the town, every level of both modes, the player's "
                  "tuk-tuk and the user interface. Generated layout; see game/level/README.md.",
       "objects": [managers, world(), obj("Levels", children=level_objs),
                   obj("Player", include="prefabs/tuktuk.json"), canvas]}
if __name__ == "__main__":
    dump(f"{OUT}/gameplay.json", doc)
    print("gameplay written")
