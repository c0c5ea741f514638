-- Frame events: UpdateBeat, LateUpdateBeat and FixedUpdateBeat.
--
-- event:Add(func, self) adds a listener, event:Remove(func, self) removes the first listener
-- added with the same function and self. Raising an event calls every listener that was present
-- when the dispatch began and has not been removed since, in the order they were added: a
-- listener may remove itself or any other, or add new ones (called from the next dispatch on).
-- An error in one listener is logged with its traceback and the others still run.

local host = ...
local logError = host.logError
local traceback = debug.traceback
local xpcall, setmetatable, error, type = xpcall, setmetatable, error, type

local Event = {}
Event.__index = Event

local function newEvent(name)
    return setmetatable({ name = name, list = {}, depth = 0, dirty = false }, Event)
end

function Event:Add(func, obj)
    if type(func) ~= "function" then
        error(self.name .. ":Add expects a function", 2)
    end
    local list = self.list
    list[#list + 1] = { func = func, obj = obj }
end

function Event:Remove(func, obj)
    local list = self.list
    for i = 1, #list do
        local l = list[i]
        if not l.removed and l.func == func and l.obj == obj then
            l.removed = true
            if self.depth > 0 then
                self.dirty = true
            else
                table.remove(list, i)
            end
            return
        end
    end
end

function Event:Count()
    local n = 0
    for _, l in ipairs(self.list) do
        if not l.removed then n = n + 1 end
    end
    return n
end

local function compact(list)
    local j = 0
    for i = 1, #list do
        local l = list[i]
        list[i] = nil
        if not l.removed then
            j = j + 1
            list[j] = l
        end
    end
end

local function handler(message)
    return traceback(tostring(message), 2)
end

function Event:__call(...)
    local list = self.list
    local n = #list
    self.depth = self.depth + 1
    for i = 1, n do
        local l = list[i]
        if not l.removed then
            local ok, err
            if l.obj ~= nil then
                local obj = l.obj
                local args = { n = select("#", ...), ... }
                ok, err = xpcall(function() return l.func(obj, unpack(args, 1, args.n)) end, handler)
            else
                local args = { n = select("#", ...), ... }
                ok, err = xpcall(function() return l.func(unpack(args, 1, args.n)) end, handler)
            end
            if not ok then
                logError(self.name .. ": " .. err)
            end
        end
    end
    self.depth = self.depth - 1
    if self.depth == 0 and self.dirty then
        self.dirty = false
        compact(list)
    end
end

UpdateBeat = newEvent("UpdateBeat")
LateUpdateBeat = newEvent("LateUpdateBeat")
FixedUpdateBeat = newEvent("FixedUpdateBeat")
host.newEvent = newEvent
