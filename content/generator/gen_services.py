"""Scene content of the services: the objects the splash scene creates for the whole run (remote
configuration, the two ad managers, the analytics funnel), and the main menu's store,
daily-rewards and prize-wheel panels and the cross-promotion button.

The scene generators call these functions; each returns plain scene-file objects.
"""
from common import obj, comp

STORE = "/Managers/StoreManager#StoreRewardedController"
WHEEL = "/Canvas/PrizeWheelPanel#PrizeWheel"
PROMO = "/Managers/Promotion#UTMCrossPromotionManager"

TOP, TL, TR, BL, BR, BOTTOM, MID = (0.5, 1), (0, 1), (1, 1), (0, 0), (1, 0), (0.5, 0), (0.5, 0.5)


def _rect(anchor=MID, pos=(0, 0), size=(100, 100), full=False):
    if full:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], anchoredPosition=[0, 0],
                    sizeDelta=[0, 0])
    return comp("RectTransform", anchorMin=list(anchor), anchorMax=list(anchor),
                anchoredPosition=list(pos), sizeDelta=list(size))


def _ui(name, anchor=MID, pos=(0, 0), size=(100, 100), full=False, comps=(), children=(), shown=None):
    return obj(name, shown=shown, comps=[_rect(anchor, pos, size, full)] + list(comps),
               children=list(children) or None)


def _text(name, s, anchor=MID, pos=(0, 0), size=(400, 60), font=36, color="#ffffff", shown=None,
          display=None):
    # Titles and button captions in the display face, as gen_scene.text does.
    f = dict(text=s, fontSize=font, color=color, alignment=4)
    if display or (display is None and font >= 56):
        f["font"] = "display"
    return _ui(name, anchor, pos, size, shown=shown, comps=[comp("Text", **f)])


def _image(color, sprite=None):
    f = dict(color=color)
    if sprite:
        f["sprite"] = sprite
    return comp("Image", **f)


def _button(name, label, target, op, arg=None, anchor=MID, pos=(0, 0), size=(320, 90),
            color="#f2a900", font=32, back=False, children=(), shown=None):
    fields = dict(onClick=[])
    if target:
        b = {"target": target, "op": op}
        if arg is not None:
            b["arg"] = arg
        fields["onClick"] = [b]
    if back:
        fields["back"] = True
    from gen_scene import with_icon  # the same icons as every other button
    return with_icon(_ui(name, anchor, pos, size, shown=shown,
                         comps=[_image(color, sprite="button"), comp("Button", **fields)],
                         children=[_text("Label", label, size=size, font=font, color="#1b1b1b",
                                         display=True)]
                         + list(children)), name, size)


# --- Splash: the services that live for the whole run --------------------------------------

def splash_components(ads_fields):
    """The components of the splash's persistent ad-manager object: the remote configuration
    holder, AdsManager (its scene fields `ads_fields`, e.g. the consent form, plus the ad units)
    and the second network's manager."""
    return [
        comp("RemoteConfigManager", adDelay="", maxRect="", openAd=""),
        comp("AdsManager", **ads_fields,
             MediationSdkKey="sim-sdk-key-tuktuk-town",
             InterstitialAdUnitId="tuktuk-interstitial",
             RewardedAdUnitId="tuktuk-rewarded",
             AppOpenAdUnitId="tuktuk-appopen",
             BannerAdUnitId="tuktuk-banner",
             MRecAdUnitId="tuktuk-mrec",
             privacy_Policy="https://tuktuk.town/privacy"),
        comp("AdsManagerNative", isTestAds=False,
             native_AppID="simb-app-pub-4711000000000042~0000000001",
             native_BannerID="simb-app-pub-4711000000000042/1000000001",
             native_LargeBannerID="simb-app-pub-4711000000000042/1000000002",
             native_InterID="simb-app-pub-4711000000000042/1000000003",
             native_AppOpenID="simb-app-pub-4711000000000042/1000000004",
             native_RewardedID="simb-app-pub-4711000000000042/1000000005")]


