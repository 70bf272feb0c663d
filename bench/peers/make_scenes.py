#!/usr/bin/env python3
"""Writes the side-by-side benchmark scenes: for every workload a velmora
package (an XML document, a Lua script, the art) and a LOVE game folder that
does the same work with the same numbers.

usage: make_scenes.py OUT_DIR

Every scene moves, tweens or steps the same things in both engines with the
same arithmetic, so the per-frame work left to compare is each engine's own.
"""
import os
import shutil
import struct
import sys
import zlib
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = os.path.join(HERE, "..", "..", "examples", "dropzone", "package", "media", "font")

SYMBOL, LABEL = 1398361344, 1296122368
STAGE_W, STAGE_H = 480, 320
FOREVER = 1000000  # ticks: the root's one key frame never ends
FPS = 50  # one tick per frame at the fixed step of 20 ms


# --- art -----------------------------------------------------------------------

def png(width, height, pixel):
    """An RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def sprite_pixel(x, y):
    # A round token with a soft edge: translucent pixels keep blending on.
    dx, dy = x - 15.5, y - 15.5
    d = (dx * dx + dy * dy) ** 0.5
    a = 255 if d < 14 else (128 if d < 16 else 0)
    return (40 + 6 * x, 80 + 4 * y, 200, a)


# --- velmora documents -------------------------------------------------------------

def shape(kind, x, y, name="", extra="", raw=None):
    attrs = ('type="%d" x="%g" y="%g" xScale="1" yScale="1" xShear="0" yShear="0" rotateAngle="0" '
             'alphaDepth="1" colorValue="0" hide="0" blendType="0" rotateOrigin="0,0" name="%s" rawDataSize="%d"'
             % (kind, x, y, name, len(raw) if raw else 0))
    attrs += extra
    if raw:
        return '<SHAPE %s><RAWDATA>%s</RAWDATA></SHAPE>' % (attrs, ",".join(str(b) for b in raw))
    return '<SHAPE %s />' % attrs


def instance(guid, x, y, name=""):
    return shape(SYMBOL, x, y, name, ' symbolId="%d" rcClip="0,0,0,0"' % guid)


def label(x, y, name, text):
    raw = list(text.encode()) + [0]
    extra = (' thickness="0" color="0" fillColor="%d" cx="60" cy="18" fontName="pixel" fontSize="15" '
             'textAlign="0"' % 0xFF000000)
    return shape(LABEL, x, y, name, extra, raw)


def frame(shapes, length=1, script="", tween=0):
    out = ('<FRAME name="" length="%d" motionTweenType="%d" motionTweenSpeed="0" '
           'motionTweenDataSizeTotal="0" scriptSizeTotal="%d">'
           '<SOUND symbolId="0" effectType="0" looping="0" pan="0" freq="0" /><SHAPES>%s</SHAPES>'
           % (length, tween, len(script) + 1 if script else 0, "".join(shapes)))
    if script:
        out += "<SCRIPT>%s</SCRIPT>" % escape(script)
    return out + "</FRAME>"


def scene(name, layers):
    body = "".join('<LAYER name="%s"><FRAMES>%s</FRAMES></LAYER>' % (n, "".join(f)) for n, f in layers)
    return '<SCENE name="%s"><LAYERS>%s</LAYERS></SCENE>' % (name, body)


def document(symbols, root):
    return ('<?xml version="1.0" encoding="UTF-8" ?>\n'
            '<FILE_HEADER version="1112293681" fps="%d" frameRate="1" rcBack="0,0,%d,%d" clrBack="4294967295">'
            '<IMPORT_LIBRARIES /><SYMBOLS>%s</SYMBOLS><SCENES>%s</SCENES></FILE_HEADER>\n'
            % (FPS, STAGE_W, STAGE_H, "".join(symbols), root))


SPRITE_SYMBOLS = [
    '<SYMBOL name="sprite" symbolType="0" libraryIdx="0" guid="1" fileName="sprite.png" />',
    '<SYMBOL name="Ball" symbolType="1" libraryIdx="0" guid="2">%s</SYMBOL>'
    % scene("Ball", [("img", [frame([instance(1, -16, -16)])])]),
    # Two key frames of 25 ticks: the first tweens linearly toward the second;
    # entering either runs its action, as timelines with scripts do.
    '<SYMBOL name="Slider" symbolType="1" libraryIdx="0" guid="3">%s</SYMBOL>'
    % scene("Slider", [("img", [frame([instance(1, 0, 0)], 25, "slides = slides + 1", tween=1),
                                frame([instance(1, 100, 0)], 25, "slides = slides + 1", tween=1)])]),
]


def velmora_package(out, name, lua, shapes=(), with_font=False):
    pkg = os.path.join(out, "velmora", name)
    os.makedirs(os.path.join(pkg, "media", "script"), exist_ok=True)
    os.makedirs(os.path.join(pkg, "media", "image"), exist_ok=True)
    with open(os.path.join(pkg, "media", "image", "sprite.png"), "wb") as f:
        f.write(SPRITE_PNG)
    if with_font:
        font = os.path.join(pkg, "media", "font")
        os.makedirs(font, exist_ok=True)
        for n in ("pixel.fnt", "pixel_0.png"):
            shutil.copy(os.path.join(FONT_DIR, n), os.path.join(font, n))
    with open(os.path.join(pkg, "media", "script", "scene.lua"), "w") as f:
        f.write(lua)
    root = scene("main", [
        ("script", [frame([], FOREVER, 'require("scene").start(this)')]),
        ("items", [frame(list(shapes), FOREVER)]),
    ])
    with open(os.path.join(pkg, "velmora.bla"), "w") as f:
        f.write(document(SPRITE_SYMBOLS, root))


# --- LOVE games ----------------------------------------------------------------------

LOVE_CONF = """function love.conf(t)
    t.window.width = %d
    t.window.height = %d
    t.window.vsync = 0
    t.window.depth = nil
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
end
""" % (STAGE_W, STAGE_H)

# The same loop shape as velmora's: a fixed step, the update, a clear to the
# stage colour, the drawing, the present. Timing covers whole frames after the
# warm-up, as velmora's --stats does.
LOVE_RUN = """
function love.run()
    local warmup = tonumber(os.getenv("BENCH_WARMUP")) or 20
    local frames = tonumber(os.getenv("BENCH_FRAMES")) or 100
    if love.load then love.load() end
    local frame, t0 = 0, 0
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        frame = frame + 1
        if frame == warmup + 1 then t0 = love.timer.getTime() end
        update(1 / %d)
        love.graphics.origin()
        love.graphics.clear(1, 1, 1, 1)
        draw()
        love.graphics.present()
        if frame == warmup + frames then
            io.write(string.format("love: %%d frames, %%.3f ms/frame\\n", frames,
                                   (love.timer.getTime() - t0) * 1000 / frames))
            io.flush()
            return 0
        end
    end
