-- The built-in demo's behaviour. Frame scripts of the document call in here,
-- so the document itself only carries one-line actions.

demo = demo or {}

local BALL_HALF = 16
local BUTTON_X, BUTTON_Y, BUTTON_RADIUS = 60, 250, 24

local function fmt(n)
    return string.format("%d", math.floor(n + 0.5))
end

-- Anything with a rotation turns by `step` degrees every tick.
function demo.attachSpinner(clip, step)
    clip.onEnterFrame = function(self, dt)
        self:SetRotate(self:GetRotate() + step)
    end
end

function demo.attachButton(clip)
    clip.onLoad = function(self)
        self.on = false
    end
end

local function toggleButton(button)
    button.on = not button.on
    if button.on then
        button:GotoAndStop("on")
    else
        button:GotoAndStop("off")
    end
    trace("button " .. (button.on and "on" or "off"))
end

local function moveBall(root, x, y)
    root.ball:SetPos(x - BALL_HALF, y - BALL_HALF)
    -- The shadow stays on the ground and follows in x only.
    root.shadow:SetX(x - BALL_HALF + 4)
end

-- The root reacts to touches: a tap on the switch toggles it, anywhere else
-- the ball jumps to the finger and follows it while it is down.
function demo.attachRoot(root)
    if demo.root == root then
        return
    end
    demo.root = root
    root.onLoad = function(self)
        trace("demo loaded")
    end
    root.onMouseDown = function(self, x, y)
        trace("down " .. fmt(x) .. " " .. fmt(y))
        local dx, dy = x - BUTTON_X, y - BUTTON_Y
        if dx * dx + dy * dy <= BUTTON_RADIUS * BUTTON_RADIUS then
            toggleButton(self.button)
        else
            self.dragging = true
            moveBall(self, x, y)
        end
        return true
    end
    root.onMouseMove = function(self, x, y)
        if self.dragging then
            moveBall(self, x, y)
        end
        return true
    end
    root.onMouseUp = function(self, x, y)
        trace("up " .. fmt(x) .. " " .. fmt(y))
        self.dragging = false
        return true
    end
end