# --- Main menu: store offers, daily rewards, prize wheel, promotion -------------------------

def _offer(name, caption, reward, op, counter, y):
    return _ui(name, MID, (0, y), (1300, 84), comps=[_image("#ffffff18", sprite="rounded")], children=[
        _text("Caption", caption, (0, 0.5), (330, 0), (620, 70), font=32),
        _text("Reward", reward, MID, (120, 0), (300, 70), font=30, color="#ffd21f"),
        _text("Counter", counter, MID, (330, 0), (140, 70), font=32, color="#ffa800"),
        _button("WatchButton", "WATCH", STORE, op, anchor=(1, 0.5), pos=(-130, 0), size=(220, 70),
                color="#3fbf5f", font=30)])


OFFERS = [
    ("Get2000", "2000 DOLLARS", "1 VIDEO", "Get2000Coins", ""),
    ("Gold1", "6000 DOLLARS", "2 VIDEOS", "Gold1", "0/2"),
    ("Gold2", "15000 DOLLARS", "3 VIDEOS", "Gold2", "0/3"),
    ("Gold3", "25000 DOLLARS", "4 VIDEOS", "Gold3", "0/4"),
    ("UnlockAllLevels", "UNLOCK ALL LEVELS", "5 VIDEOS", "UnlockAllLevels", "0/5"),
    ("UnlockAllInventory", "UNLOCK ALL TUK TUKS", "5 VIDEOS", "UnlockAllInventory", "0/5"),
    ("UnlockAllGame", "UNLOCK FULL GAME", "8 VIDEOS", "UnlockAllGame", "0/8"),
]


def store_offers(content):
    """The seven offers (for the store panel's content box at path `content`), the popup (for the
    canvas) and the store's manager object."""
    rows = [_offer(n, c, r, op, cnt, 230 - i * 95) for i, (n, c, r, op, cnt) in enumerate(OFFERS)]
    return rows


def store_popup():
    return _ui("RewardedPopup", full=True, shown=False, comps=[_image("#000000c8")], children=[
        _ui("Box", MID, (0, 0), (1000, 420), comps=[_image("#22303cff", sprite="panel")], children=[
            _text("Message", "", MID, (0, 60), (900, 160), font=40),
            # Says what it does: another video for the same offer. The controller's caption
            # ("OK", "CLAIM") goes on the confirm button, never on this one.
            _button("WatchAgainButton", "WATCH AGAIN", STORE, "WatchAgain", pos=(0, -120),
                    size=(360, 100), color="#3fbf5f"),
            _button("OKButton", "CLAIM", STORE, "ClosePopup", pos=(0, -120), size=(360, 100),
                    shown=False),
            _button("CloseButton", "X", STORE, "ClosePopup", anchor=TR, pos=(-50, -50),
                    size=(70, 70), color="#cccccc", back=True)])])


def store_manager(canvas, content):
    S = content + "/"
    P = canvas + "/RewardedPopup/Box/"
    return obj("StoreManager", comps=[
        comp("StoreRewardedController",
             RewardedPopup=canvas + "/RewardedPopup",
             RewardedPopupText=P + "Message#Text",
             RewardedPopupButtonText=P + "OKButton/Label#Text",
             watchAgainBtn=P + "WatchAgainButton",
             OKbtn=P + "OKButton",
             Gold1TimesWatchedText=S + "Gold1/Counter#Text",
             Gold2TimesWatchedText=S + "Gold2/Counter#Text",
             Gold3TimesWatchedText=S + "Gold3/Counter#Text",
             UnlockAllLevelsText=S + "UnlockAllLevels/Counter#Text",
             UnlockAllInventoryText=S + "UnlockAllInventory/Counter#Text",
             UnlockAllGameText=S + "UnlockAllGame/Counter#Text",
             UnlockAllLevelsButton=S + "UnlockAllLevels/WatchButton#Button",
             UnlockAllInventoryButton=S + "UnlockAllInventory/WatchButton#Button",
             UnlockAllGameButton=S + "UnlockAllGame/WatchButton#Button"),
        comp("UnlockButtonsChecker",
             unlockallTruckByAd=S + "UnlockAllInventory/WatchButton",
             unlockallLevelByAd=S + "UnlockAllLevels/WatchButton",
             unlockFullGameByAd=S + "UnlockAllGame/WatchButton")])


