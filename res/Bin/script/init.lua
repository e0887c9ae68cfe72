-- Start script: the cube kinds whose transparency and light the scripts
-- decide, then the mods. Texts handed to the game are GBK (written here as
-- decimal escapes, with the text in a comment).

-- Kinds that let light through.
local clear_kinds = {
    8,    -- water
    18,   -- leaves
    20,   -- glass
    28,   -- ice
    9000, -- water block (the item)
    -- plants, drawn as crossed pictures (the garden mod registers the
    -- sapling, the cane and the wheat itself)
    31,   -- tall grass
    32,   -- red flower
    33,   -- yellow flower
    34,   -- mushroom
}
for _, id in ipairs(clear_kinds) do
    Node.register_node(id, {is_trans = true})
end

-- A mod's folder is relative to this one; a mod that fails stops the rest.
Core.register_mod("mods/lights", "lights")
Core.register_mod("mods/door", "door")
Core.register_mod("mods/garden", "garden")
