"""The splash (0), main menu (1) and loading (2) scenes.

The menu's store panel, daily rewards, prize wheel and promotion button belong to the services:
when gen_services.py exists and defines menu_panels(ctx), its objects are added to the menu's
canvas and store panel (see the hook at the end of menu_scene()).
"""
import importlib.util
import os
import sys
from common import *
from models import model
from gen_scene import ui, text, image, button, rect, panel
from levels import LEVELS
from vehicles import VEHICLES, canopy_wind, canopy_simple

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
TOP, TL, TR, BL, BR, BOTTOM, CENTRE = (0.5, 1), (0, 1), (1, 1), (0, 0), (1, 0), (0.5, 0), (0.5, 0.5)
DARK = "#1b1b1bff"
GOLD = "#ffd21f"
MM = "/Managers/MainManager#MainManager"
GM = "/Managers/GarageManager#GarageManager"
SM = "/Managers/SoundManager#SoundManager"
ADS = "/AdsManager#AdsManager"
C = "/Canvas"


def back_button(name, target, op, anchor=TL, pos=(110, -80), label="BACK"):
    b = button(name, label, target, op, anchor=anchor, pos=pos, size=(180, 90), color="#cccccc",
               font=30)
    for c in b["components"]:
        if c["type"] == "Button":
            c["fields"]["back"] = True
    return b


def canvas(children, name="Canvas", order=0):
    return obj(name, layer=5, comps=[comp("Canvas", sortingOrder=order),
                                     comp("CanvasScaler", referenceResolution=[1920, 1080],
                                          matchWidthOrHeight=0.5), rect(full=True)],
               children=children)


def banner_canvas():
    # The banner's background, in screen pixels: the canvas is fitted to the screen first. The
    # banner shows at the top edge of the screen, so its background sits there too.
    return obj("BannerCanvas", layer=5, comps=[
        comp("Canvas", sortingOrder=5), comp("CanvasScaler", referenceResolution=[1920, 1080]),
        rect(full=True), comp("SetCanvasSize", CanvasScalar="/BannerCanvas#CanvasScaler")],
        children=[ui("BannerBG", TOP, (0, 0), (320, 50), pivot=(0.5, 1),
                     comps=[image("#00000066", raycastTarget=False),
                            comp("AdaptiveBannerBG", BannerSize=[320, 50],
                                 RectBG="/BannerCanvas/BannerBG#Image")])])


def coins_box(name, anchor=TR, pos=(-230, -70)):
    return ui(name, anchor, pos, (380, 84), comps=[image("#000000a0", sprite="rounded")], children=[
        ui("Coin", (0, 0.5), (46, 0), (58, 58), comps=[image("#ffffff", sprite="icon_coin")]),
        text("CoinsText", "0/-", (0, 0.5), (225, 0), (250, 70), font=40, align=3)])


# --- Splash -----------------------------------------------------------------------------------

def splash_scene():
    cam = obj("Camera", pos=(0, 5, -10), euler=(20, 0, 0), comps=[comp("Camera", isMain=True)])
    S = C + "/LoadingBar"
    consent = panel("ConsentForm", shown=False, color="#000000d8", children=[
        ui("Box", CENTRE, (0, 0), (1100, 620), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "YOUR PRIVACY", TOP, (0, -80), (900, 80), font=54, color=GOLD),
            text("Body", "We show ads to keep Tuk-Tuk Town free.\nMay our ad partners use your data "
                 "to show\nads that suit you? You can read how in our\nprivacy policy.",
                 CENTRE, (0, 40), (980, 260), font=34),
            button("AgreeButton", "AGREE", ADS, "consentTrue", anchor=BOTTOM, pos=(200, 150),
                   size=(340, 100), color="#3fbf5f"),
            button("DisagreeButton", "NO, THANKS", ADS, "consentFalse", anchor=BOTTOM,
                   pos=(-200, 150), size=(340, 100), color="#cccccc"),
            button("PrivacyButton", "PRIVACY POLICY", ADS, "privacyPolicy", anchor=BOTTOM,
                   pos=(0, 45), size=(420, 70), color="#8fb3d9", font=28)])])
    no_internet = panel("InternetImage", shown=False, color="#000000d8", children=[
        text("Title", "NO INTERNET", CENTRE, (0, 150), (900, 90), font=64, color="#e74c3c"),
        text("Body", "Connect to the internet, then try again.", CENTRE, (0, 50), (1000, 60),
             font=36),
        button("TryAgainButton", "TRY AGAIN", "/Splash#LoadingBar", "tryAgain", pos=(0, -90),
               size=(380, 110)),
        text("checkInternet", "Still offline: please check your connection.", CENTRE, (0, -220),
             (1000, 60), font=32, color=GOLD, shown=False)])
    bar = ui("LoadingBar", BOTTOM, (0, 200), (1000, 120), children=[
        ui("Track", CENTRE, (0, 0), (1000, 44), comps=[image("#ffffff30", sprite="rounded")]),
        ui("Fill", CENTRE, (0, 0), (1000, 44),
           comps=[image(GOLD, sprite="rounded", filled=True, fillMethod=0, fillAmount=0)]),
        text("Percent", "0 %", CENTRE, (0, -70), (300, 60), font=36)])
    can = canvas([
        ui("Background", full=True, comps=[image("#22303cff")]),
        text("Title", "TUK-TUK TOWN", CENTRE, (0, 170), (1400, 160), font=120, color=GOLD),
        text("Subtitle", "TAXI DRIVER", CENTRE, (0, 50), (900, 70), font=48),
        ui("TouchArea", full=True, comps=[
            comp("ParticleDrawer", particleTemplate=C + "/TouchArea/DotTemplate",
                 canvasRect=C + "/TouchArea#RectTransform", particleSize=1,
                 particleColor=[1.0, 0.82, 0.12, 0.8])], children=[
            ui("DotTemplate", CENTRE, (0, 0), (14, 14), shown=False,
               comps=[image("#ffffff", sprite="dot", raycastTarget=False)])]),
        bar, consent, no_internet])
    mark_layers(can, {"ConsentForm": "popup", "InternetImage": "popup"})
    ads = obj("AdsManager", comps=services_splash({"consentForm": C + "/ConsentForm"}))
    ads["persistent"] = True
    funnel = obj("VersionCode", comps=[comp("VersionCode")])
    funnel["persistent"] = True
    splash = obj("Splash", comps=[
        comp("SplashScreen", Loading_FillBar=S + "/Fill#Image", loadingTime=5, loadingTimeGdpr=1),
        comp("LoadingBar", fillBar=S + "/Fill#Image", percentText=S + "/Percent#Text",
             InternetImage=C + "/InternetImage", checkInternet=C + "/InternetImage/checkInternet",
             loadingBar=S)])
    return {"comment": "Splash (build index 0): the services that live for the whole run, the "
                       "loading bar and its percentage, the consent form and the no-internet "
                       "panel; the main menu 6 s of game time later. LoadingBar sits on /Splash, "
                       "which stays shown, so hiding the bar group never stops its routine.",
            "objects": [ads, funnel, cam, can, splash]}


