-- Wooden doors: two cubes high. Placing the lower half adds the upper one,
-- a tap opens or closes both, and digging either half takes the other.

local K = dofile(Core.get_modpath("door") .. "halves.lua")
local door_sound = MEDIA_PATH .. "sound/GameSound/"

local function above(p) return {x = p.x, y = p.y + 1, z = p.z} end
local function below(p) return {x = p.x, y = p.y - 1, z = p.z} end
local function same(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end

-- A door needs room for its upper half.
local function ready_insert(pos, id, player)
    if Map.get_node(above(pos)).id ~= 0 then
        Core.show_message_tips("\195\197\181\196\201\207\183\189\195\187\211\208\191\213\188\228") -- 门的上方没有空间
        return true
    end
    return false
end

local function created(pos, id)
    Map.add_block(above(pos), K.upper, Map.get_node(pos).direction)
end

-- Opens or closes the door whose lower half is at pos.
local function swing(pos, lower, upper, sound)
    local dir = Map.get_node(pos).direction
    Map.modif_block(pos, lower, dir)
    Map.modif_block(above(pos), upper, dir)
    Sound.play_sound_file(door_sound .. sound)
    return true
end

-- The other half goes with a dug half.
local function lower_lost_upper(changed, self, changed_id, self_id)
    if same(changed, above(self)) and (changed_id == K.upper or changed_id == K.open_upper) then
        Map.remove_block(self)
    end
end
local function upper_lost_lower(changed, self, changed_id, self_id)
    if same(changed, below(self)) and (changed_id == K.lower or changed_id == K.open_lower) then
        Map.remove_block(self)
    end
end

Node.register_node(K.lower, {
    on_ready_insert = ready_insert,
    on_create = created,
    on_round_remove_action = lower_lost_upper,
    on_rightclick_action = function(pos)
        return swing(pos, K.open_lower, K.open_upper, "\195\197\201\249\47\191\170\195\197\201\249\46\111\103\103") -- 门声/开门声.ogg
    end,
})
Node.register_node(K.open_lower, {
    on_round_remove_action = lower_lost_upper,
    on_rightclick_action = function(pos)
        return swing(pos, K.lower, K.upper, "\195\197\201\249\47\185\216\195\197\201\249\46\111\103\103") -- 门声/关门声.ogg
    end,
})
-- A tap on an upper half works the whole door.
Node.register_node(K.upper, {
    on_round_remove_action = upper_lost_lower,
    on_rightclick_action = function(pos)
        return swing(below(pos), K.open_lower, K.open_upper, "\195\197\201\249\47\191\170\195\197\201\249\46\111\103\103")
    end,
})
Node.register_node(K.open_upper, {
    on_round_remove_action = upper_lost_lower,
    on_rightclick_action = function(pos)
        return swing(below(pos), K.lower, K.upper, "\195\197\201\249\47\185\216\195\197\201\249\46\111\103\103")
    end,
})
