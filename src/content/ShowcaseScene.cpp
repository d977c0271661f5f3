/*
 * Builds a single test screen in two halves: a canvas with sticks and a control panel, and a grid
 * of world sprites behind it. The interface is built first because it creates the two joysticks,
 * whose references the world half then hands to the character in the first cell. From then on the
 * components work by polling: the character and the readout ask the sticks and controls for their
 * values as frames run, while buttons report through click subscriptions. Grid cells are laid out
 * in canvas units and converted to world units, so both halves share one set of screen
 * coordinates.
 */
#include "content/ShowcaseScene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "content/art/ArtLibrary.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/Input.h"
#include "platform/input/JoystickFactory.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida::content {
namespace {

using ui::Place;

// One sprite pixel per screen pixel at the reference size: 740 / (2 * 64).
constexpr float kOrthoSize = kReferenceHeight / (2.0f * art::ArtLibrary::kPixelsPerUnit);
constexpr float kPpu = art::ArtLibrary::kPixelsPerUnit;
// The sprite grid: cells of kCell canvas units from the top-left corner of the screen.
constexpr float kCell = 70;
// Fourteen cells of 70 units take up 980 units of width; the rest of the screen is left to the
// control panel.
constexpr int kColumns = 14;
constexpr float kGridTop = 690;

// The canvas counts from its lower left corner and the camera looks at the world origin, so half
// the reference size is taken off before dividing by the pixels per unit. A canvas y of 690
// becomes (690 - 370) / 64 = 5 world units.
Vec2 canvasToWorld(Vec2 c) {
    return {(c.x - kReferenceWidth / 2) / kPpu, (c.y - kReferenceHeight / 2) / kPpu};
}
// Cells run left to right, then down. Index 15 is column 1 of row 1, so its centre is at canvas x
// 70 * 1.5 = 105 and y 690 - 105 = 585.
Vec2 cellCentre(int index) {
    int col = index % kColumns, row = index / kColumns;
    return canvasToWorld({kCell * (col + 0.5f), kGridTop - kCell * (row + 0.5f)});
}

// A sprite shrunk (or, when tiny, enlarged up to twice) to fit its cell.
SpriteRenderer& placeInCell(Engine& e, int index, const std::string& sprite,
                            const std::string& name = "") {
    // The shaded tile is a separate object, so a caller that rotates, tints or moves the returned
    // sprite leaves the tile as it is.
    GameObject& cell = e.createObject("Cell " + std::to_string(index));
    cell.transform().setPosition(Vec3{cellCentre(index), 1});
    // Alternate cell shades so transparent edges are visible.
    auto& bg = cell.addComponent<SpriteRenderer>("white", -10);
    bg.setSize({kCell / kPpu, kCell / kPpu});
    // The row number is added because the column count is even: with the index alone, each column
    // would keep one shade all the way down. Cell 0 gives 0 and cell 14, right below it, gives 14
    // + 1 = 15, so the two differ.
    float shade = (index + index / kColumns) % 2 ? 0.16f : 0.12f;
    bg.setColor({shade, shade, shade + 0.03f, 1});

    GameObject& o = e.createObject(name.empty() ? sprite : name);
    o.transform().setPosition(Vec3{cellCentre(index), 0});
    auto& sr = o.addComponent<SpriteRenderer>(sprite);
    // The image is made here just to learn its size in pixels. One without width or height skips
    // the fitting, which would otherwise divide by zero.
    art::Image img = art::ArtLibrary::make(sprite);
    if (img.width > 0 && img.height > 0) {
        float room = (kCell - 8) / kPpu;
        float w = img.width / kPpu, h = img.height / kPpu;
        // The smallest factor wins, which keeps the proportions. The room is 62 / 64 = 0.97 units:
        // a 64 x 80 image is 1 x 1.25 units and shrinks by 0.775, limited by its height, while a
        // 12 x 24 one could grow 2.58 times but stops at 2.
        float k = std::min({room / w, room / h, 2.0f});
        sr.setSize({w * k, h * k});
    }
    return sr;
}

// The prefix serves both as the name of the state and as the key that fetches its frames. The
// animator goes on the sprite's own object, so call this once for each sprite.
Animator& animate(SpriteRenderer& sr, const std::string& prefix, float fps, bool loop = true) {
    auto& a = sr.gameObject().addComponent<Animator>();
    a.addState(prefix, art::ArtLibrary::frames(prefix), fps, loop);
    return a;
}

// The character of the first cell: walks while the movement stick is pushed, faces the aim.
class StickPuppet : public Component {
  public:
    // Either reference may be empty; an empty one reads as a stick at rest.
    Ref<Joystick> move, aim;
    void update() override {
        Vec2 m = move ? move->direction() : Vec2{};
        Vec2 a = aim ? aim->direction() : Vec2{};
        // The parameter name must match the one bound in buildWorld, where it chooses between the
        // walk and idle states.
        if (auto* an = getComponent<Animator>()) an->setBool("andar", m != Vec2{});
        // Aim takes precedence over movement, so the character can walk one way and face another.
        // With both sticks at rest the rotation is not touched and the last facing stays.
        Vec2 face = a != Vec2{} ? a : m;
        if (face != Vec2{}) transform().setRotation(Vec2::angleDeg(face));
    }
};

// Live values of every control and stick, so trying them by hand shows what the game would see.
class Readout : public Component {
  public:
    Ref<Text> label;
    Ref<Joystick> move, aim;
    Ref<Slider> slider;
    Ref<Dropdown> dropdown;
    Ref<InputField> field;
    // Raised by the click subscription that buildInterface puts on the play button.
    int clicks = 0;
    void lateUpdate() override {
        // Without a label there is nowhere to write, so the text is not even formatted.
        if (!label) return;
        Vec2 m = move ? move->direction() : Vec2{};
        Vec2 a = aim ? aim->direction() : Vec2{};
        char buf[320];
        // The size limit cuts the text to what the buffer holds, so a long name cannot write past
        // its end. A missing control shows a stand-by value: 0 for the slider, -1 for the dropdown
        // and no text for the name.
        std::snprintf(buf, sizeof buf,
                      "mover (%.2f, %.2f)  apuntar (%.2f, %.2f)\ndedos %d  clics %d  volumen "
                      "%.2f\nidioma %d  nombre \"%s\"",
                      m.x, m.y, a.x, a.y, Input::touchCount(), clicks,
                      slider ? slider->value() : 0.0f, dropdown ? dropdown->value() : -1,
                      field ? field->text().c_str() : "");
        label->setText(buf);
    }
};

// Toggles the sound icon on every click.
class SoundToggle : public Component {
  public:
    // Starts as true to agree with the icon the button is created with; the two must change
    // together.
    bool on = true;
    void start() override {
        // The button is used without a check, so this component must sit on an object that already
        // has one when it starts. The image is optional: without it a click flips the flag and
        // nothing else.
        getComponent<Button>()->onClick.subscribe(*this, [this] {
            on = !on;
            if (auto* img = getComponent<Image>())
                img->setSprite(on ? "icon_sound_on" : "icon_sound_off");
        });
    }
};

// Takes the sticks by value, so they must already be filled in. The counter i is the next free
// cell, and it is shared by the samples of the first row and the full list of sprites below them.
void buildWorld(Engine& e, Ref<Joystick> move, Ref<Joystick> aim) {
    GameObject& cam = e.createObject("Main Camera");
    cam.setTag("MainCamera");
    // The camera stands at negative z, so a smaller z is nearer to it: the sprites at 0 lie in
    // front of the cell tiles at 1.
    cam.transform().setPosition(Vec3{0, 0, -10});
    auto& c = cam.addComponent<Camera>();
    c.orthographicSize = kOrthoSize;
    c.backgroundColor = {0.07f, 0.08f, 0.1f, 1};

    // Row 0: animations, then what a sprite renderer can do.
    int i = 0;
    {
        auto& sr = placeInCell(e, i++, "character_idle_0", "Personaje");
        auto& a = sr.gameObject().addComponent<Animator>();
        a.addState("idle", {"character_idle_0"}, 1);
        a.addState("walk", art::ArtLibrary::frames("character_walk"), 8);
        // The flag that StickPuppet sets each update picks the state: walk while it is true, idle
        // while it is false.
        a.bindBool("andar", "walk", "idle");
        auto& p = sr.gameObject().addComponent<StickPuppet>();
        p.move = move;
        p.aim = aim;
    }
    animate(placeInCell(e, i++, "character_walk_0", "Personaje andando"), "character_walk", 8);
    animate(placeInCell(e, i++, "zombie_walk_0", "Zombi"), "zombie_walk", 6);
    animate(placeInCell(e, i++, "ranged_walk_0", "Tirador"), "ranged_walk", 6);
    animate(placeInCell(e, i++, "flame_0", "Llama"), "flame", 12);
    animate(placeInCell(e, i++, "explosion_0", "Explosion"), "explosion", 10);
    placeInCell(e, i++, "zombie_walk_0", "Girado 45").transform().setRotation(45);
    placeInCell(e, i++, "zombie_walk_0", "Volteado").setFlipX(true);
    placeInCell(e, i++, "zombie_walk_0", "Tinte").setColor({1, 0.3f, 0.3f, 0.5f});
    {
        // Sorting order: the medkit is drawn over the clock although made first.
        auto& top = placeInCell(e, i, "pickup_medkit", "Encima");
        top.setSortingOrder(2);
        top.transform().translate(Vec3{0.15f, -0.15f, 0});
        // The counter moves on here and not at the medkit, because both sprites share one cell.
        // Their opposite offsets leave part of the clock showing beside the medkit.
        placeInCell(e, i++, "pickup_clock", "Debajo").transform().translate(Vec3{-0.15f, 0.15f, 0});
    }
    {
        auto& bar = placeInCell(e, i++, "healthbar_back", "Barra");
        GameObject& fill = e.createObject("Barra relleno");
        fill.transform().setPosition(bar.transform().position());
        auto& f = fill.addComponent<SpriteRenderer>("healthbar_fill", 1);
        // The fill copies the size the frame was given when it was fitted to the cell, so the two
        // match whatever the size of their images.
        f.setSize(bar.size());
        // Bars pivot on their left edge: scaling x shortens them from the right.
        Vec3 p = bar.transform().position();
        // With the pivot on the left edge, a bar placed at the cell's centre would stick out to
        // the right. Moving both parts left by half the width centres them again.
        bar.transform().setPosition(Vec3{p.x - bar.size().x / 2, p.y, p.z});
        // Slightly nearer to the camera than the frame behind it.
        fill.transform().setPosition(Vec3{p.x - bar.size().x / 2, p.y, p.z - 0.1f});
        fill.transform().setLocalScale({0.6f, 1, 1});
    }
    {
        auto& floor = placeInCell(e, i++, "house_floor_wood", "Suelo en mosaico");
        floor.setTiled(true);
        floor.setSize({(kCell - 8) / kPpu, (kCell - 8) / kPpu});
        floor.transform().setLocalScale({0.5f, 0.5f, 1});
        // Twice the size at half the scale covers the same area, 124 / 64 * 0.5 = 0.97 units, but
        // each tile is drawn half as large, so the repetition is visible in one cell.
        floor.setSize({2 * (kCell - 8) / kPpu, 2 * (kCell - 8) / kPpu});
    }
    // A name made up for this cell, to show what the renderer does when it is given a sprite that
    // does not exist.
    placeInCell(e, i++, "no_such_sprite", "Sin sprite");
    // Skips to the start of the second row. The samples above use cells 0 to 12, so one more fits;
    // beyond that they would run into this list.
    i = kColumns;
    for (const art::SpriteInfo& s : art::ArtLibrary::names()) placeInCell(e, i++, s.name);
}

// Fills in move and aim for the caller as well as building the canvas. The panel is stacked from
// top to bottom by the row helper, so the order of the blocks in the code is their order on the
// screen.
void buildInterface(Engine& e, GameObject& canvas, Ref<Joystick>& move, Ref<Joystick>& aim) {
    // Under the sticks, so a base that appears over it hides it.
    ui::makeText(
        canvas, "Stick Caption", Place::at({0, 0}, {480, 100}, {400, 110}),
        "Mover: WASD, stick izquierdo o arrastrar por aquí\nApuntar: flechas, stick derecho o el "
        "stick fijo\nEspacio o botón A: segundo dedo (dash)",
        15, TextAlign::MiddleCenter, {0.75f, 0.78f, 0.85f, 1})
        .getComponent<RectTransform>()
        ->pivot = {0.5f, 0.5f};
    // Sticks along the bottom: the movement stick anywhere in the lower left, the aiming stick
    // fixed on the right of the grid.
    GameObject& area = ui::makeDynamicJoystick(canvas, "Dynamic Joystick",
                                               Place::at({0, 0}, {0, 0}, {560, 330}), 150);
    auto* dyn = area.getComponent<DynamicJoystick>();
    dyn->deadZone = 0.1f;
    dyn->moveThreshold = 1;
    ui::makeJoystickPlaceholder(canvas, Place::at({0, 0}, {110, 25}, {150, 150}));
    GameObject& fixed =
        ui::makeFixedJoystick(canvas, "Fixed Joystick", Place::at({0, 0}, {700, 25}, {150, 150}));
    auto* fix = fixed.getComponent<FixedJoystick>();
    fix->deadZone = 0.1f;
    // Both sticks are stored as the common joystick type, so the readout and the character do not
    // depend on which kind they get.
    move = Ref<Joystick>(dyn);
    aim = Ref<Joystick>(fix);

    // The control panel on the right.
    GameObject& panel = ui::makeImage(canvas, "Panel", Place::at({1, 0.5f}, {-8, 0}, {470, 724}),
                                      "panel", {0.26f, 0.28f, 0.36f, 0.96f});
    float y = -26;
    // Returns a y half a row below the cursor and moves the cursor down by the height plus a gap
    // of 8. The first call, row(34), returns -26 - 17 = -43 and leaves -68; row(56) then returns
    // -96. After the last row the cursor is at -688 in a panel 724 high, so little space remains.
    auto row = [&](float h) {
        float at = y - h / 2;
        y -= h + 8;
        return at;
    };
    ui::makeText(panel, "Title", Place::at({0.5f, 1}, {0, row(34)}, {440, 34}),
                 "Lápida · controles", 30)
        .getComponent<Text>()
        ->setFontStyle(FontStyle::Bold);

    auto* readout = canvas.addComponent<Readout>().label.get();
    (void)readout;
    // The readout sits on the canvas and receives its references one by one as the controls below
    // are made. Its label comes last.
    Readout& r = *canvas.getComponent<Readout>();
    r.move = move;
    r.aim = aim;

    float by = row(56);
    GameObject& play =
        ui::makeButton(panel, "Jugar", Place::at({0.5f, 1}, {-110, by}, {200, 56}), "Jugar");
    // The lambda keeps a reference to the readout, which is also passed as the subscriber.
    play.getComponent<Button>()->onClick.subscribe(r, [&r] { ++r.clicks; });
    GameObject& off = ui::makeButton(panel, "Desactivado",
                                     Place::at({0.5f, 1}, {110, by}, {200, 56}), "Desactivado", 22);
    off.getComponent<Button>()->interactable = false;

    float iy = row(52);
    // The icon buttons in a row laid out by a layout group.
    GameObject& icons = ui::makeRect(panel, "Iconos", Place::at({0.5f, 1}, {-216, iy}, {10, 52}));
    // With the pivot on the left, the row extends to the right from x -216. Four icons of 52 and
    // three gaps of 8 make 232 units, so it ends at 16, before the coin.
    icons.getComponent<RectTransform>()->pivot = {0, 1};
    auto& rowLayout = icons.addComponent<HorizontalLayout>();
    rowLayout.spacing = 8;
    rowLayout.fitContent = true;
    rowLayout.childAlignment = TextAlign::MiddleLeft;
    for (const char* icon : {"icon_settings", "icon_pause", "icon_play", "icon_sound_on"}) {
        GameObject& b = ui::makeImage(icons, std::string("Icono ") + icon,
                                      Place::centre({0, 0}, {52, 52}), icon);
        // Must come before SoundToggle, which looks for the button when it starts.
        b.addComponent<Button>();
        // The conversion to a string makes this compare the letters; two plain pointers would be
        // compared by address.
        if (std::string(icon) == "icon_sound_on") b.addComponent<SoundToggle>();
    }
    ui::makeImage(panel, "Moneda", Place::at({0.5f, 1}, {60, iy}, {44, 44}), "icon_coin");
    ui::makeText(panel, "Monedas", Place::at({0.5f, 1}, {120, iy}, {70, 44}), "1250", 24,
                 TextAlign::MiddleLeft, {1, 0.85f, 0.3f, 1});
    ui::makeImage(panel, "Multiplicador", Place::at({0.5f, 1}, {190, iy}, {44, 44}),
                  "icon_multiplier");

    float sy = row(40);
    ui::makeText(panel, "Volumen", Place::at({0.5f, 1}, {-160, sy}, {120, 40}), "Volumen", 22,
                 TextAlign::MiddleLeft);
    GameObject& slider =
        ui::makeSlider(panel, "Slider", Place::at({0.5f, 1}, {60, sy}, {300, 40}), 0, 1, 0.7f);
    r.slider = Ref<Slider>(slider.getComponent<Slider>());

    float dy = row(50);
    GameObject& dd = ui::makeDropdown(panel, "Idioma", Place::at({0.5f, 1}, {-105, dy}, {210, 50}),
                                      {"Español", "English"});
    r.dropdown = Ref<Dropdown>(dd.getComponent<Dropdown>());
    GameObject& in = ui::makeInputField(panel, "Nombre", Place::at({0.5f, 1}, {110, dy}, {200, 50}),
                                        "Tu nombre…", 20);
    in.getComponent<InputField>()->characterLimit = 16;
    r.field = Ref<InputField>(in.getComponent<InputField>());

    // Text styles.
    float ty = row(30);
    const struct {
        const char* label;
        FontStyle style;
        bool strike;
    } styles[] = {{"Normal", FontStyle::Normal, false},
                  {"Negrita", FontStyle::Bold, false},
                  {"Cursiva", FontStyle::Italic, false},
                  {"Ambas", FontStyle::BoldItalic, false},
                  {"Tachado", FontStyle::Normal, true}};
    // The count must match the table above. Five columns of 88 units make the 440 of the other
    // rows, with x running from -176 to 176.
    for (int k = 0; k < 5; ++k) {
        GameObject& t = ui::makeText(panel, styles[k].label,
                                     Place::at({0.5f, 1}, {-176.0f + k * 88, ty}, {88, 30}),
                                     styles[k].label, 20);
        t.getComponent<Text>()->setFontStyle(styles[k].style);
        t.getComponent<Text>()->setStrikethrough(styles[k].strike);
    }
    float cy = row(30);
    const Color colours[] = {
        {1, 0.35f, 0.3f, 1}, {0.4f, 0.9f, 0.45f, 1}, {0.45f, 0.7f, 1, 1}, {1, 1, 1, 0.35f}};
    const char* names[] = {"Rojo", "Verde", "Azul", "Alfa 35 %"};
    // The same width divided by four: steps of 110 from -165 to 165. Names and colours are paired
    // by position, so both arrays need the same length as the loop.
    for (int k = 0; k < 4; ++k)
        ui::makeText(panel, names[k], Place::at({0.5f, 1}, {-165.0f + k * 110, cy}, {110, 30}),
                     names[k], 20, TextAlign::MiddleCenter, colours[k]);
    float ay = row(84);
    GameObject& box = ui::makeImage(panel, "Alineacion", Place::at({0.5f, 1}, {0, ay}, {440, 84}),
                                    "", {0, 0, 0, 0.25f});
    const TextAlign aligns[] = {TextAlign::UpperLeft, TextAlign::MiddleCenter,
                                TextAlign::LowerRight};
    const char* alignNames[] = {"arriba izquierda", "centro", "abajo derecha"};
    // All three texts fill the same box with a margin of 6, so nothing but their alignment keeps
    // them apart.
    for (int k = 0; k < 3; ++k)
        ui::makeText(box, alignNames[k], Place::fill(6), alignNames[k], 18, aligns[k],
                     {0.9f, 0.9f, 0.75f, 1});
    float wy = row(96);
    // Full of accents, ñ, ü and Spanish punctuation, so a glyph the font lacks is noticed at once,
    // and long enough to need several lines.
    ui::makeText(panel, "Parrafo", Place::at({0.5f, 1}, {0, wy}, {440, 96}),
                 "¡Atención! El pingüino añoró su canción: «acción, corazón, camión». ¿Qué más? "
                 "Ñandú, güeña y "
                 "cigüeña caben en este párrafo que se parte en líneas.",
                 16, TextAlign::UpperLeft, {0.85f, 0.87f, 0.92f, 1});

    // The dash-charge bar at two thirds: shortened by its x scale.
    float ry = row(28);
    ui::makeText(panel, "Dashes", Place::at({0.5f, 1}, {-160, ry}, {120, 28}), "Dashes", 20,
                 TextAlign::MiddleLeft);
    ui::makeImage(panel, "BarraDashes fondo", Place::at({0.5f, 1}, {-90, ry}, {260, 28}),
                  "dashbar_back")
        .getComponent<RectTransform>()
        ->pivot = {0, 0.5f};
    GameObject& dash = ui::makeImage(panel, "BarraDashes",
                                     Place::at({0.5f, 1}, {-90, ry}, {260, 28}), "dashbar_fill");
    // The same left pivot as the background, so the scale takes its cut from the right end: 260 *
    // 2 / 3 leaves about 173 units.
    dash.getComponent<RectTransform>()->pivot = {0, 0.5f};
    dash.transform().setLocalScale({2.0f / 3.0f, 1, 1});

    float oy = row(74);
    GameObject& out = ui::makeText(panel, "Lectura", Place::at({0.5f, 1}, {0, oy}, {440, 74}), "",
                                   17, TextAlign::UpperLeft, {0.7f, 1, 0.75f, 1});
    // The readout sets its own line breaks; wrapping could add more and push the last line out of
    // the box.
    out.getComponent<Text>()->setWrap(false);
    r.label = Ref<Text>(out.getComponent<Text>());
    (void)e;
}

}  // namespace

// The two references start out empty and buildInterface fills them. Building the world first would
// give the character empty sticks, and it would never move or turn.
void buildShowcaseScene(Engine& engine) {
    GameObject& canvas = ui::makeCanvas(engine, "Canvas");
    Ref<Joystick> move, aim;
    buildInterface(engine, canvas, move, aim);
    buildWorld(engine, move, aim);
    ui::makeText(canvas, "Grid Caption", Place::at({0, 1}, {490, -4}, {980, 36}),
                 "Todos los sprites · la primera fila: animaciones, giro, volteo, tinte, orden, "
                 "barra, mosaico, sprite inexistente",
                 15, TextAlign::MiddleCenter, {0.75f, 0.78f, 0.85f, 1});
}

}  // namespace lapida::content