# --- Loading ----------------------------------------------------------------------------------

def loading_scene():
    cam = obj("Camera", pos=(0, 5, -10), euler=(20, 0, 0), comps=[comp("Camera", isMain=True)])
    can = canvas([
        ui("Background", full=True, comps=[image("#22303cff")]),
        text("Title", "TUK-TUK TOWN", CENTRE, (0, 170), (1400, 160), font=110, color=GOLD),
        text("Loading", "LOADING...", CENTRE, (0, 20), (800, 70), font=48),
        ui("Bar", BOTTOM, (0, 220), (1000, 44), comps=[image("#ffffff30", sprite="rounded")],
           children=[ui("Fill", full=True, comps=[image(GOLD, sprite="rounded", filled=True,
                                                         fillMethod=0, fillAmount=0.5)])]),
        text("Tip", "Tip: stop slowly beside waiting passengers, then tap OFFER while the fare "
             "is high.", BOTTOM, (0, 120), (1500, 60), font=30, color="#cfd8dc"),
        panel("LoadingAd_Panel", shown=False, color="#000000e8", children=[
            text("Caption", "AD LOADING...", size=(900, 90), font=56, color=GOLD)])])
    mark_layers(can, {"LoadingAd_Panel": "panel"})
    mgr = obj("LoadingManager", comps=[comp("LoadingManager", Loading_FillBar=C + "/Bar/Fill#Image",
                                            LoadingAd_Panel=C + "/LoadingAd_Panel",
                                            LoadingAd_PanelText=C + "/LoadingAd_Panel/Caption#Text")])
    return {"comment": "Loading (build index 2): a cover and an interstitial when online, the "
                       "banners, then the gameplay after 4 s of game time.",
            "objects": [cam, can, banner_canvas(), mgr]}


# --- Main menu: the 3D stage --------------------------------------------------------------------

def tuktuk_model(name, body, canopy, trim, pos=(0, 0, 0), euler=None, shown=None,
                 canopy_model="canopy_green"):
    """A tuk-tuk of the same models as the player's (content/prefabs/tuktuk.json), painted with
    the vehicle's body, canopy and trim materials; `canopy_model` is the canopy's shape."""
    return obj(name, pos=pos, euler=euler, shown=shown, children=[
        model("Shell", "tuktuk_body", body),
        model("Nose", "tuktuk_nose", trim),
        model("Trim", "tuktuk_trim", trim),
        model("Canopy", canopy_model, canopy),
        model("Pillar_FL", "tuktuk_pillar", trim, pos=(-0.6, 1.35, 0.93)),
        model("Pillar_FR", "tuktuk_pillar", trim, pos=(0.6, 1.35, 0.93)),
        model("Pillar_RL", "tuktuk_pillar", trim, pos=(-0.6, 1.35, -1.18)),
        model("Pillar_RR", "tuktuk_pillar", trim, pos=(0.6, 1.35, -1.18))])


MAIN_VIEW = (-2.6, 3.2, -12.5)
GARAGE_VIEW = (1.5, 2.3, -6.8)
CAMERA_EULER = (9, 0, 0)


