-- The soak's client script. It counts every packet of each connection (checking that each
-- comes in its place, on the right connection), says how many it heard when the connection
-- ends and connects again; and every frame it loads, instantiates, pools and releases assets
-- the way a busy screen does, so that bundles are loaded, kept, unloaded and loaded again.

local CONNECT, EXCEPTION, DISCONNECT, MESSAGE = 101, 102, 103, 104
-- The server's own message definitions, handed over by the soak so that the two never differ.
local DEFS = os.getenv("ORVEX_SOAK_DEFS")

local UIUtil = Orvex.UIUtil
local GResources = Orvex.GResources

local net
local port = tonumber(os.getenv("ORVEX_SOAK_PORT") or "")

-- The connection being counted.
local conn, count, nextSeq = nil, 0, 1

local function connectLater(seconds)
    coroutine.start(function()
        coroutine.wait(seconds)
        net:SendConnect("127.0.0.1", port)
    end)
end

Network = Network or {}

function Network.OnSocket(code, id, text)
    if code == MESSAGE then
        local m = loadstring(text)()
        if conn == nil then conn = m.conn end
        if m.conn ~= conn then
            Orvex.Util.LogError("soak: error: a packet of connection " .. m.conn .. " on " .. conn)
        elseif m.seq ~= nextSeq then
            Orvex.Util.LogError("soak: error: connection " .. conn .. ": packet " .. m.seq ..
                                " where " .. nextSeq .. " was due")
        end
        nextSeq = m.seq + 1
        count = count + 1
    elseif code == CONNECT then
        conn, count, nextSeq = nil, 0, 1
    elseif code == DISCONNECT or code == EXCEPTION then
        local heard = conn ~= nil
        if heard then
            Orvex.Util.Log("soak: connection " .. conn .. " dispatched " .. count .. " packets" ..
                           (code == EXCEPTION and " and ended in an exception" or ""))
        end
        conn, count, nextSeq = nil, 0, 1
        -- A connect is allowed every 2 seconds: one that failed waits for the next chance.
        connectLater(heard and 0 or 2.5)
    end
end

-- Assets: each of the six items is in use for 10 seconds of every minute, so its records are
-- released, deleted and its bundles unloaded while the others are in use, then loaded again.
local ITEMS = 6
local live = {}      -- instances on screen, oldest first: { key, go }
local texts = {}     -- keys of the text asset counted in, oldest first
local elapsed, frame = 0, 0
local made, parked, destroyed, answered = 0, 0, 0, 0
local nextReport = 60

local function churn(delta)
    elapsed = elapsed + delta
    frame = frame + 1
    local item = "Soak/Item" .. (math.floor(elapsed / 10) % ITEMS + 1)
    UIUtil.GetUI(item, function(key, go)
        if go then
            made = made + 1
            live[#live + 1] = { key, go }
        end
    end)
    -- Twenty instances stay on screen; the oldest goes back to the pool, or now and then is
    -- destroyed (counted out).
    while #live > 20 do
        local oldest = table.remove(live, 1)
        local pool = frame % 7 ~= 0
        GResources.RecycleAsset(oldest[1], oldest[2], pool)
        if pool then parked = parked + 1 else destroyed = destroyed + 1 end
    end
    GResources.LoadAssetAsync("Soak/Words", function(key, asset, _, pooled)
        if asset and not pooled and GResources.AddReferenceCount(key) > 0 then
            answered = answered + 1
            texts[#texts + 1] = key
        end
    end)
    while #texts > 30 do GResources.DecReferenceCount(table.remove(texts, 1)) end
    -- Every 10 seconds the pool is emptied, as a scene change does.
    if frame % 600 == 0 then GResources.DecAllGameObjectPool() end
    if elapsed >= nextReport then
        nextReport = nextReport + 60
        Orvex.Util.Log("soak: assets: " .. made .. " instances, " .. parked .. " parked, " ..
                       destroyed .. " destroyed, " .. answered .. " texts counted in")
    end
end

function Main()
    assert(DEFS and port, "ORVEX_SOAK_DEFS and ORVEX_SOAK_PORT are not set: run the soak with orvex-soak")
    net = Orvex.LuaHelper.GetNetManager()
    net:InitMsgDef(DEFS)
    Orvex.LuaHelper.GetGameManager():DestroyLaunch()
    UpdateBeat:Add(function(delta) churn(delta) end)
    net:SendConnect("127.0.0.1", port)
    Orvex.Util.Log("soak: the script is running, server port " .. tostring(port))
end
