#!/usr/bin/env python3
"""Writes the shipped maps (assets/maps/*.json, Tiled JSON) from the plans below.

The JSON files are what the game reads and what Tiled opens; this script is only a quick way to
redraw them. Plans are one character per tile, top row first; furniture and named points are in
world units (one tile = one unit, the map centred on the origin, y up).

    python3 tools/maps/make_maps.py            # rewrites assets/maps/
"""
import json
import math
import os
import sys

TILE_PX = 64
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "maps")

# ---------------------------------------------------------------- the house

HOUSE_PLAN = """
############################
#tttttttttt#ttttttt#cccccccc
#tttttttttt#ttttttt#cccccccc
#tttttttttt#ttttttt#cccccccc
#tttttttttt#ttttttt#cccccccc
#tttttttttt#ttttttt#cccccccc
#tttttttttt###tt####cccccccc
#tttttttttt#wwwwwww#cccccccc
#ttttttttttwwwwwwwwwcccccccc
#ttttttttttwwwwwwwwwcccccccc
#ttttttttttwwwwwwwwwcccccccc
#tttttttttt#wwwwwww#cccccccc
####www#####www#######ccc###
#wwwwwwwwwwwwwwwww#wwwwwwwww
#wccccccwwwwwwwwww#wwwwwwwww
#wccccccwwwwwwwwwwwwwwwwwwww
#wccccccwwwwwwwwwwwwwwwwwwww
#wccccccwwwwwwwwwwwwccccwwww
#wccccccwwwwwwwwww#wccccwwww
#wccccccwwwwwwwwww#wccccwwww
#wwwwwwwwwwwwwwwww#wccccwwww
#wwwwwwwwwwwwwwwwwwwwwwwwwww
#wwwwwwwwwwwwwwwwwwwwwwwwwww
#wwwwwwwwwwwwwwwww#wwwwwwwww
#wwwwwwwwwwwwwwwww#wwwwwwwww
############################
"""

# Rows must be closed on the right too: the plan above leaves the right wall to this pass.
def close_right(plan):
    rows = [r for r in plan.strip("\n").split("\n")]
    return [r[:-1] + "#" if i not in (0, len(rows) - 1) else r for i, r in enumerate(rows)]


HOUSE = {
    "file": "Mapa1.json",
    "name": "Mapa1",
    "plan": close_right(HOUSE_PLAN),
    "tiles": {  # plan letter -> (sprite, solid)
        "#": ("house_wall", True),
        "w": ("house_floor_wood", False),
        "t": ("house_floor_tile", False),
        "c": ("house_floor_carpet", False),
    },
    "furniture_sprites": {  # sprite -> (width px, height px, collision inset px)
        "house_bed": (96, 128, 6),
        "house_sofa": (128, 64, 6),
        "house_table": (96, 96, 10),
        "house_wardrobe": (128, 64, 6),
    },
    # (object name, sprite, centre x, centre y)
    "furniture": [
        ("Mesa cocina", "house_table", -8.5, 7.0),
        ("Alacena", "house_wardrobe", -11.0, 11.5),
        ("Encimera", "house_wardrobe", -6.5, 11.5),
        ("Armario bano", "house_wardrobe", 2.0, 11.5),
        ("Cama", "house_bed", 11.0, 11.0),
        ("Armario", "house_wardrobe", 7.5, 11.5),
        ("Escritorio", "house_table", 11.5, 3.0),
        ("Sofa", "house_sofa", -9.0, -2.5),
        ("Mesa salon", "house_table", -9.0, -5.0),
        ("Sofa frente", "house_sofa", -9.0, -7.5, {"flipY": True}),
        ("Estanteria", "house_wardrobe", -12.5, -10.0, {"rotation": 90}),
        ("Sofa pequeno", "house_sofa", -2.0, -11.5),
        ("Mesa comedor", "house_table", 8.0, -6.0),
        ("Aparador", "house_wardrobe", 11.5, -11.5),
        ("Sofa comedor", "house_sofa", 11.5, -1.0),
    ],
    "points": {
        "PlayerStart": (0.0, -4.0),
        "Cocina": (-8.5, 4.0),
        "Bano": (0.5, 9.5),
        "Pasillo": (0.5, 3.5),
        "Dormitorio": (9.0, 6.0),
        "Salon": (-5.0, -6.0),
        "Comedor": (8.5, -9.0),
    },
}