def stage():
    vehicles = [tuktuk_model(f"TukTuk_{i + 1}", v["body"], canopy_simple(v), v["trim"],
                             shown=(i == 0), canopy_model=v["canopy_model"])
                for i, v in enumerate(VEHICLES)]
    garage = obj("GarageStage", children=[
        mesh("Floor", "box", "Garage_Floor", (0, -0.1, 6), (40, 0.2, 40)),
        mesh("BackWall", "box", "Garage_Wall", (0, 4, 7), (24, 8, 0.4)),
        mesh("SideWall", "box", "Garage_Wall", (8, 4, 0), (0.4, 8, 14)),
        # The workshop round the turntable: painted walls, lamps, the tool bench, the lift.
        model("Workshop", "garage_workshop"),
        obj("Turntable", pos=(0, 0.1, 0), euler=(0, 210, 0), comps=[
            comp("LeftRightRotate", delta=30, Yspeed=0.45)], children=[
            mesh("Plate", "cylinder", "Turntable", (0, 0, 0), (5, 0.2, 5)),
            obj("Vehicles", pos=(0, 0.1, 0), children=vehicles)]),
        # A striped rim that turns with the plate (it is not a child of it).
        obj("TurntableRim", pos=(0, 0.05, 0), comps=[
            comp("FollowRotation", Target="/GarageStage/Turntable")], children=[
            mesh("Rim", "cylinder", "Top_Stripes", (0, 0, 0), (5.5, 0.14, 5.5))]),
        obj("TurntableShadow", pos=(0, 0.22, 0), comps=[
            comp("FakeShadow", Target="/GarageStage/Turntable", groundMin=0.21, groundMax=0.23)],
            children=[mesh("Disc", "cylinder", "Shadow", (0, 0, 0), (3.6, 0.01, 3.6), euler=(90, 0, 0),
                           shadows=False)]),
        # The burst that celebrates a tuk-tuk bought or unlocked (restarted by the garage).
        obj("Celebration", pos=(0, 2.2, 0), shown=False, children=[
            obj(f"Burst_{k}", pos=(x, 0, 0), comps=[
                comp("ParticleSystem", looping=False, duration=1, burstCount=40, rateOverTime=0,
                     startLifetime=1.4, startSpeed=4, startSize=0.2, startColor=c)])
            for k, (x, c) in enumerate([(-1.2, [1.0, 0.82, 0.12, 1]), (1.2, [0.25, 0.75, 0.37, 1]),
                                        (0, [0.95, 0.3, 0.25, 1])])]),
        # Arrows on the floor from the street into the garage.
        obj("EntryArrows", pos=(-3.2, 0.02, 1.5), euler=(0, 90, 0), scale=(1.2, 0.02, 4),
            comps=[comp("MeshRenderer", mesh="box", material="Arrow", castShadows=False),
                   comp("MovingArrow", scrollSpeedX=0, scrollSpeedY=-1.2)]),
    ])
    street = obj("Street", children=[
        mesh("Road", "box", "Asphalt", (-8, 0.01, -6), (40, 0.02, 7)),
        mesh("House_1", "box", "Wall_Ochre", (-14, 3, 3), (6, 6, 6)),
        mesh("Roof_1", "wedge", "Roof_Terracotta", (-14, 6.8, 3), (6.4, 1.6, 6.4)),
        mesh("House_2", "box", "Wall_Rose", (-20, 2.5, 2), (5, 5, 5)),
        mesh("Tree_Trunk", "cylinder", "Tree_Trunk", (-9, 1.5, -1), (0.4, 3, 0.4)),
        mesh("Tree_Top", "sphere", "Tree_Leaves", (-9, 3.8, -1), (3, 3, 3)),
        obj("Plants", comps=[comp("RandomTransform", minScale=[0.7, 0.6, 0.7],
                                  maxScale=[1.3, 1.4, 1.3], minRotation=[0, 0, 0],
                                  maxRotation=[0, 360, 0],
                                  selectedObjects=[f"/Street/Plants/Bush_{i}" for i in range(4)])],
            children=[mesh(f"Bush_{i}", "sphere", "Tree_Leaves_Light", (-3.5 - 2.2 * i, 0.5, 2.5),
                           (1.2, 1.0, 1.2)) for i in range(4)]),
        tuktuk_model("Parked_1", "Body_Yellow", "Top_Simple", "Chrome", (-10.5, 0.3, -3.5), (0, 60, 0)),
        tuktuk_model("Parked_2", "Body_Blue", "Top_Simple", "Chrome", (-14.5, 0.3, -5.5), (0, 100, 0)),
    ])
    views = obj("CameraViews", children=[obj("MainMenuView", pos=MAIN_VIEW),
                                         obj("GarageView", pos=GARAGE_VIEW)])
    rig = obj("CameraRig", pos=MAIN_VIEW, euler=CAMERA_EULER, comps=[
        comp("FollowPosition", Target_Garage="/CameraViews/GarageView",
             Target_MainMenu="/CameraViews/MainMenuView")],
        children=[obj("MainCamera", comps=[comp("Camera", isMain=True, fieldOfView=50,
                                                farClipPlane=300)])])
    sun = obj("Sun", euler=(50, 30, 0), comps=[comp("Light", intensity=1.0)])
    return [garage, street, views, rig, sun]


# --- Main menu: the panels ----------------------------------------------------------------------

def level_counts():
    classic = sum(1 for n in LEVELS if n.startswith("classic"))
    time = sum(1 for n in LEVELS if n.startswith("time"))
    return classic, time


PER_PAGE, PAGES = 10, 6
COLS = (-520, -260, 0, 260, 520)
ROWS = (110, -130)