end
""" % FPS


def love_game(out, name, lua):
    game = os.path.join(out, "love", name)
    os.makedirs(game, exist_ok=True)
    with open(os.path.join(game, "sprite.png"), "wb") as f:
        f.write(SPRITE_PNG)
    for n in ("pixel.fnt", "pixel_0.png"):
        shutil.copy(os.path.join(FONT_DIR, n), os.path.join(game, n))
    with open(os.path.join(game, "conf.lua"), "w") as f:
        f.write(LOVE_CONF)
    with open(os.path.join(game, "main.lua"), "w") as f:
        f.write(lua + LOVE_RUN)


# --- the workloads ---------------------------------------------------------------------

# Deterministic start values, the same in both engines.
SEED = """
local seed = 12345
local function rnd(n)
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed % n
end
"""

MOVE = """
    for i = 1, N do
        local x, y = xs[i] + vx[i], ys[i] + vy[i]
        if x < 0 or x > %d then vx[i] = -vx[i]; x = xs[i] + vx[i] end
        if y < 0 or y > %d then vy[i] = -vy[i]; y = ys[i] + vy[i] end
        xs[i], ys[i] = x, y
""" % (STAGE_W - 32, STAGE_H - 32)

INIT = """
    for i = 1, N do
        xs[i], ys[i] = rnd(%d), rnd(%d)
        vx[i], vy[i] = rnd(5) - 2 + 0.5, rnd(5) - 2 + 0.25
""" % (STAGE_W - 32, STAGE_H - 32)


def sprites(n):
    common = "local N = %d\nlocal xs, ys, vx, vy = {}, {}, {}, {}\n" % n + SEED
    v = common + """local M = {}
local items = {}
function M.start(root)
    if M.root then return end
    M.root = root
""" + INIT + """        items[i] = root:AddSymbol("sprite", "s" .. i)
        items[i]:SetPos(xs[i], ys[i])
    end
    root.onEnterFrame = function(self)
""" + MOVE + """        items[i]:SetPos(x, y)
    end
    end
end
return M
"""
    l = common + """local img