# ---------------------------------------------------------------- the restaurant

RESTAURANT_PLAN = """
##############################
#dddddddddddddddddd#kkkkkkkkkk
#dddddddddddddddddd#kkkkkkkkkk
#dddddddddddddddddd#kkkkkkkkkk
#dddddddddddddddddd#kkkkkkkkkk
#dddddddddddddddddddkkkkkkkkkk
#dddddddddddddddddddkkkkkkkkkk
#dddddddddddddddddd#kkkkkkkkkk
#dddddddddddddddddd#kkkkkkkkkk
#dddddddddddddddddd##dddddddd#
#ddddddddddddddddddddddddddddd
#ddddddddddddddddddddddddddddd
#ddddddddddddddddddddddddddddd
#ddddddddddddddddddddddddddddd
#ddddddddddddddddddddddddddddd
#ddddddddddddddddddddddddddddd
#ddddddddddddddddddddddddddddd
#dddddddddddddddddddddd#######
#dddddddddddddddddddddd#kkkkkk
#dddddddddddddddddddddd#kkkkkk
#dddddddddddddddddddddd#kkkkkk
#ddddddddddddddddddddddkkkkkkk
#ddddddddddddddddddddddkkkkkkk
#dddddddddddddddddddddd#kkkkkk
#dddddddddddddddddddddd#kkkkkk
##############################
"""

RESTAURANT = {
    "file": "Mapa2.json",
    "name": "Mapa2",
    "plan": close_right(RESTAURANT_PLAN),
    "tiles": {
        "#": ("restaurant_wall", True),
        "d": ("restaurant_floor_dining", False),
        "k": ("restaurant_floor_checker", False),
    },
    "furniture_sprites": {
        "restaurant_table": (128, 128, 14),
        "restaurant_counter": (192, 64, 4),
        "restaurant_stove": (64, 64, 4),
    },
    "furniture": [
        ("Mesa 1", "restaurant_table", -10.0, 8.0),
        ("Mesa 2", "restaurant_table", -5.0, 8.0),
        ("Mesa 3", "restaurant_table", 0.0, 8.0),
        ("Mesa 4", "restaurant_table", -10.0, 2.5),
        ("Mesa 5", "restaurant_table", -5.0, 2.5),
        ("Mesa 6", "restaurant_table", 0.0, 2.5),
        ("Mesa 7", "restaurant_table", -10.0, -3.0),
        ("Mesa 8", "restaurant_table", -5.0, -3.0),
        ("Mesa 9", "restaurant_table", 0.0, -3.0),
        ("Mesa 10", "restaurant_table", -10.0, -8.5),
        ("Mesa 11", "restaurant_table", -5.0, -8.5),
        ("Mesa 12", "restaurant_table", 0.0, -8.5),
        ("Mesa 13", "restaurant_table", 5.0, -8.5),
        ("Mesa 14", "restaurant_table", 11.0, -1.0),
        ("Barra", "restaurant_counter", 9.0, 3.5),
        ("Fogon 1", "restaurant_stove", 5.5, 11.5),
        ("Fogon 2", "restaurant_stove", 6.5, 11.5),
        ("Fogon 3", "restaurant_stove", 7.5, 11.5),
        ("Fogon 4", "restaurant_stove", 8.5, 11.5),
        ("Encimera", "restaurant_counter", 12.0, 11.5),
        ("Isla", "restaurant_counter", 9.5, 7.5),
    ],
    "points": {
        "PlayerStart": (-2.5, -0.25),
        "Cocina": (9.5, 5.5),
        "Comedor": (-5.0, 5.25),
        "Barra": (9.0, 1.5),
        "Aseos": (11.0, -8.5),
    },
}

# ---------------------------------------------------------------- the graveyard (third map)