def lock_marker(name, pos, size):
    return ui(name, CENTRE, pos, size, comps=[image("#000000c8", sprite="rounded")], children=[
        ui("Shackle", CENTRE, (0, 22), (64, 64), comps=[image("#d0d0d0", sprite="ring",
                                                              raycastTarget=False)]),
        ui("Body", CENTRE, (0, -14), (86, 64), comps=[image("#d0d0d0", sprite="rounded",
                                                            raycastTarget=False)])])


def level_group(group, mode_word, op, count, lock_list, btn_list, pages, prev_op, next_op,
                glow_name, unlock_name, unlock_op):
    """Six chapter pages of ten level buttons; a lock is drawn over (after) each button."""
    base = f"{C}/LevelsPanel/{group}"
    children = []
    for c in range(1, PAGES + 1):
        page = []
        first, last = PER_PAGE * (c - 1) + 1, min(PER_PAGE * c, count)
        for n in range(first, last + 1):
            k = n - first
            pos = (COLS[k % 5], ROWS[k // 5])
            page.append(button(f"Level_{n}", str(n), MM, op, arg=n, pos=pos, size=(200, 180),
                               font=72, color="#f2a900"))
            page.append(lock_marker(f"Lock_{n}", pos, (200, 180)))
            lock_list.append(f"{base}/Chapter_{c}/Lock_{n}")
            btn_list.append(f"{base}/Chapter_{c}/Level_{n}")
        if first > last:
            page.append(text("ComingSoon", "MORE LEVELS COMING SOON", CENTRE, (0, 0), (1000, 80),
                             font=44, color="#cfd8dc"))
        children.append(ui(f"Chapter_{c}", full=True, shown=(c == 1), children=[
            text("Title", f"{mode_word} - CHAPTER {c}", TOP, (0, -175), (1000, 60), font=44,
                 color=GOLD)] + page))
        pages.append(f"{base}/Chapter_{c}")
    children += [
        # At the screen's edges, so a narrow screen (4:3) keeps them whole beside the grid.
        button("PreviousChapterButton", "<", MM, prev_op, anchor=(0, 0.5), pos=(110, -10),
               size=(140, 140), font=72, color="#cccccc"),
        button("NextChapterButton", ">", MM, next_op, anchor=(1, 0.5), pos=(-110, -10),
               size=(140, 140), font=72, color="#cccccc"),
        # Rides on the first lock (moved there by the level refresh).
        button(unlock_name, "VIDEO", MM, unlock_op, anchor=CENTRE, pos=(0, -380), size=(170, 64),
               font=28, color="#3fbf5f"),
        # A golden ring round the newest level's button (parented onto it by the level refresh,
        # so it draws over the button): the number inside it stays clear.
        ui(glow_name, CENTRE, (0, 0), (236, 216),
           comps=[image("#ffd21fff", sprite="ring", raycastTarget=False),
                  comp("LeftRightScale", delta=0.05, Xspeed=4, Yspeed=4)]),
    ]
    return ui(group, full=True, shown=False, children=children)


def menu_panels():
    nclassic, ntime = level_counts()
    locks, btns, tlocks, tbtns, pages, tpages = [], [], [], [], [], []
    classic = level_group("ClassicLevels", "CLASSIC", "OpenLevel", nclassic, locks, btns, pages,
                          "_OnChapterPrevious", "_OnChapterNext", "levelToPlayGlow",
                          "UnlockNextLockedLevelButton", "UnlockNextLockedLevel")
    timeg = level_group("TimeLevels", "TIME", "OpenTimeLevel", ntime, tlocks, tbtns, tpages,
                        "_OnTimeChapterPrevious", "_OnTimeChapterNext", "levelToPlayGlowTimerMode",
                        "UnlockNextTimeLockedLevelButton", "UnlockNextTimeLockedLevel")

    main = ui("MainPanel", full=True, children=[
        button("PlayButton", "PLAY", MM, "_OnPlay", anchor=BL, pos=(330, 420), size=(460, 140),
               font=64, color="#3fbf5f"),
        text("Title", "TUK-TUK TOWN", TL, (520, -120), (960, 140), font=100, color=GOLD),
        text("Subtitle", "drive - bargain - earn", TL, (520, -220), (900, 60), font=38),
        button("SettingsButton", "SETTINGS", MM, "_OnSettings", anchor=BL, pos=(230, 250),
               size=(260, 100), font=32),
        button("StoreButton", "STORE", MM, "_On_Store", anchor=BL, pos=(520, 250), size=(260, 100),
               font=32),
        button("RateButton", "RATE US", MM, "_OnCustomRateUs", anchor=BL, pos=(230, 120),
               size=(260, 100), font=32, color="#ffd21f"),
        button("MoreGamesButton", "MORE GAMES", MM, "MoreGames", anchor=BL, pos=(520, 120),
               size=(260, 100), font=30, color="#cccccc"),
        button("PrivacyButton", "PRIVACY", MM, "OpenPrivacyPolicy", anchor=BR, pos=(-170, 60),
               size=(260, 70), font=26, color="#8fb3d9"),
        back_button("QuitButton", MM, "_OnExit", anchor=TR, pos=(-110, -190), label="QUIT"),
        coins_box("Coins"),
        ui("FirstTimeHint", BL, (330, 540), (600, 60), children=[
            text("Text", "Tap PLAY to pick your tuk-tuk", size=(600, 60), font=30, color=GOLD)]),
    ])

    vpanels, vlocks, vselect = [], [], []
    vehicle_ui = []
    for i, v in enumerate(VEHICLES):
        n = i + 1
        P = f"{C}/GaragePanel/Vehicle_{n}"
        price = "FREE" if v["price"] == 0 else f"{v['price']}/-"
        # The info panel holds the vehicle's select button (owned) or its lock with the buy
        # button (locked), so only the vehicle on display offers either.
        vehicle_ui.append(ui(f"Vehicle_{n}", BR, (-380, 370), (640, 440), shown=(n == 1),
                             comps=[image("#000000b0", sprite="panel")], children=[
            text("Name", v["name"], TOP, (0, -60), (600, 70), font=46, color=GOLD),
            text("Number", f"TUK-TUK {n} OF {len(VEHICLES)}", TOP, (0, -120), (600, 50), font=28),
            text("Price", "PRICE: " + price, CENTRE, (0, 30), (600, 60), font=36),
            # Shown on the tuk-tuk the player drives now.
            ui("SelectedMark", TL, (95, -40), (150, 44), shown=False,
               comps=[image("#3fbf5fff", sprite="rounded")], children=[
                text("Text", "SELECTED", size=(150, 44), font=24, color="#1b1b1b")]),
            button("Select", "SELECT", GM, "SetVehiclePlayerPref", anchor=BOTTOM, pos=(0, 90),
                   size=(400, 110), font=44, color="#3fbf5f", shown=False),
            ui("Lock", BOTTOM, (0, 90), (560, 110), shown=False, children=[
                lock_marker("Icon", (-230, 0), (90, 100)),
                button("BuyButton", f"BUY {v['price']}/-", GM, "BuyVehicle", arg=n,
                       pos=(40, 0), size=(400, 110), font=40)])]))
        vpanels.append(P)
        vselect.append(P + "/Select")
        vlocks.append(P + "/Lock")
    garage = ui("GaragePanel", full=True, shown=False, children=[
        back_button("BackButton", MM, "_OnGarage_Back"),
        text("Title", "GARAGE", TOP, (0, -80), (600, 90), font=72, color=GOLD),
        coins_box("Coins")] + vehicle_ui + [
        button("BuyByAdBtn", "FREE WITH A VIDEO", GM, "BuyVehicleWithAd", anchor=BR,
               pos=(-380, 85), size=(440, 90), font=30, color="#8fd19e"),
        # Above the info panel (bottom right), level with the tuk-tuk on the stage.
        button("PreviousVehicle", "<", GM, "ChangeVehicle", arg=-1, anchor=(0, 0.5), pos=(110, 200),
               size=(140, 140), font=72, color="#cccccc"),
        button("NextVehicle", ">", GM, "ChangeVehicle", arg=1, anchor=(1, 0.5), pos=(-110, 200),
               size=(140, 140), font=72, color="#cccccc"),
        # Bottom left, clear of the video button on the right however long its words grow.
        ui("Hint", BL, (340, 40), (600, 50), comps=[comp("FirstTimeDisable")], children=[
            text("Text", "< > to look round the garage", size=(600, 50), font=28)]),
    ])

    modes = ui("ModesPanel", full=True, shown=False, comps=[image("#00000080")], children=[
        back_button("BackButton", MM, "_OnMode_Back"),
        text("Title", "CHOOSE A MODE", TOP, (0, -120), (1000, 90), font=72, color=GOLD),
        button("ClassicButton", "CLASSIC", MM, "_OnMode", arg=1, pos=(-330, -20), size=(520, 300),
               font=64, color="#3fbf5f", children=[
            text("About", "earn the day's target", BOTTOM, (0, 40), (500, 50), font=28,
                 color="#1b1b1b")]),
        button("TimeButton", "TIME", MM, "_OnMode", arg=2, pos=(330, -20), size=(520, 300),
               font=64, color="#f2a900", children=[
            text("About", "every ride against the clock", BOTTOM, (0, 40), (500, 50), font=28,
                 color="#1b1b1b")]),
        # Opaque, so nothing of the TIME card under it shows through.
        ui("Mode2Lock", CENTRE, (330, -20), (540, 320), comps=[image("#3a4652ff", sprite="rounded")],
           children=[text("Title", "TIME", TOP, (0, -45), (500, 70), font=52, color="#9aa5ae"),
                     lock_marker("Icon", (0, 10), (100, 100)),
                     text("Text", "CLEAR CLASSIC LEVEL 1 FIRST", BOTTOM, (0, 45), (520, 50),
                          font=28)]),
    ])

    levels = ui("LevelsPanel", full=True, shown=False, comps=[image("#000000a0")], children=[
        back_button("BackButton", MM, "_OnLevels_Back"),
        text("Title", "SELECT A LEVEL", TOP, (0, -90), (1000, 90), font=64, color=GOLD),
        ui("Unlocked", TR, (-240, -80), (400, 84), comps=[image("#000000a0", sprite="rounded")],
           children=[text("Caption", "UNLOCKED", (0, 0.5), (120, 0), (220, 60), font=28, align=3),
                     text("Count", "1/1", (1, 0.5), (-80, 0), (160, 60), font=40, align=5)]),
        classic, timeg,
        ui("Hint", BOTTOM, (0, 80), (1000, 60), comps=[comp("EnableChildWithDelay", delay=1.5)],
           children=[text("Text", "Pick a level - locked ones open as you clear them", size=(1000, 60),
                          font=30, color="#cfd8dc")]),
    ])

    loading = panel("LoadingPanel", shown=False, color="#22303cff", children=[
        text("Caption", "LOADING...", CENTRE, (0, 60), (800, 90), font=64, color=GOLD),
        ui("Bar", CENTRE, (0, -60), (1000, 44), comps=[image("#ffffff30", sprite="rounded")],
           children=[ui("Fill", full=True, comps=[image(GOLD, sprite="rounded", filled=True,
                                                         fillMethod=0, fillAmount=0)])])])

    def toggle(name, label, op, arg, pos):
        return button(name, label, SM, op, arg=arg, pos=pos, size=(300, 90), font=30)

    def slider(name, op, pos, value, maxv=10):
        return ui(name, CENTRE, pos, (500, 44), comps=[
            # The button lets the keys and the pad focus the slider (left and right move it).
            image("#ffffff40"), comp("Slider", minValue=0, maxValue=maxv, wholeNumbers=True,
                                     value=value, onValueChanged=[{"target": SM, "op": op}]),
            comp("Button", onClick=[])],
            children=[text("Value", str(value), (1, 0.5), (60, 0), (90, 60), font=34, align=3,
                           extra=[comp("SliderValueText", slider=f"{C}/SettingsPanel/Box/{name}#Slider",
                                       valueText=f"{C}/SettingsPanel/Box/{name}/Value#Text")])])

    settings = panel("SettingsPanel", shown=False, color="#000000d0", children=[
        ui("Box", CENTRE, (0, 0), (1200, 720), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "SETTINGS", TOP, (0, -70), (800, 90), font=64, color=GOLD),
            # Each switch says the state it is in; pressing it changes it.
            toggle("SoundOnButton", "SOUND: OFF", "SetSound", 1, (-340, 90)),
            toggle("SoundOffButton", "SOUND: ON", "SetSound", 0, (-340, 90)),
            text("VolumeCaption", "EFFECTS VOLUME", CENTRE, (150, 150), (500, 50), font=26),
            slider("SoundVolume", "SetSoundVolume", (150, 90), 10),
            toggle("MusicOnButton", "MUSIC: OFF", "SetMusic", 1, (-340, -110)),
            toggle("MusicOffButton", "MUSIC: ON", "SetMusic", 0, (-340, -110)),
            text("MusicVolumeCaption", "MUSIC VOLUME", CENTRE, (150, -50), (500, 50), font=26),
            slider("MusicVolume", "SetMusicVolume", (150, -110), 4),
            # Graphics (how much the window draws) and the language, each a switch that steps on.
            text("GraphicsCaption", "GRAPHICS", CENTRE, (-340, -212), (300, 50), font=26),
            button("GraphicsButton", "HIGH", "/Managers/Settings#GraphicsSettings", "Cycle",
                   pos=(-340, -292), size=(300, 90), font=30),
            text("LanguageCaption", "LANGUAGE", CENTRE, (150, -212), (500, 50), font=26),
            button("LanguageButton", "English", "/Managers/Settings#LanguageSettings", "Cycle",
                   pos=(150, -292), size=(300, 90), font=30)]),
        back_button("BackButton", MM, "_OnSettings_Back", label="CLOSE")])

    store = panel("StorePanel", shown=False, color="#000000d0", children=[
        ui("Box", CENTRE, (0, 0), (1500, 820), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "STORE", TOP, (0, -70), (800, 90), font=64, color=GOLD),
            coins_box("Coins", anchor=TR, pos=(-240, -70)),
            ui("Content", full=True)]),
        back_button("BackButton", MM, "_On_Store_Back", label="CLOSE")])

    quit_panel = panel("QuitPanel", shown=False, color="#000000d0", children=[
        ui("Box", CENTRE, (0, 0), (1000, 520), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "LEAVE TUK-TUK TOWN?", TOP, (0, -90), (900, 90), font=56, color=GOLD),
            text("Body", "The passengers will wait for you.", CENTRE, (0, 20), (900, 60), font=34),
            back_button("NoButton", MM, "_OnExit_No", anchor=BOTTOM, pos=(-200, 110), label="STAY"),
            button("YesButton", "QUIT", MM, "_OnExit_Yes", anchor=BOTTOM, pos=(200, 110),
                   size=(300, 100), color="#e74c3c")])])

    not_enough = panel("NotEnoughCoinsPanel", shown=False, color="#000000c0", children=[
        ui("Box", CENTRE, (0, 0), (1000, 480), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "NOT ENOUGH COINS", TOP, (0, -90), (900, 90), font=56, color="#e74c3c"),
            text("Body", "Drive more passengers, or get coins in the store.", CENTRE, (0, 20),
                 (900, 60), font=32),
            button("StoreButton", "GET COINS", MM, "_On_Store", anchor=BOTTOM, pos=(200, 100),
                   size=(320, 100), color="#3fbf5f"),
            back_button("CloseButton", MM, "_OnNotEnoughCoins_Back", anchor=BOTTOM, pos=(-200, 100),
                        label="CLOSE")])])

    stars = [button(f"Star_{s}", "*" * s, MM, "_OnCustomRate", arg=s, pos=(-480 + 240 * (s - 1), 0),
                    size=(220, 120), font=40, color=GOLD) for s in range(1, 6)]
    rate = panel("CustomRateUsPanel", shown=False, color="#000000d0", children=[
        ui("Box", CENTRE, (0, 0), (1400, 560), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "ENJOYING TUK-TUK TOWN?", TOP, (0, -90), (1200, 90), font=56, color=GOLD),
            text("Body", "How many stars would you give it?", TOP, (0, -180), (1200, 60), font=34),
            ui("Stars", CENTRE, (0, -40), (1300, 140), children=stars),
            back_button("BackButton", MM, "_On_Back_CustomRateUs", anchor=BOTTOM, pos=(0, 70),
                        label="LATER")])])
    thanks = panel("CustomRateUsPanelThanks", shown=False, color="#000000d0", children=[
        ui("Box", CENTRE, (0, 0), (1000, 420), comps=[image("#2b3a48ff", sprite="panel")], children=[
            text("Title", "THANK YOU!", TOP, (0, -90), (900, 90), font=60, color=GOLD),
            text("Body", "We read every rating and keep making the town better.", CENTRE, (0, 0),
                 (900, 60), font=30),
            back_button("OkButton", MM, "_On_Back_CustomRateUs_Thanks", anchor=BOTTOM, pos=(0, 80),
                        label="OK")])])
    cover = panel("LoadingAd_Panel", shown=False, color="#000000e8", children=[
        text("Caption", "AD LOADING...", size=(900, 90), font=56, color=GOLD)])

    panels = [main, garage, modes, levels, loading, settings, store, quit_panel, not_enough, rate,
              thanks, cover]
    lists = dict(locks=locks, btns=btns, tlocks=tlocks, tbtns=tbtns, pages=pages, tpages=tpages)
    return panels, lists


