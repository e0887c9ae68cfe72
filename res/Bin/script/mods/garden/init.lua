-- Things that grow: saplings become trees and sugar cane grows up to three
-- cubes, while the player is near; wheat only on farmland. The commands
-- "grow" (everything at once) and "whereami".

local SAPLING, LOG, LEAVES = 6, 14, 18
local CANE, WHEAT, FARMLAND = 82, 83, 84
local NEAR = 64          -- cubes from the player
local GROW_TICKS = 600   -- Core ticks (50 ms) between growth steps

local saplings, canes = {}, {}
local function key(p) return p.x .. "," .. p.y .. "," .. p.z end

local function player_cube()
    local p = Player.get_player_position()
    return {x = math.floor(p.x / Core.CUBE_SIZE), y = math.floor(p.y / Core.CUBE_SIZE),
            z = math.floor(p.z / Core.CUBE_SIZE)}
end
local function near(a, b)
    return math.abs(a.x - b.x) <= NEAR and math.abs(a.y - b.y) <= NEAR and math.abs(a.z - b.z) <= NEAR
end

-- A trunk of four logs over the sapling's place with a crown of leaves
-- wherever there is room for them.
local function grow_tree(p)
    Map.modif_block(p, LOG)
    local trunk = {}
    for h = 1, 3 do
        trunk[#trunk + 1] = {x = p.x, y = p.y + h, z = p.z, id = LOG}
    end
    -- The list reaches the map last block first: the top log.
    Map.insert_more_block(unpack(trunk))
    for dx = -1, 1 do
        for dz = -1, 1 do
            for h = 3, 4 do
                if not (dx == 0 and dz == 0 and h == 3) then
                    Map.insert_block({x = p.x + dx, y = p.y + h, z = p.z + dz}, LEAVES)
                end
            end
        end
    end
    Sound.play_game_sound(Sound.Sound_Pickup)
    Core.show_message_tips("\202\247\195\231\179\164\179\201\193\203\180\243\202\247", 2000) -- 树苗长成了大树
end

-- Adds one cube to a cane shorter than three.
local function grow_cane(p)
    local h = 1
    while h < 3 and Map.get_node({x = p.x, y = p.y + h, z = p.z}).id == CANE do
        h = h + 1
    end
    if h < 3 and Map.get_node({x = p.x, y = p.y + h, z = p.z}).id == 0 then
        Map.insert_more_block({x = p.x, y = p.y + h, z = p.z, id = CANE})
    end
end

local function grow_all(only_near)
    local me = player_cube()
    local grown = 0
    for k, p in pairs(saplings) do
        if not only_near or near(p, me) then
            saplings[k] = nil
            grow_tree(p)
            grown = grown + 1
        end
    end
    for _, p in pairs(canes) do
        if not only_near or near(p, me) then
            grow_cane(p)
        end
    end
    return grown
end

Node.register_node(SAPLING, {
    is_trans = true, -- a plant: light passes it
    on_create = function(pos) saplings[key(pos)] = pos end,
    on_remove = function(pos) saplings[key(pos)] = nil end,
})

-- A cane placed on a cane belongs to the one below.
Node.register_node(CANE, {
    is_trans = true,
    on_create = function(pos)
        if Map.get_node({x = pos.x, y = pos.y - 1, z = pos.z}).id ~= CANE then
            canes[key(pos)] = pos
        end
    end,
    on_remove = function(pos) canes[key(pos)] = nil end,
})

Node.register_node(WHEAT, {
    is_trans = true,
    on_ready_insert = function(pos, id, player)
        if Map.get_node({x = pos.x, y = pos.y - 1, z = pos.z}).id ~= FARMLAND then
            Core.show_message_tips("\208\161\194\243\214\187\196\220\214\214\212\218\184\251\181\216\201\207") -- 小麦只能种在耕地上
            return true
        end
        return false
    end,
})

-- Farmland dried out by a block put on it turns back to dirt.
Node.register_node(FARMLAND, {
    on_round_insert_action = function(changed, self, changed_id, self_id)
        if changed.x == self.x and changed.z == self.z and changed.y == self.y + 1
            and changed_id ~= WHEAT then
            Map.modif_block(self, 3)
        end
    end,
})

local ticks = 0
local previous_tick = Core.process_time_out_func
Core.process_time_out_func = function()
    if previous_tick then
        previous_tick()
    end
    ticks = ticks + 1
    if ticks % GROW_TICKS == 0 then
        grow_all(true)
    end
end

Core.register_cmd("grow", function(args)
    if grow_all(false) == 0 then
        Core.show_message_box("\184\189\189\252\195\187\211\208\202\247\195\231") -- 附近没有树苗
    end
    return true
end)

Core.register_cmd("whereami", function(args)
    local p, r = player_cube(), Player.get_player_rotation()
    Core.show_message_chat(string.format("%d %d %d facing %d/%d HP %d hunger %d", p.x, p.y, p.z,
        r.x, r.y, Player.get_player_HP(), Player.get_player_hunger()))
    return true
end)