def daily_rewards_panel(canvas="/Canvas"):
    """The daily-rewards panel (hidden): seven day boxes, claim, and a video to advance a day."""
    P = canvas + "/DailyRewardsPanel"
    days = []
    for i in range(7):
        x = -540 + (i % 4) * 360 if i < 4 else -360 + (i - 4) * 360
        y = 120 if i < 4 else -120
        days.append(_ui(f"Day{i + 1}", MID, (x, y), (300, 200), comps=[_image("#ffffff20", sprite="rounded")],
                        children=[_text("Text", f"DAY {i + 1}", MID, (0, 10), (280, 150), font=34),
                                  _ui("Today", MID, (0, -80), (240, 16), shown=False,
                                      comps=[_image("#ffd21f")]),
                                  _text("Claimed", "CLAIMED", MID, (0, -70), (280, 40), font=26,
                                        color="#3fbf5f", shown=False)]))
    panel = _ui("DailyRewardsPanel", full=True, shown=False, comps=[_image("#1b2631f4")], children=[
        _text("Title", "DAILY REWARDS", TOP, (0, -70), (900, 90), font=64, color="#ffd21f"),
        _text("Status", "", TOP, (0, -150), (1200, 60), font=34),
        _button("BackButton", "BACK", P + "#PanelToggle", "Hide", anchor=TL, pos=(150, -70),
                size=(220, 90), color="#cccccc", back=True)] + days + [
        _button("ClaimButton", "CLAIM", None, None, anchor=BOTTOM, pos=(-220, 130),
                size=(360, 100), color="#3fbf5f"),
        _button("AdvanceButton", "NEXT DAY (VIDEO)", None, None, anchor=BOTTOM,
                pos=(220, 130), size=(420, 100))])
    panel["components"] += [
        comp("PanelToggle"),
        comp("DailyRewards",
             dayTexts=[f"{P}/Day{i + 1}/Text#Text" for i in range(7)],
             dayClaimed=[f"{P}/Day{i + 1}/Claimed" for i in range(7)],
             dayToday=[f"{P}/Day{i + 1}/Today" for i in range(7)],
             statusText=P + "/Status#Text",
             claimButton=P + "/ClaimButton#Button"),
        comp("myClaim", claimbtn=P + "/ClaimButton#Button", AdvanceDay=P + "/AdvanceButton#Button")]
    return panel