function love.load()
    img = love.graphics.newImage("sprite.png")
""" + INIT + """    end
end
function update(dt)
""" + MOVE + """    end
end
function draw()
    for i = 1, N do love.graphics.draw(img, xs[i], ys[i]) end
end
"""
    return v, l


def clips(n):
    common = "local N = %d\n" % n + SEED
    v = common + """local M = {}
local function step(self)
    local x, y = self.px + self.vx, self.py + self.vy
    if x < 0 or x > %d then self.vx = -self.vx; x = self.px + self.vx end
    if y < 0 or y > %d then self.vy = -self.vy; y = self.py + self.vy end
    self.px, self.py = x, y
    self:SetPos(x, y)
end
function M.start(root)
    if M.root then return end
    M.root = root
    for i = 1, N do
        local c = root:AddSymbol("Ball", "c" .. i)
        c.px, c.py = rnd(%d), rnd(%d)
        c.vx, c.vy = rnd(5) - 2 + 0.5, rnd(5) - 2 + 0.25
        c.onEnterFrame = step
    end
end
return M
""" % (STAGE_W - 32, STAGE_H - 32, STAGE_W - 32, STAGE_H - 32)
    l = common + """local img
local objects = {}
local function step(self)
    local x, y = self.px + self.vx, self.py + self.vy
    if x < 0 or x > %d then self.vx = -self.vx; x = self.px + self.vx end
    if y < 0 or y > %d then self.vy = -self.vy; y = self.py + self.vy end
    self.px, self.py = x, y
end
function love.load()
    img = love.graphics.newImage("sprite.png")
    for i = 1, N do
        local c = { update = step }
        c.px, c.py = rnd(%d), rnd(%d)
        c.vx, c.vy = rnd(5) - 2 + 0.5, rnd(5) - 2 + 0.25
        objects[i] = c
    end
end
function update(dt)
    for i = 1, N do local c = objects[i]; c:update() end
end
function draw()
    -- Clips centre their image.
    for i = 1, N do local c = objects[i]; love.graphics.draw(img, c.px - 16, c.py - 16) end
end
""" % (STAGE_W - 32, STAGE_H - 32, STAGE_W - 32, STAGE_H - 32)
    return v, l


def tween_grid(n):
    cols = 40
    return [((i % cols) * 9, (i // cols) * 12) for i in range(n)]


def tweens(n):
    """The document places n tweened clips; the engine interpolates them."""
    v = """slides = slides or 0
local M = {}
function M.start(root) end
return M
"""
    shapes = [instance(3, x, y, "t%d" % i) for i, (x, y) in enumerate(tween_grid(n))]
    # LOVE interpolates the same key frames in Lua: 25 ticks from x to x + 100,
    # 25 ticks back, linear, one tick per frame.
    l = "local grid = {%s}\n" % ",".join("%d,%d" % p for p in tween_grid(n)) + """
local img, tick, slides = nil, 0, 0
local count = #grid / 2
function love.load() img = love.graphics.newImage("sprite.png") end
function update(dt)
    tick = (tick + 1) % 50
    -- Each clip's key-frame action.
    if tick % 25 == 0 then for i = 1, count do slides = slides + 1 end end
end
function draw()
    local dx
    if tick < 25 then dx = 100 * tick / 25 else dx = 100 - 100 * (tick - 25) / 25 end
    for i = 1, #grid, 2 do love.graphics.draw(img, grid[i] + dx, grid[i + 1]) end
end
"""
    return v, l, shapes


def physics(n, reads):
    # Boxes of 0.4 m fall into a 16 m x 10 m pit; every body's position is read
    # each step when reads is set.
    common = "local N = %d\nlocal READS = %s\n" % (n, "true" if reads else "false") + SEED
    v = common + """local physics = require "physics"
local M = {}
local world, bodies = nil, {}
local sum = 0
function M.start(root)
    if M.root then return end
    M.root = root
    world = physics.createWorld()
    world:SetGravity(0, 10)
    local ground = world:CreateBody{ type = 0, position = { x = 8, y = 10.5 } }
    ground:CreateFixture{ shape = { type = 1, SetAsBox = { 8, 0.5 } } }
    local left = world:CreateBody{ type = 0, position = { x = -0.5, y = 5 } }
    left:CreateFixture{ shape = { type = 1, SetAsBox = { 0.5, 6 } } }
    local right = world:CreateBody{ type = 0, position = { x = 16.5, y = 5 } }
    right:CreateFixture{ shape = { type = 1, SetAsBox = { 0.5, 6 } } }
    for i = 1, N do
        local b = world:CreateBody{ type = 2, position = { x = 0.5 + (i % 30) * 0.5 + rnd(10) / 100, y = 9 - math.floor(i / 30) * 0.45 } }
        b:CreateFixture{ shape = { type = 1, SetAsBox = { 0.2, 0.2 } }, density = 1, friction = 0.5 }
        bodies[i] = b
    end
    root.onEnterFrame = function(self)
        world:Step(1 / 50, 8, 3)
        if READS then
            for i = 1, N do
                local p = bodies[i]:GetPos()
                sum = sum + p.x + p.y
            end
        end
    end
