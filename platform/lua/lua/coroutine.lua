-- Engine-aware coroutines, driven by the host's frame calls (nothing here reads a clock).
--
-- coroutine.start(func, ...) creates a coroutine, runs it at once up to its first wait and
-- returns it. Inside such a coroutine: coroutine.wait(seconds) resumes once that much scaled
-- frame time has passed, coroutine.step() at the next frame update,
-- coroutine.waitforfixedupdate() at the next fixed update, coroutine.waitforendofframe() at the
-- end of the frame, coroutine.waitfor(operation) at the first frame update where
-- operation.isDone is true. coroutine.stop(co) cancels a coroutine: it is never resumed again.
-- An error inside a coroutine is logged with its traceback and ends that coroutine only.

local host = ...
local logError = host.logError
local create, resume, yield, running, status =
    coroutine.create, coroutine.resume, coroutine.yield, coroutine.running, coroutine.status
local traceback = debug.traceback
local error, setmetatable, select, unpack = error, setmetatable, select, unpack
local pcall, tostring, type = pcall, tostring, type

-- Coroutines started by coroutine.start that have not finished or been stopped.
local started = setmetatable({}, { __mode = "k" })
-- What each waiting coroutine waits for; the lists hold them in the order they began to wait.
local waits = { update = {}, fixed = {}, endofframe = {} }

-- The text of an error value. Its __tostring may itself raise (or return a non-string): the
-- scheduler must not raise while it walks its lists, or every other waiter would be lost.
local function describe(err)
    local ok, text = pcall(tostring, err)
    if ok and type(text) == "string" then return text end
    return "(an error value of type " .. type(err) .. " that cannot be turned into text)"
end

local function step(co, ...)
    local ok, err = resume(co, ...)
    if not ok then
        started[co] = nil
        logError("coroutine error: " .. traceback(co, describe(err)))
    elseif status(co) == "dead" then
        started[co] = nil
    end
end

local function current(name)
    local co = running()
    if not co or not started[co] then
        error("coroutine." .. name .. " must be called inside a coroutine started with coroutine.start", 3)
    end
    return co
end

local function waitOn(list, entry)
    list[#list + 1] = entry
    return yield()
end

function coroutine.start(func, ...)
    local co = create(func)
    started[co] = true
    step(co, ...)
    return co
end

function coroutine.stop(co)
    if co then started[co] = nil end
end

function coroutine.wait(seconds)
    local co = current("wait")
    return waitOn(waits.update, { co = co, time = tonumber(seconds) or 0 })
end

function coroutine.step()
    local co = current("step")
    return waitOn(waits.update, { co = co, frames = 1 })
end

function coroutine.waitforfixedupdate()
    local co = current("waitforfixedupdate")
    return waitOn(waits.fixed, { co = co })
end

function coroutine.waitforendofframe()
    local co = current("waitforendofframe")
    return waitOn(waits.endofframe, { co = co })
end

function coroutine.waitfor(operation)
    local co = current("waitfor")
    if operation == nil then error("coroutine.waitfor expects an operation", 2) end
    return waitOn(waits.update, { co = co, op = operation })
end

-- Runs one pass over `name`'s waiters; those added while the pass runs wait for the next one.
-- Whatever one waiter does (its readiness check or its step raising), the pass goes on: only
-- that coroutine ends, and the lists are kept.
local function pass(name, ready)
    local list = waits[name]
    if #list == 0 then return end
    waits[name] = {}
    local keep = {}
    for i = 1, #list do
        local w = list[i]
        if started[w.co] then
            local ok, isReady = pcall(ready, w)
            if not ok then
                started[w.co] = nil
                pcall(logError, "coroutine error: " .. describe(isReady))
            elseif isReady then
                local stepped, err = pcall(step, w.co)
                if not stepped then
                    started[w.co] = nil
                    pcall(logError, "coroutine error: " .. describe(err))
                end
            else
                keep[#keep + 1] = w
            end
        end
    end
    local added = waits[name]
    for i = 1, #added do keep[#keep + 1] = added[i] end
    waits[name] = keep
end

local dt = 0
local function updateReady(w)
    if w.time then
        w.time = w.time - dt
        return w.time <= 0
    elseif w.frames then
        return true
    else
        return w.op.isDone and true or false
    end
end
local function always() return true end

function host.Update(deltaTime, unscaledDeltaTime)
    dt = deltaTime
    UpdateBeat(deltaTime, unscaledDeltaTime)
    pass("update", updateReady)
end

function host.LateUpdate()
    LateUpdateBeat()
end

function host.FixedUpdate(fixedDeltaTime)
    FixedUpdateBeat(fixedDeltaTime)
    pass("fixed", always)
end

function host.EndOfFrame()
    pass("endofframe", always)
end