def prize_wheel_panel(canvas="/Canvas"):
    """The prize wheel (hidden): eight sectors turned by a tween, a free spin and a video spin."""
    import math
    P = canvas + "/PrizeWheelPanel"
    values = [100, 250, 500, 1000, 200, 2000, 50, 5000]
    colors = ["#e74c3c", "#f39c12", "#27ae60", "#2980b9", "#8e44ad", "#16a085", "#d35400", "#c0392b"]
    sectors = []
    for i, v in enumerate(values):
        a = math.radians(90 - i * 45)  # sector i clockwise from the pointer at the top
        sectors.append(_ui(f"Sector{i}", MID, (round(math.cos(a) * 160, 1), round(math.sin(a) * 160, 1)),
                           (110, 110), comps=[_image(colors[i], sprite="circle")],
                           children=[_text("Value", str(v), size=(110, 60), font=28)]))
    panel = _ui("PrizeWheelPanel", full=True, shown=False, comps=[_image("#1b2631f4")], children=[
        _text("Title", "PRIZE WHEEL", TOP, (0, -70), (900, 90), font=64, color="#ffd21f"),
        _button("BackButton", "BACK", P + "#PanelToggle", "Hide", anchor=TL, pos=(150, -70),
                size=(220, 90), color="#cccccc", back=True),
        # Sized for the shortest screen (929 canvas units high): between the title and the spin
        # buttons.
        _ui("Wheel", MID, (0, 20), (460, 460), comps=[_image("#ffffff30", sprite="circle")],
            children=sectors),
        _ui("Pointer", MID, (0, 272), (54, 54), comps=[_image("#ffd21f", sprite="arrow_down")]),
        _text("Result", "", MID, (520, 60), (400, 100), font=72, color="#3fbf5f"),
        _text("BalanceCaption", "COINS", MID, (520, -40), (400, 50), font=30, color="#cccccc"),
        _text("Balance", "0", MID, (520, -90), (400, 60), font=44, color="#ffd21f"),
        _text("FreeTurn", "", BOTTOM, (0, 205), (900, 50), font=30),
        _button("FreeSpinButton", "FREE SPIN", WHEEL, "FreeSpin", anchor=BOTTOM, pos=(-230, 110),
                size=(380, 100), color="#3fbf5f"),
        _button("VideoSpinButton", "SPIN (VIDEO)", WHEEL, "WatchVideoToSpin", anchor=BOTTOM,
                pos=(230, 110), size=(380, 100))])
    panel["components"] = panel["components"] + [comp("PanelToggle"), comp(
        "PrizeWheel", values=values, wheel=P + "/Wheel", resultText=P + "/Result#Text",
        balanceText=P + "/Balance#Text", freeTurnText=P + "/FreeTurn#Text",
        backButton=P + "/BackButton#Button", freeSpinButton=P + "/FreeSpinButton#Button",
        videoSpinButton=P + "/VideoSpinButton#Button",
        sectorTexts=[f"{P}/Wheel/Sector{i}/Value#Text" for i in range(len(values))],
        sectorRects=[f"{P}/Wheel/Sector{i}#RectTransform" for i in range(len(values))])]
    return panel


def menu_panels(ctx):
    """The menu generator's hook: {"canvas": [...], "store": [...], "managers": [...]}."""
    canvas = ctx.get("canvas", "/Canvas")
    content = canvas + "/StorePanel/Box/Content"
    daily = daily_rewards_panel(canvas)
    wheel = prize_wheel_panel(canvas)
    # Shown with the main panel: daily rewards, the wheel and the cross-promotion button.
    bar = _ui("ServicesBar", full=True, children=[
        _ui("Buttons", full=True, children=[
            _button("DailyButton", "DAILY", canvas + "/DailyRewardsPanel#PanelToggle", "Show",
                    anchor=BL, pos=(810, 250), size=(260, 100)),
            _button("WheelButton", "WHEEL", canvas + "/PrizeWheelPanel#PanelToggle", "Show",
                    anchor=BL, pos=(810, 120), size=(260, 100)),
            _button("PromotionButton", "RICKSHAW RACER", PROMO, "OpenLinkUTM",
                    arg="com.tuktuktown.rickshawracer", anchor=BL, pos=(1130, 185),
                    size=(330, 100), color="#9b59b6", font=28)])])
    covers = ["StorePanel", "SettingsPanel", "QuitPanel", "CustomRateUsPanel",
              "CustomRateUsPanelThanks", "NotEnoughCoinsPanel", "LoadingPanel", "LoadingAd_Panel",
              "DailyRewardsPanel", "PrizeWheelPanel", "RewardedPopup"]
    bar["components"].append(comp("ShowWith", target=canvas + "/MainPanel",
                                  content=canvas + "/ServicesBar/Buttons",
                                  unless=[canvas + "/" + c for c in covers]))
    return {"canvas": [bar, daily, wheel, store_popup()],
            "store": store_offers(content),
            "managers": [store_manager(canvas, content),
                         obj("Promotion", comps=[comp("UTMCrossPromotionManager")])]}