def _services_module():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_services.py")
    if not os.path.exists(path):
        return None
    module_spec = importlib.util.spec_from_file_location("gen_services", path)
    mod = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(mod)
    return mod


def services_splash(ads_fields):
    """The splash's ad-manager object's components; gen_services.py adds the remote configuration
    holder and the second network's manager."""
    mod = _services_module()
    fn = getattr(mod, "splash_components", None) if mod else None
    return fn(ads_fields) if fn else [comp("AdsManager", **ads_fields)]


def services_hook(ctx):
    """Objects the services add to the menu (store offers, daily rewards, prize wheel, promotion),
    from gen_services.py's menu_panels(ctx) when that module exists: a dict with "canvas" (objects
    for the menu canvas), "store" (objects for /Canvas/StorePanel/Box/Content) and "managers"
    (objects for /Managers)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_services.py")
    if not os.path.exists(path):
        return {}
    module_spec = importlib.util.spec_from_file_location("gen_services", path)
    mod = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(mod)
    fn = getattr(mod, "menu_panels", None)
    return fn(ctx) if fn else {}


def menu_scene():
    panels, L = menu_panels()
    G = f"{C}/GaragePanel"
    n = len(VEHICLES)
    mm = comp("MainManager",
              LevelsLocks=L["locks"], levelBtns=L["btns"], TimeLevelsLocks=L["tlocks"],
              timeLevelBtns=L["tbtns"],
              coinsText=[f"{C}/MainPanel/Coins/CoinsText#Text", f"{G}/Coins/CoinsText#Text",
                         f"{C}/StorePanel/Box/Coins/CoinsText#Text"],
              unlockedLevelsText=[f"{C}/LevelsPanel/Unlocked/Count#Text"],
              FirstTimePanels=[f"{C}/MainPanel/FirstTimeHint"],
              chapters=L["pages"], Timechapters=L["tpages"],
              MainPanel=f"{C}/MainPanel", GaragePanel=G, StorePanel=f"{C}/StorePanel",
              ModesPanel=f"{C}/ModesPanel", LevelsPanel=f"{C}/LevelsPanel",
              SettingsPanel=f"{C}/SettingsPanel", QuitPanel=f"{C}/QuitPanel",
              NotEnoughCoinsPanel=f"{C}/NotEnoughCoinsPanel", LoadingPanel=f"{C}/LoadingPanel",
              CustomRateUsPanel=f"{C}/CustomRateUsPanel",
              CustomRateUsPanelThanks=f"{C}/CustomRateUsPanelThanks",
              NextChapterButton=f"{C}/LevelsPanel/ClassicLevels/NextChapterButton",
              PreviousChapterButton=f"{C}/LevelsPanel/ClassicLevels/PreviousChapterButton",
              NextTimeChapterButton=f"{C}/LevelsPanel/TimeLevels/NextChapterButton",
              PreviousTimeChapterButton=f"{C}/LevelsPanel/TimeLevels/PreviousChapterButton",
              FirstTimeDisable=f"{G}/Hint#FirstTimeDisable",
              ClassicLevels=f"{C}/LevelsPanel/ClassicLevels", TimeLevels=f"{C}/LevelsPanel/TimeLevels",
              Mode2Lock=f"{C}/ModesPanel/Mode2Lock",
              levelToPlayGlow=f"{C}/LevelsPanel/ClassicLevels/levelToPlayGlow",
              levelToPlayGlowTimerMode=f"{C}/LevelsPanel/TimeLevels/levelToPlayGlowTimerMode",
              UnlockNextLockedLevelButton=
                  f"{C}/LevelsPanel/ClassicLevels/UnlockNextLockedLevelButton#RectTransform",
              UnlockNextTimeLockedLevelButton=
                  f"{C}/LevelsPanel/TimeLevels/UnlockNextTimeLockedLevelButton#RectTransform",
              Loading_FillBar=f"{C}/LoadingPanel/Bar/Fill#Image",
              TopMaterialWind="Top_Wind", TopMaterialSimple="Top_Simple",
              TukTuk_Top=["/Street/Parked_1/Canopy#MeshRenderer",
                          "/Street/Parked_2/Canopy#MeshRenderer"],
              LoadingAd_Panel=f"{C}/LoadingAd_Panel",
              LoadingAd_PanelText=f"{C}/LoadingAd_Panel/Caption#Text")
    gm = comp("GarageManager",
              VehiclePanels=[f"{G}/Vehicle_{i}" for i in range(1, n + 1)],
              VehicleLocks=[f"{G}/Vehicle_{i}/Lock" for i in range(1, n + 1)],
              SelectVehicleButtons=[f"{G}/Vehicle_{i}/Select" for i in range(1, n + 1)],
              Vehicles=[f"/GarageStage/Turntable/Vehicles/TukTuk_{i}" for i in range(1, n + 1)],
              BuyByAdBtn=f"{G}/BuyByAdBtn",
              SelectedMarks=[f"{G}/Vehicle_{i}/SelectedMark" for i in range(1, n + 1)],
              Celebration="/GarageStage/Celebration", CelebrationSound=8,
              VehiclePrices=[v["price"] for v in VEHICLES])
    S = f"{C}/SettingsPanel/Box"
    sm = comp("SoundManager",
              # 8: the purchase chime the garage's celebration plays.
              audioClips=["payment", "click", "click", "click", "click", "click", "offer", "close",
                          "chime"],
              sceneAudioSource="/Managers/SoundManager/SoundAndMusic/Effects#AudioSource",
              soundVolumeSlider=f"{S}/SoundVolume#Slider", musicVolumeSlider=f"{S}/MusicVolume#Slider",
              SoundOnButton=f"{S}/SoundOnButton", SoundOffButton=f"{S}/SoundOffButton",
              MusicOnButton=f"{S}/MusicOnButton", MusicOffButton=f"{S}/MusicOffButton",
              SoundAndMusicParent="/Managers/SoundManager/SoundAndMusic",
              Music="/Managers/SoundManager/SoundAndMusic/Music",
              allaudioSources=["/Managers/SoundManager/SoundAndMusic/Effects"])
    settings_comps = [
        comp("GraphicsSettings", Label=f"{C}/SettingsPanel/Box/GraphicsButton/Label#Text"),
        comp("LanguageSettings", Label=f"{C}/SettingsPanel/Box/LanguageButton/Label#Text")]
    managers = [obj("Settings", comps=settings_comps), obj("MainManager", comps=[mm]),
                obj("GarageManager", comps=[gm]),
                obj("SoundManager", comps=[sm], children=[obj("SoundAndMusic", children=[
                    obj("Effects", comps=[comp("AudioSource")]),
                    obj("Music", comps=[comp("AudioSource", clip="music_menu", loop=True, playOnAwake=True, volume=0.2,
                                             fadeIn=1.5, fadeOut=2.5)])])])]
    can = canvas(panels)
    extra = services_hook({"canvas": C, "main_manager": MM, "garage_manager": GM,
                           "vehicles": VEHICLES, "levels": level_counts()})
    can["children"][-1:-1] = extra.get("canvas", [])  # under the ad cover, over the rest
    store_box = [p for p in can["children"] if p["name"] == "StorePanel"][0]["children"][0]
    content = [c for c in store_box["children"] if c["name"] == "Content"][0]
    content.setdefault("children", []).extend(extra.get("store", []))
    managers += extra.get("managers", [])
    # The menu's screens (main, garage, modes, levels) are its base; what opens over them takes
    # the input from them until it closes.
    layers = {"SettingsPanel": "panel", "StorePanel": "panel", "LoadingPanel": "panel",
              "LoadingAd_Panel": "panel", "QuitPanel": "popup", "NotEnoughCoinsPanel": "popup",
              "CustomRateUsPanel": "popup", "CustomRateUsPanelThanks": "popup"}
    names = {c["name"] for c in can["children"]}
    layers.update({n: k for n, k in (("DailyRewardsPanel", "panel"), ("PrizeWheelPanel", "panel"),
                                     ("RewardedPopup", "popup")) if n in names})
    mark_layers(can, layers)
    return {"comment": "Main menu (build index 1): the panels of the menu, the level screen "
                       "(six chapter pages of ten per mode, made from the level list), the garage "
                       "stage with every tuk-tuk of content/generator/vehicles.py, and the camera "
                       "rig gliding between the menu view and the garage view.",
            "objects": [obj("Managers", children=managers)] + stage() + [can, banner_canvas()]}


if __name__ == "__main__":
    dump(f"{OUT}/splash.json", splash_scene())
    dump(f"{OUT}/menu.json", menu_scene())
    dump(f"{OUT}/loading.json", loading_scene())
    print("splash, menu and loading written")