GRAVEYARD_PLAN = """
############################
#ggggggggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
#gghhhhhhggggppgggghhhhhhgg#
#gghgggggggggppgggggggggggg#
#gghgggggggggppggggggggghgg#
#gghgggggggggppggggggggghgg#
#gggggggg###gppgggggggggggg#
#gggggggg###gppggghhhhgggggg
#gggggggg###gppgggggggggggg#
#ggggggggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
#pppppppppppppppppppppppppp#
#pppppppppppppppppppppppppp#
#ggggggggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
#gghhhhgggggpppgggggggggggg#
#ggggggggggggppggggg###gggg#
#ggggggggggggppggggg###gggg#
#ggggghggggggppggggg###gggg#
#ggggghggggggppgggggggggggg#
#ggggghggggggppgggghhhhhhgg#
#ggggghggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
#ggggggggggggppgggggggggggg#
############################
"""

GRAVEYARD = {
    "file": "Mapa3.json",
    "name": "Mapa3",
    "plan": close_right(GRAVEYARD_PLAN),
    "tiles": {
        "#": ("graveyard_wall", True),
        "g": ("graveyard_grass", False),
        "p": ("graveyard_path", False),
        "h": ("graveyard_hedge", True),
    },
    "furniture_sprites": {"graveyard_tree": (128, 128, 34)},
    "furniture": [
        ("Arbol 1", "graveyard_tree", -12.0, 12.0),
        ("Arbol 2", "graveyard_tree", 12.0, 12.0),
        ("Arbol 3", "graveyard_tree", -12.0, -12.0),
        ("Arbol 4", "graveyard_tree", 12.0, -12.0),
        ("Arbol 5", "graveyard_tree", -5.0, -6.0),
        ("Arbol 6", "graveyard_tree", 8.0, 2.5),
        ("Arbol 7", "graveyard_tree", -8.0, -1.0 + 4.0),
        ("Arbol 8", "graveyard_tree", 4.0, -11.0),
        ("Arbol 9", "graveyard_tree", -9.0, 7.5),
    ],
    "points": {
        "PlayerStart": (0.0, 0.0),
        "Capilla": (-3.5, 2.5),
        "Mausoleo": (7.5, -2.5),
        "Camino norte": (0.0, 10.0),
        "Camino sur": (0.0, -10.0),
    },
}

# ---------------------------------------------------------------- writing


def prop(name, kind, value):
    return {"name": name, "type": kind, "value": value}


