/*
 * Assembles everything a map scene needs for a run and links the pieces by pointer. The map is
 * loaded first, because the path service, the camera limits, the surroundings and the character's
 * start all read from it. The HUD comes before the score keeper and the run controller, which take
 * its widgets, and the pool before the enemy spawner that draws on it. The run controller comes
 * last, when all it refers to exists, and its revive buttons are bound straight after.
 */
#include "content/RunScene.h"

#include "content/CombatTemplates.h"
#include "content/MapScene.h"
#include "content/PickupTemplates.h"
#include "content/RunHud.h"
#include "content/RunTemplates.h"
#include "content/RunValues.h"
#include "enemies/GeneracionEnemigos.h"
#include "enemies/IniCanvas.h"
#include "enemies/PathFinfingPrio.h"
#include "pickups/puntuacionEscena.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Application.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "player/Movimiento_personaje.h"
#include "run/ControladorNivel1.h"
#include "run/EfectosPartida.h"
#include "run/Pull.h"
#include "sound/gamePlaySoundController.h"

namespace lapida::content {
using namespace run;

namespace {

// The sound controller receives a plain list and no names, so a clip's position in the table is
// its identity: reordering the rows would make it play the wrong sounds.
void buildSounds(Engine& e, const MapSceneSpec& spec) {
    // Clips, loop flags and full volumes of the eleven run sounds, in the controller's order.
    struct Fuente {
        const char* clip;
        bool loop;
        float volumen;
    };
    const Fuente fuentes[11] = {
        {"horde_loop", true, 0.8f},
        {nullptr, true, 0.45f},
        {"shot", false, 0.5f},
        {"bomb_explosion", false, 0.9f},
        {"flamethrower_loop", true, 0.6f},
        {"explosive_bullet_explosion", false, 0.7f},
        {"death", false, 0.9f},
        {"hit", false, 0.8f},
        {"pickup", false, 0.7f},
        {"digging", false, 0.8f},
        {"shield_hit", false, 0.7f},
    };
    GameObject& o = e.createObject("gamePlaySoundController");
    std::vector<AudioSource*> sources;
    // The count 11 stands both here and in the table's size; a new sound has to change the two
    // together.
    for (int i = 0; i < 11; ++i) {
        auto& s = o.addComponent<AudioSource>();
        // A null clip marks the row filled by the map itself: the second one, index 1, takes the
        // ambience named in the spec.
        s.clip = fuentes[i].clip ? fuentes[i].clip : spec.ambienceClip;
        s.loop = fuentes[i].loop;
        s.volume = fuentes[i].volumen;
        sources.push_back(&s);
    }
    auto& ctl = o.addComponent<gamePlaySoundController>();
    ctl.audioSources = std::move(sources);
}

}  // namespace

namespace {

// Under the floor, round the map: four tiled bands wide enough for any landscape screen, so a
// view wider or taller than the map shows the map's surroundings, never black.
void addScenery(Engine& e, const MapInfo& map, const MapSceneSpec& spec) {
    // Does nothing when the map names no surrounding tile or when its bounds have no width, as
    // there is then no edge to build round.
    if (spec.scenery.empty() || !(map.bounds.min.x < map.bounds.max.x)) return;
    // The view is 12 units high, so a 20:9 screen shows about 26.7 across, or 13.3 to each side.
    // Even with the camera centred on the map's edge, 24 covers that.
    constexpr float kMargen = 24;
    // Far below the zombies' order of 10 and the character's 20, so the bands stay behind them.
    constexpr int kOrdenAlrededor = -100;
    GameObject& root = e.createObject("Alrededores");
    const Rect b = map.bounds;
    // The top and bottom bands include the corners and the side bands are only as tall as the map,
    // so none overlap. For a map from -10 to 10 both ways, the top band covers x -34 to 34 and y
    // 10 to 34, the left one x -34 to -10 and y -10 to 10.
    const Rect bandas[] = {
        {{b.min.x - kMargen, b.max.y}, {b.max.x + kMargen, b.max.y + kMargen}},
        {{b.min.x - kMargen, b.min.y - kMargen}, {b.max.x + kMargen, b.min.y}},
        {{b.min.x - kMargen, b.min.y}, {b.min.x, b.max.y}},
        {{b.max.x, b.min.y}, {b.max.x + kMargen, b.max.y}},
    };
    for (const Rect& r : bandas) {
        GameObject& o = e.createObject("Alrededor", &root);
        o.transform().setPosition(Vec3{r.center(), 0});
        auto& sr = o.addComponent<SpriteRenderer>(spec.scenery, kOrdenAlrededor);
        // Tiled, so the picture repeats across the band instead of being stretched to its size.
        sr.setTiled(true);
        sr.setStatic(true);
        sr.setSize(r.size());
        sr.setColor(spec.sceneryTint);
    }
}

}  // namespace

void buildRunScene(Engine& e, const MapSceneSpec& spec) {
    MapInfo map = buildSceneMap(e, spec.mapFile);
    e.createObject("PathService").addComponent<PathServiceHost>(map.grid);
    // Paths are computed in the frame; the map's jump table is made now, while the scene loads,
    // not on the run's first path (kept with the graph, so only a map's first run pays it).
    if (map.grid && map.grid->width() > 0) map.grid->jumpTable();

    GameObject& cam = e.createObject("Main Camera");
    // Starts on the character's starting point, so the run does not open with the camera gliding
    // in. The -10 in depth keeps it back from the sprites at 0, and the follow offset below
    // repeats it.
    cam.transform().setPosition(Vec3{map.playerStart, -10});
    auto& camera = cam.addComponent<Camera>();
    camera.orthographicSize = kCamaraAltoMitad;
    auto& follow = cam.addComponent<ControladorCamara>();
    follow.smoothSpeed = kCamaraSuavizado;
    follow.offset = {0, 0, -10};
    follow.limiteMin = map.bounds.min;
    follow.limiteMax = map.bounds.max;
    addScenery(e, map, spec);

    // Under the HUD: the points that rise from kills and the red glow at the edges.
    GameObject& lienzoEfectos = ui::makeCanvas(e, "LienzoEfectos");
    lienzoEfectos.getComponent<Canvas>()->fillScreen = true;
    lienzoEfectos.getComponent<Canvas>()->sortingOrder = -1;
    e.createObject("Efectos").addComponent<EfectosPartida>().lienzo = &lienzoEfectos;

    RunHud hud = buildRunHud(e);
    // Adds the combat widgets to the same canvas, so it has to follow buildRunHud.
    installCombatHud(*hud.canvas);

    GameObject& keeperObj = e.createObject("Puntuacion");
    auto& keeper = keeperObj.addComponent<puntuacionEscena>();
    keeper.countText = hud.score;

    e.createObject("PathFinfingPrio").addComponent<PathFinfingPrio>();

    GameObject& pullObj = e.createObject("Pull");
    auto& pull = pullObj.addComponent<Pull>();
    pull.esqueleto = zombieTemplate();
    // The numero values are how many are made at load and the max values the ceilings in play. For
    // zombies both are 150, for ranged enemies 12 and for tombstones 6; the bullets are given a
    // stock only.
    pull.numeroEsquePull = kStockZombies;
    pull.numeroRangePull = kStockRange;
    pull.numeroLapidasPull = kStockLapidas;
    pull.numeroBalas0Pull = kStockBalas;
    pull.numeroBalasExplosivasPull = kStockBalasExplosivas;
    pull.numeroBalasEnemigasPull = kStockBalasEnemigas;
    pull.maxPrio = kPrioridades;
    pull.maxNumEsque = kMaxZombies;
    pull.maxNumRange = kMaxRange;
    pull.maxNumLapi = kMaxLapidas;
    // Only the zombie template is set above; the pool gets its other templates here.
    installCombatTemplates(pull);
    // Counts the zombies and ranged enemies in use, so 30 and 4 give 34. The pool is held through
    // a Ref because the keeper may outlive it; once it is gone the answer is 0.
    keeper.contarEnemigos = [ref = Ref<Pull>(&pull)] {
        Pull* p = ref.get();
        return p ? static_cast<int>(p->esqueUsados.size() + p->rangeUsados.size()) : 0;
    };

    GameObject& genObj = e.createObject("GeneradorEnemigos");
    auto& gen = genObj.addComponent<GeneracionEnemigos>();
    gen.distanciaDeSpawn = kDistanciaSpawn;
    gen.topeEnemigo = kTopeEnemigo;
    gen.topeRange = kTopeRange;
    gen.topeLapida = kTopeLapida;
    gen.rangoEnemigo = kRangoEnemigo;
    gen.rangoRange = kRangoRange;
    gen.rangoLapida = kRangoLapida;
    gen.pull = &pull;

    // "Controller" carries the power-up spawner, while the run controller sits on
    // "ControladorNivel" below; the two names are not interchangeable.
    instalarGeneradorPowerUps(e.createObject("Controller"));

    buildSounds(e, spec);

    GameObject& ctlObj = e.createObject("ControladorNivel");
    auto& ctl = ctlObj.addComponent<ControladorNivel1>();
    // The controller gets the template, not an object: no character exists yet when this function
    // returns, which is why the camera is given no target here.
    ctl.personaje = personajeTemplate();
    ctl.joystickMov = hud.joystickMov;
    ctl.joystickDisp = hud.joystickDisp;
    ctl.panel = hud.revivePanel;
    ctl.PRECIOVIDA = kPrecioVida;
    ctl.adUnitIdBonificadoVidaExtra = kAdUnitVidaExtra;
    ctl.initialCharacterPosition = Vec3{map.playerStart, 0};
    wireRevivePanel(hud, ctl);
}

}  // namespace lapida::content
