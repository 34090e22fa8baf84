import sys
from common import *
from gen_scene import ui, text, image, button, rect

OUT = sys.argv[1]

def canvas(children):
    return obj("Canvas", layer=5, comps=[comp("Canvas"), comp("CanvasScaler", referenceResolution=[1920, 1080]),
                                         rect(full=True)],
               children=[ui("Background", full=True, comps=[image("#1b1b1bff")])] + children)

def camera():
    return obj("Camera", pos=(0, 5, -10), euler=(20, 0, 0), comps=[comp("Camera", isMain=True)])

splash = {"comment": "Splash (build index 0), placeholder: the services that live for the whole "
                     "run, then the gameplay after a short real-time wait.",
          "objects": [
              obj("AdsManager", comps=[comp("AdsManager")]),
              obj("VersionCode", comps=[comp("VersionCode")]),
              camera(),
              canvas([text("Title", "TUK-TUK TOWN", size=(1200, 140), font=96, color="#ffd21f"),
                      text("Loading", "LOADING...", (0.5, 0.5), (0, -120), (600, 60), font=40)]),
              obj("SplashTimer", comps=[comp("PlaceholderSceneTimer", nextScene=3, seconds=2,
                                             realTime=True)])]}
splash["objects"][1]["persistent"] = True

M = "/Menu#PlaceholderMenu"
menu = {"comment": "Main menu (build index 1), placeholder: pick a mode and play.",
        "objects": [
            obj("Menu", comps=[comp("PlaceholderMenu", loadingScene=2)]),
            camera(),
            canvas([text("Title", "TUK-TUK TOWN", (0.5, 0.5), (0, 260), (1200, 140), font=96,
                         color="#ffd21f"),
                    button("PlayButton", "PLAY", M, "Play", pos=(0, 60), size=(420, 120), font=48),
                    button("ClassicButton", "CLASSIC", M, "PlayMode", arg=1, pos=(-240, -120),
                           size=(380, 110)),
                    button("TimeButton", "TIME", M, "PlayMode", arg=2, pos=(240, -120),
                           size=(380, 110))])]}

loading = {"comment": "Loading (build index 2), placeholder: a cover, then the gameplay after 4 s "
                      "of game time.",
           "objects": [
               camera(),
               canvas([text("Loading", "LOADING...", size=(800, 100), font=64)]),
               obj("LoadingTimer", comps=[comp("PlaceholderSceneTimer", nextScene=3, seconds=4,
                                               realTime=False)])]}

dump(f"{OUT}/splash.json", splash)
dump(f"{OUT}/menu.json", menu)
dump(f"{OUT}/loading.json", loading)
print("small scenes written")