end
return M
"""
    l = common + """local world, bodies = nil, {}
local sum = 0
local function box(x, y, hw, hh, kind)
    local b = love.physics.newBody(world, x, y, kind)
    local f = love.physics.newFixture(b, love.physics.newRectangleShape(hw * 2, hh * 2), 1)
    f:setFriction(0.5)
    return b
end
function love.load()
    love.physics.setMeter(1)
    world = love.physics.newWorld(0, 10, true)
    box(8, 10.5, 8, 0.5, "static")
    box(-0.5, 5, 0.5, 6, "static")
    box(16.5, 5, 0.5, 6, "static")
    for i = 1, N do
        bodies[i] = box(0.5 + (i % 30) * 0.5 + rnd(10) / 100, 9 - math.floor(i / 30) * 0.45, 0.2, 0.2, "dynamic")
    end
end
function update(dt)
    world:update(1 / 50, 8, 3)
    if READS then
        for i = 1, N do
            local x, y = bodies[i]:getPosition()
            sum = sum + x + y
        end
    end
end
function draw() end
"""
    return v, l


def labels(n):
    cols = 8
    grid = [((i % cols) * 60, (i // cols) * 5) for i in range(n)]
    common = "local N = %d\n" % n
    v = common + """local M = {}
local items = {}
local tick = 0
function M.start(root)
    if M.root then return end
    M.root = root
    for i = 1, N do items[i] = root["l" .. i] end
    root.onEnterFrame = function(self)
        tick = tick + 1
        for i = 1, N do items[i]:SetText(tostring(tick + i)) end
    end
end
return M
"""
    shapes = [label(x, y, "l%d" % (i + 1), "0") for i, (x, y) in enumerate(grid)]
    l = common + "local grid = {%s}\n" % ",".join("%d,%d" % p for p in grid) + """
local font, texts, tick = nil, {}, 0
function love.load()
    font = love.graphics.newFont("pixel.fnt")
    love.graphics.setFont(font)
end
function update(dt)
    tick = tick + 1
    for i = 1, N do texts[i] = tostring(tick + i) end
end
function draw()
    love.graphics.setColor(0, 0, 0, 1)
    for i = 1, N do love.graphics.print(texts[i], grid[2 * i - 1], grid[2 * i]) end
    love.graphics.setColor(1, 1, 1, 1)
end
"""
    return v, l, shapes


SPRITE_PNG = png(32, 32, sprite_pixel)


def main(out):
    for n in (1000, 10000, 50000):
        v, l = sprites(n)
        velmora_package(out, "sprites-%d" % n, v)
        love_game(out, "sprites-%d" % n, l)
    v, l = clips(1000)
    velmora_package(out, "clips-1000", v)
    love_game(out, "clips-1000", l)
    v, l, shapes = tweens(1000)
    velmora_package(out, "tweens-1000", v, shapes)
    love_game(out, "tweens-1000", l)
    for n in (200, 1000):
        for reads in (False, True):
            name = "physics-%d%s" % (n, "-reads" if reads else "")
            v, l = physics(n, reads)
            velmora_package(out, name, v)
            love_game(out, name, l)
    # Scale rows of bench_frames, velmora only: script-added sprites and
    # document-placed shapes from 1 000 to 100 000.
    for n in (1000, 10000, 100000):
        if n == 100000:
            v, _ = sprites(n)
            velmora_package(out, "sprites-%d" % n, v)
        velmora_package(out, "shapes-%d" % n, "local M = {}\nfunction M.start(root) end\nreturn M\n",
                        [instance(1, (i * 7) % (STAGE_W - 32), (i * 13) % (STAGE_H - 32)) for i in range(n)])
    v, l, shapes = labels(500)
    velmora_package(out, "labels-500", v, shapes, with_font=True)
    love_game(out, "labels-500", l)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
