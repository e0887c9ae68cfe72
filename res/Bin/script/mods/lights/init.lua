-- Kinds that give light (a smaller level is brighter), and the torch's
-- thin stick in place of a whole cube.

local lights = {
    {40, 1}, -- lava
    {59, 1}, -- glowstone
    {60, 1}, -- lamp
    {61, 2}, -- torch
    {85, 2}, -- sea lantern
}
for _, l in ipairs(lights) do
    Node.register_node(l[1], {is_light = true, light_level = l[2]})
end

-- The corners of a box's faces in the order front, back, left, right, top,
-- bottom, as the cube model lists them; texture coordinates are left to the
-- cube's own face ({-1, -1}).
local corners = {
    front  = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
    back   = {{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}},
    left   = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}},
    right  = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
    top    = {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
    bottom = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
}

-- The faces of the box from (x0, y0, z0) to (x1, y1, z1), each replacing the
-- cube's face of the same side.
local function box(x0, y0, z0, x1, y1, z1)
    local faces = {}
    for name, quad in pairs(corners) do
        local ver = {}
        for i, c in ipairs(quad) do
            ver[i] = {
                p = {x0 + c[1] * (x1 - x0), y0 + c[2] * (y1 - y0), z0 + c[3] * (z1 - z0)},
                t = {-1, -1},
            }
        end
        local ind = {0, 1, 2, 0, 2, 3}
        if name == "bottom" then
            ind = {2, 1, 0, 3, 2, 0}
        end
        faces[name] = {clear = true, ver = ver, ind = ind}
    end
    return faces
end

Node.register_sub_node(61, 0, box(0.4375, 0, 0.4375, 0.5625, 0.625, 0.5625))