def build(spec):
    plan = spec["plan"]
    h = len(plan)
    w = len(plan[0])
    for i, row in enumerate(plan):
        if len(row) != w:
            sys.exit(f"{spec['file']}: row {i} has {len(row)} tiles, not {w}")
    if w % 2 or h % 2:
        sys.exit(f"{spec['file']}: even sizes keep tile edges on the origin")

    # One tileset: the plan's tiles first, then the furniture pieces.
    tiles = []
    gid_of_letter = {}
    for letter, (sprite, solid) in spec["tiles"].items():
        props = [prop("sprite", "string", sprite)]
        if solid:
            props.append(prop("solid", "bool", True))
        gid_of_letter[letter] = len(tiles) + 1
        tiles.append({"id": len(tiles), "image": f"../art/{sprite}.png", "imagewidth": TILE_PX,
                      "imageheight": TILE_PX, "properties": props})
    gid_of_sprite = {}
    for sprite, (pw, ph, inset) in spec["furniture_sprites"].items():
        gid_of_sprite[sprite] = len(tiles) + 1
        tiles.append({
            "id": len(tiles), "image": f"../art/{sprite}.png", "imagewidth": pw, "imageheight": ph,
            "properties": [prop("sprite", "string", sprite), prop("solid", "bool", True)],
            # The solid part, without the drawn shadow and outline round the piece.
            "objectgroup": {"draworder": "index", "name": "", "opacity": 1, "type": "objectgroup",
                            "visible": True, "x": 0, "y": 0, "id": 2,
                            "objects": [{"id": 1, "name": "", "type": "", "rotation": 0, "visible": True,
                                         "x": inset, "y": inset, "width": pw - 2 * inset,
                                         "height": ph - 2 * inset}]},
        })

    floor, walls = [], []
    for row in plan:
        for ch in row:
            if ch not in spec["tiles"]:
                sys.exit(f"{spec['file']}: unknown plan letter {ch!r}")
            solid = spec["tiles"][ch][1]
            # Floors lie under walls too, so the wall layer can be hidden in the editor.
            floor_letter = ch if not solid else next(k for k, v in spec["tiles"].items() if not v[1])
            floor.append(gid_of_letter[floor_letter])
            walls.append(gid_of_letter[ch] if solid else 0)

    def to_px(x, y):
        return (x + w / 2) * TILE_PX, (h / 2 - y) * TILE_PX

    objects = []
    next_id = 1
    for name, sprite, cx, cy, *extra in spec["furniture"]:
        opts = extra[0] if extra else {}
        pw, ph, _ = spec["furniture_sprites"][sprite]
        rot = opts.get("rotation", 0)  # Tiled: degrees clockwise on screen, about the anchor
        # Tile objects hang from their bottom-left corner; turn the half size the same way.
        a = math.radians(-rot)
        hx, hy = pw / TILE_PX / 2, ph / TILE_PX / 2
        ox, oy = hx * math.cos(a) - hy * math.sin(a), hx * math.sin(a) + hy * math.cos(a)
        x, y = to_px(cx - ox, cy - oy)
        gid = gid_of_sprite[sprite]
        if opts.get("flipX"):
            gid |= 0x80000000
        if opts.get("flipY"):
            gid |= 0x40000000
        objects.append({"id": next_id, "gid": gid, "name": name, "type": "", "rotation": rot,
                        "visible": True, "x": round(x, 4), "y": round(y, 4), "width": pw, "height": ph})
        next_id += 1
    points = []
    for name, (px_, py_) in spec["points"].items():
        x, y = to_px(px_, py_)
        points.append({"id": next_id, "name": name, "type": "", "point": True, "rotation": 0, "visible": True,
                       "x": x, "y": y, "width": 0, "height": 0})
        next_id += 1

    layer = lambda lid, name, data, props=None: dict(
        {"id": lid, "name": name, "type": "tilelayer", "x": 0, "y": 0, "width": w, "height": h, "opacity": 1,
         "visible": True, "data": data}, **({"properties": props} if props else {}))
    return {
        "type": "map", "version": "1.10", "tiledversion": "1.10.2", "orientation": "orthogonal",
        "renderorder": "right-down", "infinite": False, "compressionlevel": -1,
        "width": w, "height": h, "tilewidth": TILE_PX, "tileheight": TILE_PX,
        "nextlayerid": 5, "nextobjectid": next_id,
        "properties": [prop("name", "string", spec["name"]), prop("gridNodeSize", "float", 0.25),
                       prop("gridClearance", "float", 0.55)],
        "tilesets": [{"firstgid": 1, "name": spec["name"].lower(), "tilewidth": 192, "tileheight": 128,
                      "tilecount": len(tiles), "columns": 0, "margin": 0, "spacing": 0,
                      "grid": {"orientation": "orthogonal", "width": 1, "height": 1}, "tiles": tiles}],
        "layers": [
            layer(1, "suelo", floor),
            layer(2, "paredes", walls, [prop("solid", "bool", True)]),
            {"id": 3, "name": "muebles", "type": "objectgroup", "draworder": "topdown", "x": 0, "y": 0,
             "opacity": 1, "visible": True, "objects": objects},
            {"id": 4, "name": "puntos", "type": "objectgroup", "draworder": "topdown", "x": 0, "y": 0,
             "opacity": 1, "visible": True, "objects": points},
        ],
    }


def dump(doc):
    # Tile data as one map row per line, the way Tiled writes it, so the file reads like a plan.
    width = doc["width"]
    rows = {}
    for layer in doc["layers"]:
        if layer["type"] == "tilelayer":
            key = f"@@data{layer['id']}@@"
            data = layer["data"]
            rows[key] = ",\n    ".join(", ".join(str(v) for v in data[i:i + width]) for i in range(0, len(data), width))
            layer["data"] = key
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    for key, body in rows.items():
        text = text.replace(f'"{key}"', "[\n    " + body + "]")
    return text + "\n"


def main():
    os.makedirs(OUT, exist_ok=True)
    for spec in (HOUSE, RESTAURANT, GRAVEYARD):
        with open(os.path.join(OUT, spec["file"]), "w", encoding="utf-8") as f:
            f.write(dump(build(spec)))
        print("wrote", spec["file"])


if __name__ == "__main__":
    main()
