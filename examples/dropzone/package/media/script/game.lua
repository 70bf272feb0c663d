-- The drop zone: crates fall onto a floor under Box2D, a tap drops another
-- crate where the finger is, and a canvas clip draws the floor and a marker.
local util = require "util"
local physics = require "physics"
local xml = require "xml"

local game = {}

-- Box2D works in metres; the stage in pixels.
local PIXELS = 30

local function loadLevel()
    -- The xml module opens device paths, not package entries: the level is
    -- found when the player runs in the package folder.
    local path = "media/data/level.xml"
    local doc = xml.parseFile(path)
    local level = doc[1]
    if not level then
        trace("level: none at " .. path)
        return { gravity = 30, floor = 280, crates = { { x = 240, y = 40 } } }
    end
    local crates = {}
    for _, c in ipairs(util.children(level, "crate")) do
        crates[#crates + 1] = { x = tonumber(c.x), y = tonumber(c.y) }
    end
    trace("level " .. level.name .. ": " .. #crates .. " crates, debug " .. tostring(level.debug))
    return { gravity = tonumber(level.gravity), floor = tonumber(level.floor), crates = crates }
end

-- A dynamic body for a crate clip; the clip follows it every tick.
local function addCrate(clip, x, y)
    local body = game.world:CreateBody{ type = 2, position = { x = x / PIXELS, y = y / PIXELS } }
    body:CreateFixture{ shape = { type = 1, SetAsBox = { 16 / PIXELS, 16 / PIXELS } }, density = 1, friction = 0.5 }
    game.crates[#game.crates + 1] = { clip = clip, body = body }
    clip:SetPos(x, y)
end

local function drawFloor(canvas, floor)
    canvas:ClearCanvas()
    canvas:SetLineStyle(3, 0xFF30C030)
    canvas:MoveTo(0, floor)
    canvas:LineTo(480, floor)
    -- A filled marker triangle on the left of the floor.
    canvas:SetLineStyle(1, 0xFFE04040)
    canvas:MoveTo(20, floor - 4)
    canvas:BeginPolygon()
    canvas:LineTo(40, floor - 4)
    canvas:LineTo(30, floor - 20)
    canvas:EndPolygon()
    canvas:MoveTo(450, floor - 12)
    canvas:Circle(8)
end

function game.start(root)
    if game.root == root then
        return
    end
    game.root = root
    game.crates = {}
    game.drops = 0

    root.onLoad = function(self)
        local level = loadLevel()
        game.world = physics.createWorld()
        game.world:SetGravity(0, level.gravity)
        local ground = game.world:CreateBody{ type = 0, position = { x = 240 / PIXELS, y = (level.floor + 10) / PIXELS } }
        ground:CreateFixture{ shape = { type = 1, SetAsBox = { 240 / PIXELS, 10 / PIXELS } } }

        game.canvas = self:CreateEmptyMovieClip("canvas")
        drawFloor(game.canvas, level.floor)

        -- The document's crate is the first falling body; the level's other
        -- crates are copies of it.
        addCrate(self.box, level.crates[1].x, level.crates[1].y)
        for i = 2, #level.crates do
            local copy = self.box:Duplicate("box" .. i)
            addCrate(copy, level.crates[i].x, level.crates[i].y)
        end
        trace("loaded, canvas " .. tostring(game.canvas ~= nil) .. ", crates " .. #game.crates)
    end

    root.onBeginScene = function(self)
        trace("begin scene")
    end
    root.onEndScene = function(self)
        game.ends = (game.ends or 0) + 1
        trace("end scene " .. game.ends .. " after " .. game.ticks .. " ticks")
    end

    root.onEnterFrame = function(self, dt)
        game.ticks = (game.ticks or 0) + 1
        game.world:Step(dt, 8, 3)
        for _, c in ipairs(game.crates) do
            local p = c.body:GetPos()
            c.clip:SetPos(p.x * PIXELS, p.y * PIXELS)
            c.clip:SetRotate(math.deg(c.body:GetAngle()))
        end
        -- The camera drifts down a little while the crates fall, then rests.
        local cy = math.min(game.ticks, 30) * 0.5
        self:SetCameraTranslation(0, cy)
        if game.ticks == 45 then
            local p = game.crates[1].body:GetPos()
            trace("crate 1 rests at y " .. util.fmt(p.y * PIXELS) .. ", camera " .. util.fmt(select(2, self:GetCameraTranslation())))
            self.score:SetText("SCORE " .. #game.crates)
            sendCommand("score", { crates = #game.crates })
        end
    end

    root.onMouseDown = function(self, x, y)
        game.drops = game.drops + 1
        trace("drop " .. game.drops .. " at " .. util.fmt(x) .. "," .. util.fmt(y))
        local crate = self:AddSymbol("Box", "drop" .. game.drops)
        if crate then
            addCrate(crate, x, y)
        end
        if game.drops == 1 then
            self.blinker:GotoAndPlay("off")
            trace("blinker at " .. self.blinker:GetCurrentFrame())
        elseif game.drops == 2 then
            -- A second tap takes the first dropped crate away and breaks on
            -- purpose: the example shows how a script error is reported.
            local first = table.remove(game.crates, 3)
            game.world:DestroyBody(first.body)
            first.clip:Remove()
            game.noSuchTable.field = 1
        end
        return true
    end
end

return game
