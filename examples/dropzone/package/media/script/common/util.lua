-- Small helpers shared by the example's scripts (found through the
-- "media/script/common" entry of the module path).
local util = {}

function util.fmt(n)
    return string.format("%d", math.floor(n + 0.5))
end

-- Reads the children of an xml element table that have the tag `tag`.
function util.children(element, tag)
    local out = {}
    for _, child in ipairs(element) do
        if type(child) == "table" and child.xml == tag then
            out[#out + 1] = child
        end
    end
    return out
end

return util
